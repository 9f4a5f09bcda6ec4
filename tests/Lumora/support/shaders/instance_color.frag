#version 450
#extension GL_GOOGLE_include_directive : require

#include "stereo_fragment.glsl"

// The instance's red and green; blue tells the eye (0 left, 1 right).
layout(location = 0) in vec4 color;

layout(location = 0) out vec4 fragColor;

void main()
{
    fragColor = vec4(color.rg, STEREO_EYE == 0 ? 0.0 : 1.0, 1.0);
}
