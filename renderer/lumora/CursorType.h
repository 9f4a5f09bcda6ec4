#pragma once

namespace tvk {

// The 3D cursor's shape; travels in the renderer option "cursor_type".
enum class CursorType { Ball = 0, Cross = 1, CrossHair = 2, Dot = 3, Sphere = 4 };

} // namespace tvk
