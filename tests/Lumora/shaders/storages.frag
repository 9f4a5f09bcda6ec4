#version 450
struct Light {
    vec4 color;
    vec3 direction;
    float intensity;
    int type;
    float parameter1;
    float parameter2;
    float parameter3;
    vec3 worldDirection;
    float coneAngle;
    vec3 worldPosition;
    float padding;
};
layout(set = 2, binding = 0) uniform LumoraLights { Light lights[8]; uint count; } lights;
// Set 3 is the material's: a texture and a block it fills, and two bindings it leaves empty.
layout(set = 3, binding = 0) uniform sampler2D baseColor;
layout(set = 3, binding = 1) uniform LumoraMaterial { vec4 tint; } material;
layout(set = 3, binding = 2) uniform sampler2D emissive;
layout(set = 3, binding = 3) uniform Extra { vec4 offset; } extra;

layout(location = 0) out vec4 fragColor;

void main()
{
    fragColor = texture(baseColor, vec2(0.5)) * material.tint + texture(emissive, vec2(0.5)) * extra.offset
              + lights.lights[0].color * float(lights.count) * 0.0;
}
