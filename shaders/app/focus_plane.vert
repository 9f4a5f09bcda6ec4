#version 450
#extension GL_EXT_multiview : require
#extension GL_GOOGLE_include_directive : require

#include "scene.glsl"

// The focus-plane preview quad, given in world space.
layout(location = 0) in vec3 vertexPosition;

void main()
{
    gl_Position = camera.eye[gl_ViewIndex].viewProjectionMatrix * vec4(vertexPosition, 1.0);
}
