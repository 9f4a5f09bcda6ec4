#pragma once

#include <cstdint>

namespace OxGui {

// Values of a mouse event's `button` and bits of its `buttons` mask.
enum MouseButton : uint32_t
{
    NoButton = 0,
    LeftButton = 1,
    MiddleButton = 2,
    RightButton = 4,
};

} // namespace OxGui
