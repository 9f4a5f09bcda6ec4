#pragma once

namespace tvk {

// Which cursors show over the render view: the 3D cursor, the system pointer, or both.
enum class CursorDisplayMode { Both = 0, ThreeDimensionalOnly = 1, SystemCursorOnly = 2 };

} // namespace tvk
