#version 450

layout(set = 3, binding = 0) uniform CursorColor {
    vec4 color;
} cursor;
layout(set = 4, binding = 0) uniform sampler2D cursorImage;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;

void main()
{
    fragColor = texture(cursorImage, texCoord) * cursor.color;
}
