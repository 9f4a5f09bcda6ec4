#version 450

layout(set = 3, binding = 0) uniform CursorColor {
    vec4 color;
} cursor;

layout(location = 0) out vec4 fragColor;

void main()
{
    fragColor = cursor.color;
}
