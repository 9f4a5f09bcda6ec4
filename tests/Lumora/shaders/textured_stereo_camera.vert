#version 450
#extension GL_GOOGLE_include_directive : require

#include "stereo_vertex.glsl"

// stereo_camera.vert with a texture coordinate passed on.
struct Cam
{
    mat4 view;
    mat4 inverseView;
    mat4 projection;
    mat4 inverseProjection;
    mat4 viewProjection;
    mat4 inverseViewProjection;
    mat4 viewport;
};
layout(set = 0, binding = 0) uniform LumoraEntity { mat4 model; } entity;
layout(set = 1, binding = 0) uniform StereoCamera { Cam eyes[2]; } camera;

layout(location = 0) in vec3 vertexPosition;
layout(location = 1) in vec2 vertexTexCoord;
layout(location = 0) out vec2 texCoord;

void main()
{
    emitStereoEye();
    texCoord = vertexTexCoord;
    gl_Position = camera.eyes[STEREO_EYE].viewProjection * entity.model * vec4(vertexPosition, 1.0);
}
