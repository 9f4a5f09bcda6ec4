#version 450
#extension GL_GOOGLE_include_directive : require

#include "stereo_vertex.glsl"

// Object-space positions are clip coordinates, moved by the instance's offset and painted in the
// instance's colour: shows which instance's inputs each eye fetched.
layout(location = 0) in vec3 vertexPosition;
layout(location = 1) in vec2 instanceOffset;
layout(location = 2) in vec4 instanceColor;

layout(location = 0) out vec4 color;

void main()
{
    emitStereoEye();
    color = instanceColor;
    gl_Position = vec4(vertexPosition.xy + instanceOffset, vertexPosition.z, 1.0);
}
