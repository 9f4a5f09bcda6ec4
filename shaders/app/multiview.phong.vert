#version 450
#extension GL_GOOGLE_include_directive : require

#include "stereo_vertex.glsl"

#include "scene.glsl"

layout(location = 0) in vec3 vertexPosition;
layout(location = 1) in vec3 vertexNormal;

layout(location = 0) out vec3 worldPosition;
layout(location = 1) out vec3 worldNormal;

void main()
{
    emitStereoEye();
    const vec4 world = entity.model * vec4(vertexPosition, 1.0);
    worldPosition = world.xyz;
    worldNormal = finiteOrZero(transpose(inverse(mat3(entity.model))) * vertexNormal);
    gl_Position = camera.eye[STEREO_EYE].viewProjectionMatrix * world;
}
