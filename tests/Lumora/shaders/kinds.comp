#version 450
layout(local_size_x = 1) in;
layout(set = 0, binding = 0) buffer Particles { vec4 positions[]; } particles;
layout(set = 0, binding = 1, rgba8) uniform writeonly image2D target;
layout(set = 0, binding = 2) uniform samplerBuffer lookup;
layout(set = 0, binding = 3, r32f) uniform imageBuffer scratch;
layout(set = 3, binding = 0) uniform ComputeMaterial { vec4 base; } material;

void main()
{
    vec4 v = particles.positions[0] + texelFetch(lookup, 0) + material.base;
    imageStore(target, ivec2(0), v);
    imageStore(scratch, 0, v);
}
