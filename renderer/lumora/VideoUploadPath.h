#pragma once

#include <Lumora/gui/render/DeviceDecisions.h>
#include <OxGpu/CopyOptions.h>
#include <OxGpu/Format.h>
#include <OxGpu/FormatProperties.h>
#include <OxGpu/YCbCrConversionOptions.h>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include <glm/mat4x4.hpp>

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace tvk::lumora {

// How decoded pictures travel to the GPU.
enum class VideoUploadPath
{
    // Converted to RGBA while decoding, one plane sampled through a plain sampler: for CPU
    // devices, whose fragment stage runs on the host, so that one conversion per picture replaces
    // one per fragment of both eyes and a single texture is sampled.
    Rgba,
    // Y, Cb and Cr in three single-channel textures, converted to RGB by the fragment shader: for
    // GPUs without sampler YCbCr conversion.
    Planes,
    // One multi-planar texture converted to RGB by a YCbCr sampler: NV12 ...
    TwoPlane420,
    // ... and the three-plane 4:2:0 formats (limited and full range).
    ThreePlane420,
};

// What decides the path on a device: the device's decision, and the format properties that tell
// which multi-planar formats its YCbCr sampler can take.
struct VideoDeviceTraits
{
    Lumora::Render::VideoConversion conversion = Lumora::Render::VideoConversion::FragmentShader;
    std::function<OxGpu::FormatProperties(OxGpu::Format)> formatProperties;
};

// The path for pictures of `pictureFormat` on a device: RGBA pictures go up as they are. A device
// that converts while decoding takes nothing else. A device converting with a YCbCr sampler that
// can sample, filter and fill the matching multi-planar format takes 8-bit 4:2:0 planes into one
// texture; otherwise three-plane 8-bit 4:2:0 pictures go up as separate planes. Nothing for other
// pictures: those are converted to `videoConversionFormat` while decoding.
std::optional<VideoUploadPath> chooseVideoUploadPath(const VideoDeviceTraits& device,
                                                     AVPixelFormat pictureFormat);

// What pictures without a path on a device are converted to while decoding.
AVPixelFormat videoConversionFormat(const VideoDeviceTraits& device);

// The size pictures of `pictureWidth` x `pictureHeight` are converted to while decoding, when the
// eyes show `neededWidth` x `neededHeight` view pixels of the whole picture (an eye shows half of a
// side-by-side or top/bottom picture: the other half counts too). The picture is scaled by the
// smallest eighth that still gives that many pixels both ways, so its shape stays and resizing or
// zooming remakes the texture only at the steps; it is never scaled up.
std::array<int, 2> videoConversionSize(int pictureWidth, int pictureHeight, float neededWidth, float neededHeight);

// The texture format of a path (of each of its textures for separate planes).
OxGpu::Format videoTextureFormat(VideoUploadPath path);

// The copies of a picture's planes, packed one after the other in a staging buffer. Decoded rows
// are padded: each plane's row length is its own line size in texels of that plane; chroma planes
// of 4:2:0 have half the width and height. For separate planes, region i fills texture i.
std::vector<OxGpu::BufferTextureCopyRegion> videoCopyRegions(VideoUploadPath path, uint32_t width,
                                                             uint32_t height, const int lineSizes[],
                                                             const std::array<std::size_t, 4>& planeSizes);

// The YCbCr conversion for pictures of a path, following the picture's colour range and matrix:
// the YUVJ formats are full range whatever they state; an unstated matrix is BT.709 for pictures
// of 720 rows or more and BT.601 below.
OxGpu::YCbCrConversionOptions videoYCbCrConversion(VideoUploadPath path, AVPixelFormat pictureFormat,
                                                   AVColorRange range, AVColorSpace matrix, int height);

// What a YCbCr sampler with `conversion` computes, as a matrix for the separate planes: applied
// to (Y, Cb, Cr, 1) as sampled from the unsigned normalised planes it gives R, G and B.
glm::mat4 videoPlaneConversionMatrix(const OxGpu::YCbCrConversionOptions& conversion);

} // namespace tvk::lumora
