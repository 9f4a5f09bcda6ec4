#include "VideoUploadPath.h"

#include <OxGpu/Enums.h>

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
    region.bufferRowLength = static_cast<uint32_t>(std::abs(lineSize)) / bytesPerTexel;
    region.textureSubResource.aspectMask = OxGpu::Flags(aspect);
    region.textureExtent = {width, height, 1};
    return region;
}

} // namespace

VideoUploadPath
chooseVideoUploadPath(bool samplerYcbcrConversion,
                      const std::function<OxGpu::FormatProperties(OxGpu::Format)>& formatProperties,
                      AVPixelFormat pictureFormat)
{
    VideoUploadPath native;
    switch (pictureFormat) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
        native = VideoUploadPath::ThreePlane420;
        break;
    case AV_PIX_FMT_NV12:
        native = VideoUploadPath::TwoPlane420;
        break;
    default:
        return VideoUploadPath::Rgba;
    }
    if (!samplerYcbcrConversion)
        return VideoUploadPath::Rgba;
    const OxGpu::FormatProperties properties = formatProperties(videoTextureFormat(native));
    if ((properties.optimalTilingFeatures & ycbcrFeatures) != ycbcrFeatures)
        return VideoUploadPath::Rgba;
    return native;
}

OxGpu::Format videoTextureFormat(VideoUploadPath path)
{
    switch (path) {
    case VideoUploadPath::TwoPlane420:
        return OxGpu::Format::G8_B8R8_2PLANE_420_UNORM;
    case VideoUploadPath::ThreePlane420:
        return OxGpu::Format::G8_B8_R8_3PLANE_420_UNORM;
    case VideoUploadPath::Rgba:
        break;
    }
    return OxGpu::Format::R8G8B8A8_UNORM;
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
        return {planeRegion(0, lineSizes[0], 1, Aspect::Plane0Bit, width, height),
                planeRegion(planeSizes[0], lineSizes[1], 1, Aspect::Plane1Bit, width / 2, height / 2),
                planeRegion(planeSizes[0] + planeSizes[1], lineSizes[2], 1, Aspect::Plane2Bit, width / 2,
                            height / 2)};
    case VideoUploadPath::Rgba:
        break;
    }
    return {planeRegion(0, lineSizes[0], 4, Aspect::ColorBit, width, height)};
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
        options.model = height >= 720 ? OxGpu::SamplerYCbCrModelConversion::YCbCr709
                                      : OxGpu::SamplerYCbCrModelConversion::YCbCr601;
        break;
    }
    const bool fullRange = range == AVCOL_RANGE_JPEG || pictureFormat == AV_PIX_FMT_YUVJ420P;
    options.range = fullRange ? OxGpu::SamplerYCbCrRange::ItuFull : OxGpu::SamplerYCbCrRange::ItuNarrow;
    options.components = {OxGpu::ComponentSwizzle::R, OxGpu::ComponentSwizzle::G, OxGpu::ComponentSwizzle::B,
                          OxGpu::ComponentSwizzle::Identity};
    options.xChromaOffset = OxGpu::ChromaLocation::Midpoint;
    options.yChromaOffset = OxGpu::ChromaLocation::Midpoint;
    options.chromaFilter = OxGpu::FilterMode::Linear;
    return options;
}

} // namespace tvk::lumora
