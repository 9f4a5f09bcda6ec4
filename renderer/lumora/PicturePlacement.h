#pragma once

#include <glm/vec2.hpp>

#include <cstdint>

namespace tvk::lumora {

// Where a stereo picture lands on the screen, as the picture shaders read it (push constants of
// the video quad, a uniform block of the stereo image). The layout is fixed at 32 bytes.
struct PicturePlacement
{
    // Bits of layoutBits.
    static constexpr uint32_t topBottom = 1;
    static constexpr uint32_t sideBySide = 65536;

    glm::vec2 fitScale{1.0f, 1.0f};
    uint32_t flipEyes = 0; // 1 swaps the eyes' halves
    uint32_t layoutBits = 0;
    glm::vec2 translation{0.0f, 0.0f};
    float zoom = 1.0f;
    // The eye drawn, where one draw shows one eye (0 left, 1 right); stereo passes take it from
    // the view or instance instead.
    uint32_t eye = 0;

    friend bool operator==(const PicturePlacement&, const PicturePlacement&) = default;
};
static_assert(sizeof(PicturePlacement) == 32, "the shaders read 32 bytes");

} // namespace tvk::lumora
