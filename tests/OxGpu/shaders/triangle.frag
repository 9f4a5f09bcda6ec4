#version 450

layout(push_constant) uniform PushConstants {
    vec4 color;
} pc;

layout(location = 0) out vec4 fragColor;

void main()
{
    fragColor = pc.color;
}
