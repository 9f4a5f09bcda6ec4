#version 450
#extension GL_GOOGLE_include_directive : require

#include "environment.glsl"

// The glossy block's layout; the skybox reads the environment's mirror sign and gamma,
// its strength (params2.w) and the output gain (params5.y).
layout(set = 3, binding = 0) uniform SkyboxMaterial
{
    vec4 params0;
    vec4 params1;
    vec4 params2;
    vec4 params3;
    vec4 params4;
    vec4 params5;
}
material;

layout(set = 4, binding = 0) uniform sampler2D environmentImage;

layout(location = 0) in vec3 direction;

layout(location = 0) out vec4 fragColor;

void main()
{
    const vec3 color = environment(environmentImage, normalize(direction), material.params0.x, material.params0.w);
    fragColor = vec4(clamp(color * material.params2.w * material.params5.y, 0.0, 1.0), 1.0);
}
