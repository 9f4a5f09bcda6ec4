#version 450

layout(set = 3, binding = 0) uniform FrustumRectParameters {
    vec4 fillColor;
    vec4 borderColor;
    float borderWidth;
} rect;

layout(location = 0) in vec2 rectCoord;
layout(location = 0) out vec4 fragColor;

void main()
{
    // Distance to the nearest edge in pixels: the coordinate's change per pixel converts it.
    vec2 toEdge = min(rectCoord, 1.0 - rectCoord) / max(fwidth(rectCoord), vec2(1e-6));
    fragColor = min(toEdge.x, toEdge.y) < rect.borderWidth ? rect.borderColor : rect.fillColor;
}
