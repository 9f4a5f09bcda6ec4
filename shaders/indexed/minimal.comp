#version 450

// Stands for the engine's compute stages that nothing loads yet.
layout(local_size_x = 1) in;

void main()
{
}
