#version 450

layout(location = 0) in vec3 unusedColor;
layout(location = 1) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;

layout(set = 0, binding = 0) uniform sampler2DArray eyes;

// Which eye's layer this pass shows.
layout(push_constant) uniform PushConstants
{
    int arrayLayer;
} pushConstants;

void main()
{
    fragColor = vec4(texture(eyes, vec3(texCoord, float(pushConstants.arrayLayer))).rgb, 1.0);
}
