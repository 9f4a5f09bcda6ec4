#pragma once

#include <string>

namespace OxGpu {
class Adapter;
class Device;
} // namespace OxGpu

namespace Lumora::Render {

// How a stereo pass reaches both eye layers of its target.
// Multiview: one pass with view mask 0b11, the shaders pick the eye by gl_ViewIndex.
// Layered: one ordinary pass over both layers, every draw issued with twice its instances; the
// vertex stage takes the eye from the instance index (even: left, odd: right) and writes it to
// gl_Layer. Shaders come in one variant per path, from the same source.
enum class StereoViewPath
{
    Multiview,
    Layered,
};

struct StereoViewPathChoice
{
    StereoViewPath path{StereoViewPath::Multiview};
    std::string reason;
};

// The driver workaround lives here, and only here.
// Mesa's lavapipe/llvmpipe (driver ID VK_DRIVER_ID_MESA_LLVMPIPE) loses the second view of a
// multiview draw that clips: once one draw holds a primitive that goes through the clipper in view
// 0 and one that does in view 1 (any edge, the near or far plane, w <= 0, a NaN vertex), every
// view-1 primitive of that draw is rasterised into layer 0 and layer 1 gets nothing. Such a device
// takes the layered path, which needs VK_EXT_shader_viewport_index_layer on the device; every other
// device keeps multiview. LUMORA_STEREO_PATH=multiview or =layered forces a path (tests and
// benchmarks); a forced layered path on a device without the extension stays multiview.
StereoViewPathChoice chooseStereoViewPath(const OxGpu::Device& device);
// Whether the adapter's driver is one known to lose clipped views in multiview passes.
bool multiviewLosesClippedViews(const OxGpu::Adapter& adapter);

// The path of the process's stereo passes, for code that picks shader variants before it meets a
// device. Multiview until selectStereoViewPath or setStereoViewPath sets it.
StereoViewPath stereoViewPath();
void setStereoViewPath(StereoViewPath path);
// Chooses for the device, makes it the process's path and logs the choice and why, once per
// change of path.
StereoViewPath selectStereoViewPath(const OxGpu::Device& device);

// The folder of a shader variant below the application's shader folder: "" or "layered/".
const char* stereoViewPathFolder(StereoViewPath path);

} // namespace Lumora::Render
