#version 450
#extension GL_EXT_multiview : require

// One colour per view, so each array layer of the target shows which view drew it.
layout(push_constant) uniform PushConstants {
    vec4 colors[2];
} pc;

layout(location = 0) out vec4 fragColor;

void main()
{
    fragColor = pc.colors[gl_ViewIndex];
}
