#pragma once

#include <cstdint>

namespace OxGui {

// Bits of a key event's `modifiers` mask. Shift, Control, Alt and Super are set while the key is
// held; CapsLock and NumLock reflect the toggle state.
enum KeyboardModifier : int32_t
{
    NoModifier = 0,
    ShiftModifier = 1,
    ControlModifier = 2,
    AltModifier = 4,
    SuperModifier = 8,
    CapsLockModifier = 16,
    NumLockModifier = 32,
};

// The current modifier mask of the calling thread's keyboard state.
int32_t keyModifiers();

} // namespace OxGui
