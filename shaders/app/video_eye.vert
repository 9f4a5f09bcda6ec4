#version 450
#extension GL_GOOGLE_include_directive : require

#include "video_placement.glsl"

// The video picture as a quad in one eye's viewport of an ordinary one-layer pass: the eye comes
// from the placement, so both eyes can be drawn side by side straight into the shown image.

layout(location = 0) in vec3 position;
layout(location = 1) in vec2 pictureCoordinate;

layout(location = 0) out vec2 texCoord;

void main()
{
    texCoord = eyePictureCoordinate(pictureCoordinate, placement.eye);
    gl_Position = placedPosition(position);
}
