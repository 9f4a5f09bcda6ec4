// The engine's standard blocks, shared by the application's scene shaders: the drawn entity's
// world matrix (set 0), both eyes' cameras for the stereo pass (set 1) and the lights (set 2).

struct CameraData
{
    mat4 viewMatrix;
    mat4 inverseViewMatrix;
    mat4 projectionMatrix;
    mat4 inverseProjectionMatrix;
    mat4 viewProjectionMatrix;
    mat4 inverseViewProjectionMatrix;
    mat4 viewportMatrix;
};

struct LightData
{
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
    float unused;
};

layout(set = 0, binding = 0) uniform LumoraEntity
{
    mat4 model;
}
entity;

layout(set = 1, binding = 0) uniform LumoraCamera
{
    CameraData eye[2];
}
camera;

layout(set = 2, binding = 0) uniform LumoraLights
{
    LightData light[8];
    uint count;
}
lights;

// normalize() of a zero vector is undefined (NaN on most devices): such a vector stays zero.
vec3 safeNormalize(vec3 v)
{
    const float length2 = dot(v, v);
    return length2 > 1e-30 ? v * inversesqrt(length2) : vec3(0.0);
}

// Vertex data from files may hold NaN or infinite values; interpolated into the fragment stage
// they spoil every derivative and texture lookup of the primitive.
vec3 finiteOrZero(vec3 v)
{
    return any(isnan(v)) || any(isinf(v)) ? vec3(0.0) : v;
}

vec3 eyePosition(int view)
{
    return camera.eye[view].inverseViewMatrix[3].xyz;
}

// Unit vector from the surface towards light i. The application's lights (type 1) shine along
// their direction from far away; type 0 lights along their world direction; any other type is a
// point light at its position.
vec3 towardsLight(int i, vec3 surface)
{
    if (lights.light[i].type == 1)
        return safeNormalize(-lights.light[i].direction);
    if (lights.light[i].type == 0)
        return safeNormalize(-lights.light[i].worldDirection);
    return safeNormalize(lights.light[i].worldPosition - surface);
}

// The presenter's picture controls: ev_gain in stops, contrast around mid grey (0.5 keeps it).
vec3 exposeAndContrast(vec3 color, float evGain, float contrast)
{
    color *= exp2(evGain);
    return clamp((color - 0.5) * (2.0 * contrast) + 0.5, 0.0, 1.0);
}
