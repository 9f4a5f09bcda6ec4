#version 450

// Samples the picture; where the device converts YCbCr, the immutable sampler does it.

layout(set = 0, binding = 0) uniform sampler2D picture;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;

void main()
{
    fragColor = vec4(texture(picture, texCoord).rgb, 1.0);
}
