#version 450
#extension GL_GOOGLE_include_directive : require

#include "stereo_fragment.glsl"

// The left eye's layer red, the right eye's blue: shows which layer went where.
layout(location = 0) out vec4 fragColor;

void main()
{
    fragColor = STEREO_EYE == 0 ? vec4(1.0, 0.0, 0.0, 1.0) : vec4(0.0, 0.0, 1.0, 1.0);
}
