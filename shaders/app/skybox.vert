#version 450
#extension GL_GOOGLE_include_directive : require

#include "stereo_vertex.glsl"

#include "scene.glsl"

layout(location = 0) in vec3 vertexPosition;

layout(location = 0) out vec3 direction;

void main()
{
    emitStereoEye();
    direction = vertexPosition;
    // Rotation only: the environment stays put however the eyes move, and lies on the far plane.
    const CameraData eye = camera.eye[STEREO_EYE];
    const vec4 clip = eye.projectionMatrix * vec4(mat3(eye.viewMatrix) * vertexPosition, 1.0);
    gl_Position = clip.xyww;
}
