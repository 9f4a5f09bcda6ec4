#version 450

layout(location = 0) out vec4 fragColor;

void main()
{
    // A light translucent sheet: the scene stays visible through the plane.
    fragColor = vec4(0.55, 0.75, 1.0, 0.25);
}
