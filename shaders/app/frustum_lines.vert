#version 450
#extension GL_GOOGLE_include_directive : require

#include "stereo_vertex.glsl"

// Outlines of one eye's frustum slice, in world space, seen from above.
layout(location = 0) in vec3 vertexPosition;

// The frustum view's camera: projection x view of the camera that looks down on the frustums.
layout(set = 4, binding = 0) uniform FrustumViewProjection {
    mat4 viewProjection;
} topView;

void main()
{
    emitStereoEye();
    gl_Position = topView.viewProjection * vec4(vertexPosition, 1.0);
}
