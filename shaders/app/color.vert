#version 450
#extension GL_GOOGLE_include_directive : require

#include "stereo_vertex.glsl"

#include "scene.glsl"

// The cross cursor: positions in the entity's space, one flat colour.
layout(location = 0) in vec3 vertexPosition;

void main()
{
    emitStereoEye();
    gl_Position = camera.eye[STEREO_EYE].viewProjectionMatrix * entity.model * vec4(vertexPosition, 1.0);
}
