#version 450

// Depth-only and placeholder passes: no inputs, no position written.
void main()
{
}
