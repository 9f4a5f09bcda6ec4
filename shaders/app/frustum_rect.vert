#version 450
#extension GL_GOOGLE_include_directive : require

#include "stereo_vertex.glsl"

// The frustum view's backdrop: positions are already normalized-device coordinates.
layout(location = 0) in vec3 vertexPosition;

layout(location = 0) out vec2 rectCoord;

void main()
{
    emitStereoEye();
    gl_Position = vec4(vertexPosition, 1.0);
    rectCoord = vertexPosition.xy * 0.5 + 0.5;
}
