#version 450
#extension GL_GOOGLE_include_directive : require

#include "stereo_vertex.glsl"
#include "video_placement.glsl"

// The video picture as a quad in both eyes (view 0 left, view 1 right).

layout(location = 0) in vec3 position;
layout(location = 1) in vec2 pictureCoordinate;

layout(location = 0) out vec2 texCoord;

void main()
{
    emitStereoEye();
    texCoord = eyePictureCoordinate(pictureCoordinate, uint(STEREO_EYE));
    gl_Position = placedPosition(position);
}
