#version 450

// Stands for the engine's fragment stages that nothing loads yet.
layout(location = 0) out vec4 fragColor;

void main()
{
    fragColor = vec4(1.0);
}
