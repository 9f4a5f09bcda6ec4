#version 450
// The material's texture at the interpolated coordinate, unlit.
layout(set = 2, binding = 0) uniform sampler2D picture;
layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;

void main()
{
    fragColor = texture(picture, texCoord);
}
