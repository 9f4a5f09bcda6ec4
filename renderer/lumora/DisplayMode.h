#pragma once

namespace tvk {

// How the two eye images reach the screen; travels in the renderer option "display_mode".
enum class DisplayMode { Stereo = 0, Mono = 1, Left = 2, Right = 3 };

} // namespace tvk
