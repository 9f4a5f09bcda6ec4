#pragma once

#include <OxGpu/CopyOptions.h>
#include <OxGpu/Format.h>
#include <OxGpu/FormatProperties.h>
#include <OxGpu/YCbCrConversionOptions.h>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

namespace tvk::lumora {

// How decoded pictures travel to the GPU.
enum class VideoUploadPath
{
    // Converted to RGBA on the decoding thread, one plane sampled through a plain sampler.
    Rgba,
    // The planes as decoded, converted to RGB by a YCbCr sampler: NV12 ...
    TwoPlane420,
    // ... and the three-plane 4:2:0 formats (limited and full range).
    ThreePlane420,
};

// The path for pictures of `pictureFormat` on a device: the planes go up as decoded only for
// 8-bit 4:2:0 pictures, and only when the device has sampler YCbCr conversion and can sample,
// filter and fill the matching multi-planar format. Everything else is converted.
VideoUploadPath
chooseVideoUploadPath(bool samplerYcbcrConversion,
                      const std::function<OxGpu::FormatProperties(OxGpu::Format)>& formatProperties,
                      AVPixelFormat pictureFormat);

// The texture format of a path.
OxGpu::Format videoTextureFormat(VideoUploadPath path);

// The copies of a picture's planes, packed one after the other in a staging buffer, into the
// texture of a path. Decoded rows are padded: each plane's row length is its own line size in
// texels of that plane; chroma planes of 4:2:0 have half the width and height.
std::vector<OxGpu::BufferTextureCopyRegion> videoCopyRegions(VideoUploadPath path, uint32_t width,
                                                             uint32_t height, const int lineSizes[],
                                                             const std::array<std::size_t, 4>& planeSizes);

// The sampler conversion for pictures of a YCbCr path, following the picture's colour range and
// matrix: the YUVJ formats are full range whatever they state; an unstated matrix is BT.709 for
// pictures of 720 rows or more and BT.601 below.
OxGpu::YCbCrConversionOptions videoYCbCrConversion(VideoUploadPath path, AVPixelFormat pictureFormat,
                                                   AVColorRange range, AVColorSpace matrix, int height);

} // namespace tvk::lumora
