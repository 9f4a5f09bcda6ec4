#version 450
#extension GL_EXT_multiview : require
// The left eye's layer red, the right eye's blue: shows which layer went where.
layout(location = 0) out vec4 fragColor;

void main()
{
    fragColor = gl_ViewIndex == 0 ? vec4(1.0, 0.0, 0.0, 1.0) : vec4(0.0, 0.0, 1.0, 1.0);
}
