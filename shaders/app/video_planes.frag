#version 450

// Samples the picture's Y, Cb and Cr planes, each a single-channel texture (the chroma planes at
// their own, smaller size, so equal coordinates put chroma at the midpoint of its luma samples),
// and converts them to RGB with the picture's range and matrix, as a YCbCr sampler would.

layout(set = 0, binding = 0) uniform sampler2D lumaPlane;
layout(set = 0, binding = 1) uniform sampler2D blueDifferencePlane;
layout(set = 0, binding = 2) uniform sampler2D redDifferencePlane;
layout(set = 0, binding = 3) uniform PlaneConversion
{
    mat4 toRgb; // applied to (Y, Cb, Cr, 1) as sampled
}
conversion;

layout(location = 0) in vec2 texCoord;
layout(location = 0) out vec4 fragColor;

void main()
{
    const vec4 ycbcr = vec4(texture(lumaPlane, texCoord).r, texture(blueDifferencePlane, texCoord).r,
                            texture(redDifferencePlane, texCoord).r, 1.0);
    fragColor = vec4(clamp((conversion.toRgb * ycbcr).rgb, 0.0, 1.0), 1.0);
}
