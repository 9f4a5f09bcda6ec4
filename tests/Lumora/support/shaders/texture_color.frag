#version 450
// The middle texel of the material's texture, in both eyes.
layout(set = 0, binding = 0) uniform sampler2D picture;
layout(location = 0) out vec4 fragColor;

void main()
{
    fragColor = texture(picture, vec2(0.5));
}
