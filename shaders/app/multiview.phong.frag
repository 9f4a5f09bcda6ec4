#version 450
#extension GL_GOOGLE_include_directive : require

#include "stereo_fragment.glsl"

#include "scene.glsl"
#include "phong.glsl"

layout(location = 0) in vec3 worldPosition;
layout(location = 1) in vec3 worldNormal;

layout(location = 0) out vec4 fragColor;

void main()
{
    fragColor = vec4(phong(material.diffuse.rgb, worldPosition, safeNormalize(worldNormal), STEREO_EYE), 1.0);
}
