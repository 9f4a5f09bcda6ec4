#pragma once

#include <vector>

namespace tvk::qt {

enum class CameraAction
{
    None = 0,
    translation = 1,
    rotateAroundCursor = 2,
    rotateAroundCenter = 3,
};

// Mouse buttons (Qt values) and exact Qt modifier bits that start a camera action.
struct CameraMapping
{
    std::vector<int> buttons;
    int modifiers = 0;
    CameraAction action = CameraAction::None;

    bool operator==(const CameraMapping&) const = default;
};

} // namespace tvk::qt
