#version 450
#extension GL_GOOGLE_include_directive : require

#include "stereo_vertex.glsl"

// Object-space positions are the clip coordinates: the geometry ignores every camera.
layout(location = 0) in vec3 vertexPosition;

void main()
{
    emitStereoEye();
    gl_Position = vec4(vertexPosition, 1.0);
}
