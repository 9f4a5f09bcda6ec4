#version 450

layout(location = 0) in vec3 unusedColor;
layout(location = 1) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;

layout(set = 0, binding = 0) uniform sampler2DArray eyes;

// Red from the left eye; green from the left eye; blue mixed from the right eye.
void main()
{
    vec3 left = texture(eyes, vec3(texCoord, 0.0)).rgb;
    vec3 right = texture(eyes, vec3(texCoord, 1.0)).rgb;
    fragColor = vec4(left.r, left.g, dot(right, vec3(0.15, 0.15, 0.7)), 1.0);
}
