// Phong shading shared by the untextured and the textured pair.

layout(set = 3, binding = 0) uniform PhongMaterial
{
    vec4 ambient;
    vec4 diffuse;
    vec4 specular;
    float shininess;
    uint hasTexture;
    float evGain;
    float contrast;
}
material;

// normal: unit length, or zero where the surface has none (points, lines, meshes without normals),
// which shows its colour unlit.
vec3 phong(vec3 albedo, vec3 position, vec3 normal, int view)
{
    if (dot(normal, normal) == 0.0)
        return exposeAndContrast(material.ambient.rgb + albedo, material.evGain, material.contrast);
    const vec3 towardsEye = safeNormalize(eyePosition(view) - position);
    // Both faces are lit alike: models often come with inconsistent winding.
    if (dot(normal, towardsEye) < 0.0)
        normal = -normal;
    // A file's shininess may be anything: an exponent out of range or NaN would spoil pow().
    const float shininess = isnan(material.shininess) ? 1.0 : clamp(material.shininess, 1.0, 4096.0);
    vec3 color = material.ambient.rgb;
    if (lights.count == 0u) {
        // A headlight, so that a model shows before any light is set up.
        const float lambert = max(dot(normal, towardsEye), 0.0);
        color += albedo * lambert + material.specular.rgb * pow(lambert, shininess);
    }
    for (int i = 0; i < int(min(lights.count, 8u)); ++i) {
        const vec3 l = towardsLight(i, position);
        const vec3 radiance = lights.light[i].color.rgb * lights.light[i].intensity;
        const float lambert = max(dot(normal, l), 0.0);
        const float highlight = lambert > 0.0 ? pow(max(dot(reflect(-l, normal), towardsEye), 0.0), shininess) : 0.0;
        color += radiance * (albedo * lambert + material.specular.rgb * highlight);
    }
    return exposeAndContrast(color, material.evGain, material.contrast);
}
