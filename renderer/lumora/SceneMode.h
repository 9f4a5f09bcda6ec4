#pragma once

#include <cstdint>

namespace tvk::lumora {

// What the scene pass draws: a model through the render phases, a stereo picture through its
// phase, a video through the video renderer, or nothing but the clear colour.
enum class SceneMode : uint32_t
{
    Model = 0,
    StereoImage = 1,
    StereoVideo = 2,
    None = 3
};

} // namespace tvk::lumora
