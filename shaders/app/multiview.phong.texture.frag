#version 450
#extension GL_GOOGLE_include_directive : require

#include "stereo_fragment.glsl"

#include "scene.glsl"
#include "phong.glsl"

layout(set = 4, binding = 0) uniform sampler2D diffuseTexture;

layout(location = 0) in vec3 worldPosition;
layout(location = 1) in vec3 worldNormal;
layout(location = 2) in vec2 texCoord;

layout(location = 0) out vec4 fragColor;

void main()
{
    const vec4 texel = texture(diffuseTexture, texCoord);
    const vec3 albedo = material.diffuse.rgb * texel.rgb;
    fragColor = vec4(phong(albedo, worldPosition, safeNormalize(worldNormal), STEREO_EYE), texel.a);
}
