#pragma once

namespace Lumora::Render {

// How a stereo pass reaches both eye layers of its target.
// Multiview: one pass with view mask 0b11, the shaders pick the eye by gl_ViewIndex.
// Layered: one ordinary pass over both layers, every draw issued with twice its instances; the
// vertex stage takes the eye from the instance index (even: left, odd: right) and writes it to
// gl_Layer. Shaders come in one variant per path, from the same source. Which one a device takes
// is among its DeviceDecisions.
enum class StereoViewPath
{
    Multiview,
    Layered,
};

// The folder of a shader variant below the application's shader folder: "" or "layered/".
const char* stereoViewPathFolder(StereoViewPath path);

} // namespace Lumora::Render
