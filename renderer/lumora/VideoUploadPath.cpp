/*
 * Decides how the planes of a decoded picture become textures, and supplies what that choice
 * needs. The path fixes the texture format, the copy regions out of the staging buffer and the
 * format in the YCbCr options. Those options describe a sampler conversion, or become a matrix
 * when the planes stay separate. Pictures without a path are converted while decoding, to the
 * format and size worked out here. No state is kept between calls.
 */
#include "VideoUploadPath.h"

#include <OxGpu/Enums.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tvk::lumora {

namespace {

// Vulkan's format feature bits the YCbCr texture needs with optimal tiling: sampled, filled by a
// copy, chroma at the midpoint and filtered linearly, as the conversion asks.
constexpr OxGpu::Flags sampledImage = 0x1;
constexpr OxGpu::Flags transferDst = 0x4000;
constexpr OxGpu::Flags midpointChromaSamples = 0x20000;
constexpr OxGpu::Flags ycbcrLinearFilter = 0x40000;
constexpr OxGpu::Flags ycbcrFeatures = sampledImage | transferDst | midpointChromaSamples | ycbcrLinearFilter;

OxGpu::BufferTextureCopyRegion planeRegion(uint64_t offset, int lineSize, uint32_t bytesPerTexel,
                                           OxGpu::TextureAspectFlagBits aspect, uint32_t width,
                                           uint32_t height)
{
    OxGpu::BufferTextureCopyRegion region;
    region.bufferOffset = offset;
    // Vulkan counts the row length in texels, a line size is in bytes: 1024 bytes of interleaved
    // chroma at two bytes a texel make 512. Rows are therefore stepped over with their padding,
    // while the extent copies only the visible part.
    region.bufferRowLength = static_cast<uint32_t>(std::abs(lineSize)) / bytesPerTexel;
    region.textureSubResource.aspectMask = OxGpu::Flags(aspect);
    region.textureExtent = {width, height, 1};
    return region;
}

} // namespace

std::optional<VideoUploadPath> chooseVideoUploadPath(const VideoDeviceTraits& device,
                                                     AVPixelFormat pictureFormat)
{
    // Tested before the device's decision, because a device converting while decoding gets its
    // converted pictures as RGBA: the other way round it would refuse them.
    if (pictureFormat == AV_PIX_FMT_RGBA)
        return VideoUploadPath::Rgba;
    if (device.conversion == Lumora::Render::VideoConversion::WhileDecoding)
        return std::nullopt;
    // Stays empty for NV12, whose interleaved chroma does not fit three single-channel textures.
    // Without a suitable sampler such pictures have no path and are converted.
    std::optional<VideoUploadPath> separate;
    VideoUploadPath native;
    switch (pictureFormat) {
    // Both formats share one plane layout; they differ in range, which `videoYCbCrConversion`
    // settles.
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
        native = VideoUploadPath::ThreePlane420;
        separate = VideoUploadPath::Planes;
        break;
    case AV_PIX_FMT_NV12:
        native = VideoUploadPath::TwoPlane420;
        break;
    default:
        return std::nullopt;
    }
    if (device.conversion != Lumora::Render::VideoConversion::YcbcrSampler)
        return separate;
    const OxGpu::FormatProperties properties = device.formatProperties(videoTextureFormat(native));
    // All four bits have to be there, 0x64001 together. With linear filtering missing, the masked
    // value is 0x24001 and the picture falls back to separate planes, or to no path for NV12.
    if ((properties.optimalTilingFeatures & ycbcrFeatures) != ycbcrFeatures)
        return separate;
    return native;
}

// Either answer has a path on the same device, so a converted picture is not turned away again:
// RGBA passes at once, and YUV420P goes up at least as separate planes.
AVPixelFormat videoConversionFormat(const VideoDeviceTraits& device)
{
    return device.conversion == Lumora::Render::VideoConversion::WhileDecoding ? AV_PIX_FMT_RGBA
                                                                               : AV_PIX_FMT_YUV420P;
}

std::array<int, 2> videoConversionSize(int pictureWidth, int pictureHeight, float neededWidth, float neededHeight)
{
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return {pictureWidth, pictureHeight};
    constexpr float steps = 8.0f;
    // The larger of the two ratios, so that neither direction ends up with fewer pixels than
    // needed.
    const float share = std::max(neededWidth / float(pictureWidth), neededHeight / float(pictureHeight));
    if (!std::isfinite(share) || share <= 0.0f) // a view without pixels: nothing to go by
        return {pictureWidth, pictureHeight};
    // For a 1920 x 1080 picture needed at 900 x 600 the share is 0.556, or 4.4 eighths; rounded up
    // to 5/8 it gives 1200 x 675. The clamp keeps at least one eighth and never enlarges.
    const float scale = std::clamp(std::ceil(share * steps) / steps, 1.0f / steps, 1.0f);
    return {std::max(1, int(std::ceil(float(pictureWidth) * scale))),
            std::max(1, int(std::ceil(float(pictureHeight) * scale)))};
}

OxGpu::Format videoTextureFormat(VideoUploadPath path)
{
    switch (path) {
    case VideoUploadPath::TwoPlane420:
        return OxGpu::Format::G8_B8R8_2PLANE_420_UNORM;
    case VideoUploadPath::ThreePlane420:
        return OxGpu::Format::G8_B8_R8_3PLANE_420_UNORM;
    case VideoUploadPath::Rgba:
        return OxGpu::Format::R8G8B8A8_UNORM;
    case VideoUploadPath::Planes:
        break;
    }
    return OxGpu::Format::R8_UNORM;
}

std::vector<OxGpu::BufferTextureCopyRegion> videoCopyRegions(VideoUploadPath path, uint32_t width,
                                                             uint32_t height, const int lineSizes[],
                                                             const std::array<std::size_t, 4>& planeSizes)
{
    using Aspect = OxGpu::TextureAspectFlagBits;
    switch (path) {
    case VideoUploadPath::TwoPlane420:
        // The second plane interleaves Cb and Cr: two bytes a texel.
        return {planeRegion(0, lineSizes[0], 1, Aspect::Plane0Bit, width, height),
                planeRegion(planeSizes[0], lineSizes[1], 2, Aspect::Plane1Bit, width / 2, height / 2)};
    case VideoUploadPath::ThreePlane420:
        // Each offset is the sum of the plane sizes before it. With line sizes 1984, 992 and 992
        // for 1920 x 1080 and no gaps, the planes start at 0, 2142720 and 2678400.
        return {planeRegion(0, lineSizes[0], 1, Aspect::Plane0Bit, width, height),
                planeRegion(planeSizes[0], lineSizes[1], 1, Aspect::Plane1Bit, width / 2, height / 2),
                planeRegion(planeSizes[0] + planeSizes[1], lineSizes[2], 1, Aspect::Plane2Bit, width / 2,
                            height / 2)};
    case VideoUploadPath::Rgba:
        return {planeRegion(0, lineSizes[0], 4, Aspect::ColorBit, width, height)};
    case VideoUploadPath::Planes:
        break;
    }
    // Separate textures take odd sizes too: the chroma planes round up, as the decoder's do.
    const uint32_t chromaWidth = (width + 1) / 2;
    // A 1919 x 1079 picture has chroma planes of 960 x 540; rounding down would leave their last
    // column and row uncopied.
    const uint32_t chromaHeight = (height + 1) / 2;
    return {planeRegion(0, lineSizes[0], 1, Aspect::ColorBit, width, height),
            planeRegion(planeSizes[0], lineSizes[1], 1, Aspect::ColorBit, chromaWidth, chromaHeight),
            planeRegion(planeSizes[0] + planeSizes[1], lineSizes[2], 1, Aspect::ColorBit, chromaWidth,
                        chromaHeight)};
}

OxGpu::YCbCrConversionOptions videoYCbCrConversion(VideoUploadPath path, AVPixelFormat pictureFormat,
                                                   AVColorRange range, AVColorSpace matrix, int height)
{
    OxGpu::YCbCrConversionOptions options;
    options.format = videoTextureFormat(path);
    switch (matrix) {
    case AVCOL_SPC_BT709:
        options.model = OxGpu::SamplerYCbCrModelConversion::YCbCr709;
        break;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_FCC:
        options.model = OxGpu::SamplerYCbCrModelConversion::YCbCr601;
        break;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        options.model = OxGpu::SamplerYCbCrModelConversion::YCbCr2020;
        break;
    default:
        // Reached by every matrix not listed above, not just an unstated one: 720 rows give
        // BT.709, 576 rows BT.601.
        options.model = height >= 720 ? OxGpu::SamplerYCbCrModelConversion::YCbCr709
                                      : OxGpu::SamplerYCbCrModelConversion::YCbCr601;
        break;
    }
    // An unspecified range counts as narrow unless the pixel format itself says full.
    const bool fullRange = range == AVCOL_RANGE_JPEG || pictureFormat == AV_PIX_FMT_YUVJ420P;
    options.range = fullRange ? OxGpu::SamplerYCbCrRange::ItuFull : OxGpu::SamplerYCbCrRange::ItuNarrow;
    options.components = {OxGpu::ComponentSwizzle::R, OxGpu::ComponentSwizzle::G, OxGpu::ComponentSwizzle::B,
                          OxGpu::ComponentSwizzle::Identity};
    // Midpoint chroma and linear filtering are what `ycbcrFeatures` checks the device for.
    // Changing either here means changing the bits there, or a format could be chosen that the
    // sampler cannot take.
    options.xChromaOffset = OxGpu::ChromaLocation::Midpoint;
    options.yChromaOffset = OxGpu::ChromaLocation::Midpoint;
    options.chromaFilter = OxGpu::FilterMode::Linear;
    return options;
}

glm::mat4 videoPlaneConversionMatrix(const OxGpu::YCbCrConversionOptions& conversion)
{
    // Luma and colour-difference weights of the matrix: Kr and Kb.
    float kr = 0.2126f;
    float kb = 0.0722f;
    // BT.709 has no case of its own: it keeps the initial weights, as does any other model.
    switch (conversion.model) {
    case OxGpu::SamplerYCbCrModelConversion::YCbCr601:
        kr = 0.299f;
        kb = 0.114f;
        break;
    case OxGpu::SamplerYCbCrModelConversion::YCbCr2020:
        kr = 0.2627f;
        kb = 0.0593f;
        break;
    default:
        break;
    }
    // The three weights add up to one, so that grey input, with both colour differences zero,
    // gives equal R, G and B.
    const float kg = 1.0f - kr - kb;
    // From the sampled values to Y' in [0, 1] and Cb', Cr' in [-0.5, 0.5], as the sampler's
    // 8-bit range expansion does.
    const bool full = conversion.range == OxGpu::SamplerYCbCrRange::ItuFull;
    // Narrow luma runs from 16 to 235 and chroma from 16 to 240 around 128. Luma 235 becomes
    // 235/219 - 16/219 = 1, chroma 240 becomes 240/224 - 128/224 = 0.5. In full range only the
    // chroma centre, 128/255, is subtracted.
    const float lumaScale = full ? 1.0f : 255.0f / 219.0f;
    const float lumaOffset = full ? 0.0f : -16.0f / 219.0f;
    const float chromaScale = full ? 1.0f : 255.0f / 224.0f;
    const float chromaOffset = full ? -128.0f / 255.0f : -128.0f / 224.0f;

    // Rows R, G, B of the colour-difference matrix over (Y', Cb', Cr').
    const float toRgb[3][3] = {{1.0f, 0.0f, 2.0f * (1.0f - kr)},
                               {1.0f, -2.0f * kb * (1.0f - kb) / kg, -2.0f * kr * (1.0f - kr) / kg},
                               {1.0f, 2.0f * (1.0f - kb), 0.0f}};
    const float scale[3] = {lumaScale, chromaScale, chromaScale};
    const float offset[3] = {lumaOffset, chromaOffset, chromaOffset};
    glm::mat4 matrix(0.0f); // column-major: matrix[column][row]
    for (int row = 0; row < 3; ++row) {
        // Expansion and colour matrix are folded into one: scales multiply the columns, offsets
        // add up to a constant per row. For red in narrow BT.709 that constant is -16/219 - 1.5748
        // * 128/224, about -0.973.
        float constant = 0.0f;
        for (int column = 0; column < 3; ++column) {
            matrix[column][row] = toRgb[row][column] * scale[column];
            constant += toRgb[row][column] * offset[column];
        }
        // The fourth column is multiplied by the 1 in (Y, Cb, Cr, 1), which is how the constant
        // gets added.
        matrix[3][row] = constant;
    }
    matrix[3][3] = 1.0f;
    return matrix;
}

} // namespace tvk::lumora
