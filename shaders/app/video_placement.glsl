// Where the video picture lands in an eye's view, and which part of the picture that eye shows.

layout(push_constant) uniform PicturePlacement
{
    vec2 fitScale;
    uint flipEyes;
    uint layoutBits;
    vec2 translation;
    float zoom;
    uint eye; // read only where one draw shows one eye
}
placement;

const uint topBottom = 1u;
const uint sideBySide = 65536u;

// The picture coordinate `uv` of the whole picture moved into the half that `eye` shows (the other
// half when the eyes are flipped) of a side-by-side or top/bottom picture.
vec2 eyePictureCoordinate(vec2 uv, uint eye)
{
    const float shown = float(eye ^ placement.flipEyes);
    if ((placement.layoutBits & sideBySide) != 0u)
        uv.x = 0.5 * (uv.x + shown);
    if ((placement.layoutBits & topBottom) != 0u)
        uv.y = 0.5 * (uv.y + shown);
    return uv;
}

vec4 placedPosition(vec3 position)
{
    return vec4(position.xy * placement.fitScale * placement.zoom + placement.translation, position.z, 1.0);
}
