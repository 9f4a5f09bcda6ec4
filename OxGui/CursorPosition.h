#pragma once

#include <cstdint>

namespace OxGui {

// A pointer position in client coordinates (or, with the cursor disabled, a virtual position).
struct CursorPosition
{
    int64_t x = 0;
    int64_t y = 0;

    bool operator==(const CursorPosition&) const = default;
};

} // namespace OxGui
