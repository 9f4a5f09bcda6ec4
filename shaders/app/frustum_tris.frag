#version 450

layout(set = 3, binding = 0) uniform FrustumTint {
    vec4 color;
} tint;

layout(location = 0) out vec4 fragColor;

void main()
{
    fragColor = tint.color;
}
