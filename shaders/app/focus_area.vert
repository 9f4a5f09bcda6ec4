#version 450
#extension GL_GOOGLE_include_directive : require

#include "stereo_vertex.glsl"

#include "scene.glsl"

// The focus area's outline and handles, given in world space on the focus plane.
layout(location = 0) in vec3 vertexPosition;
layout(location = 1) in vec3 vertexColor;

layout(location = 0) out vec3 color;

void main()
{
    emitStereoEye();
    gl_Position = camera.eye[STEREO_EYE].viewProjectionMatrix * vec4(vertexPosition, 1.0);
    color = vertexColor;
}
