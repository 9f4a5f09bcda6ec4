#version 450
#extension GL_EXT_scalar_block_layout : require
// Scalar layout puts `normal` at offset 8, which std140 rules would refuse.
layout(set = 0, binding = 0, scalar) uniform TightMaterial { vec2 scale; vec3 normal; } material;

layout(location = 0) out vec4 fragColor;

void main()
{
    fragColor = vec4(material.normal * material.scale.x, 1.0);
}
