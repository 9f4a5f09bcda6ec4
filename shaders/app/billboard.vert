#version 450
#extension GL_GOOGLE_include_directive : require

#include "stereo_vertex.glsl"

#include "scene.glsl"

// The billboard cursor: the quad lies in the entity's x-y plane and is turned to face the eye
// by placing it in view space around the entity's origin, at the entity's scale.
layout(location = 0) in vec3 vertexPosition;
layout(location = 2) in vec2 vertexTexCoord;

layout(location = 0) out vec2 texCoord;

void main()
{
    emitStereoEye();
    CameraData eye = camera.eye[STEREO_EYE];
    vec4 center = eye.viewMatrix * entity.model * vec4(0.0, 0.0, 0.0, 1.0);
    float scale = length(entity.model[0].xyz);
    vec4 corner = center + vec4(vertexPosition.xy * scale, 0.0, 0.0);
    gl_Position = eye.projectionMatrix * corner;
    texCoord = vertexTexCoord;
}
