#version 450
#extension GL_GOOGLE_include_directive : require

#include "stereo_vertex.glsl"

// The stereo photograph as a quad in both eyes (view 0 left, view 1 right), scaled to fit the
// window, zoomed and moved. Each eye samples its own half of a side-by-side or top/bottom
// picture, the other one when the eyes are flipped.

layout(location = 0) in vec2 position;
layout(location = 1) in vec2 pictureCoordinate;

layout(set = 3, binding = 0) uniform PicturePlacement
{
    vec2 fitScale;
    uint flipEyes;
    uint layoutBits;
    vec2 translation;
    float zoom;
}
placement;

layout(location = 0) out vec2 texCoord;

const uint topBottom = 1u;
const uint sideBySide = 65536u;

void main()
{
    emitStereoEye();
    const float eye = float(STEREO_EYE ^ placement.flipEyes);
    vec2 uv = pictureCoordinate;
    if ((placement.layoutBits & sideBySide) != 0u)
        uv.x = 0.5 * (uv.x + eye);
    if ((placement.layoutBits & topBottom) != 0u)
        uv.y = 0.5 * (uv.y + eye);
    texCoord = uv;
    // The zoom stays 0 until the options set it: no zoom then.
    const float zoom = placement.zoom > 0.0 ? placement.zoom : 1.0;
    gl_Position = vec4(position * placement.fitScale * zoom + placement.translation, 0.0, 1.0);
}
