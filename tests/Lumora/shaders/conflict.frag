#version 450
// Declares set 0 binding 1 as a sampled image where entity.frag has a combined sampler.
layout(set = 0, binding = 1) uniform texture2D picture;
layout(set = 0, binding = 2) uniform sampler pictureSampler;

layout(location = 0) in vec3 color;
layout(location = 0) out vec4 fragColor;

void main()
{
    fragColor = texture(sampler2D(picture, pictureSampler), color.xy);
}
