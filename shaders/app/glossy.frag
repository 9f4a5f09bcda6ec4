#version 450
#extension GL_GOOGLE_include_directive : require

#include "stereo_fragment.glsl"

#include "scene.glsl"
#include "environment.glsl"

// The preset's six groups.
layout(set = 3, binding = 0) uniform GlossyMaterial
{
    vec4 params0; // environment: mirror sign, strength, Fresnel exponent, image gamma
    vec4 params1; // rgb: base colour
    vec4 params2; // rgb: reflection tint; w: reflection strength
    vec4 params3; // rgb: weight of the detail texture's colour added to the base
    vec4 params4; // w: strength of the normal map (rgb not used)
    vec4 params5; // x: reflectance head-on; y: output gain; z: reflectance boost at grazing angles
}
material;

layout(set = 4, binding = 0) uniform sampler2D environmentImage;
layout(set = 4, binding = 1) uniform sampler2D detailImage;
layout(set = 4, binding = 2) uniform sampler2D normalImage;

layout(location = 0) in vec3 worldPosition;
layout(location = 1) in vec3 worldNormal;
layout(location = 2) in vec2 texCoord;

layout(location = 0) out vec4 fragColor;

// The meshes carry no tangents: the frame comes from the screen-space derivatives.
vec3 perturbedNormal(vec3 normal)
{
    const vec3 dp1 = dFdx(worldPosition);
    const vec3 dp2 = dFdy(worldPosition);
    const vec2 duv1 = dFdx(texCoord);
    const vec2 duv2 = dFdy(texCoord);
    const vec3 dp2perp = cross(dp2, normal);
    const vec3 dp1perp = cross(normal, dp1);
    const vec3 tangent = dp2perp * duv1.x + dp1perp * duv2.x;
    const vec3 bitangent = dp2perp * duv1.y + dp1perp * duv2.y;
    const float scale = inversesqrt(max(max(dot(tangent, tangent), dot(bitangent, bitangent)), 1e-12));
    const vec3 mapped = texture(normalImage, texCoord).xyz * 2.0 - 1.0;
    const vec3 bent = mat3(tangent * scale, bitangent * scale, normal) * mapped;
    return safeNormalize(mix(normal, bent, clamp(material.params4.w, 0.0, 1.0)));
}

void main()
{
    const vec3 towardsEye = safeNormalize(eyePosition(STEREO_EYE) - worldPosition);
    const vec3 base = material.params1.rgb + material.params3.rgb * texture(detailImage, texCoord).rgb;
    vec3 normal = safeNormalize(worldNormal);
    // Without a normal (points, lines, meshes without normals) the colour shows unlit.
    if (dot(normal, normal) == 0.0) {
        fragColor = vec4(clamp(base * material.params5.y, 0.0, 1.0), 1.0);
        return;
    }
    if (dot(normal, towardsEye) < 0.0)
        normal = -normal;
    normal = perturbedNormal(normal);

    vec3 lit = vec3(0.0);
    if (lights.count == 0u)
        lit = base * max(dot(normal, towardsEye), 0.0);
    for (int i = 0; i < int(min(lights.count, 8u)); ++i) {
        const vec3 radiance = lights.light[i].color.rgb * lights.light[i].intensity;
        lit += base * radiance * max(dot(normal, towardsLight(i, worldPosition)), 0.0);
    }

    const float cosine = clamp(dot(normal, towardsEye), 0.0, 1.0);
    const float headOn = material.params5.x;
    const float fresnel = clamp((headOn + (1.0 - headOn) * pow(1.0 - cosine, max(material.params0.z, 0.01))) *
                                        max(material.params5.z, 0.0),
                                0.0, 1.0);
    const vec3 reflected = environment(environmentImage, reflect(-towardsEye, normal), material.params0.x,
                                       material.params0.w);
    const vec3 reflection = reflected * material.params2.rgb * material.params2.w * material.params0.y * fresnel;

    fragColor = vec4(clamp((lit + reflection) * material.params5.y, 0.0, 1.0), 1.0);
}
