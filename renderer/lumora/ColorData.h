#pragma once

namespace tvk::lumora {

// The 3D cursor's colour as its uniform block holds it; written by the option "cursor_color".
struct ColorData
{
    float red = 1.0f;
    float green = 1.0f;
    float blue = 1.0f;
    float alpha = 1.0f;

    bool operator==(const ColorData&) const = default;
};
static_assert(sizeof(ColorData) == 16, "uploaded as it lies in memory");

} // namespace tvk::lumora
