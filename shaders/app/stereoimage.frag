#version 450

layout(set = 2, binding = 2) uniform sampler2D picture;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;

void main()
{
    fragColor = vec4(texture(picture, texCoord).rgb, 1.0);
}
