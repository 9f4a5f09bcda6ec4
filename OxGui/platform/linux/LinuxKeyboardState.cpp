/*
 * Keeps held modifier keys as bits and the two locks as toggles, one state per thread, and turns
 * them into a modifier mask on request. Key handling reports each press or release here first and
 * calls keyModifiers() afterwards, so that an event's mask already reflects its own key.
 */
#include <OxGui/platform/linux/LinuxKeyboardState.h>

#include <OxGui/Key.h>
#include <OxGui/KeyboardModifier.h>

namespace OxGui {

namespace {

// One bit per modifier or lock key held, so that releasing one Shift keeps the modifier while the
// other is held.
uint32_t modifierKeyBit(int32_t key)
{
    switch (key) {
    case Key_LeftShift:
        return 1u << 0;
    case Key_RightShift:
        return 1u << 1;
    case Key_LeftControl:
        return 1u << 2;
    case Key_RightControl:
        return 1u << 3;
    case Key_LeftAlt:
        return 1u << 4;
    case Key_RightAlt:
        return 1u << 5;
    case Key_LeftSuper:
        return 1u << 6;
    case Key_RightSuper:
        return 1u << 7;
    case Key_CapsLock:
        return 1u << 8;
    case Key_NumLock:
        return 1u << 9;
    default:
        // Zero lets other keys pass through keyPressed and keyReleased without changing heldKeys.
        return 0;
    }
}

// These groups must stay in step with the shifts in modifierKeyBit.
constexpr uint32_t ShiftKeys = (1u << 0) | (1u << 1);
constexpr uint32_t ControlKeys = (1u << 2) | (1u << 3);
constexpr uint32_t AltKeys = (1u << 4) | (1u << 5);
constexpr uint32_t SuperKeys = (1u << 6) | (1u << 7);
constexpr uint32_t CapsLockKey = 1u << 8;
constexpr uint32_t NumLockKey = 1u << 9;

} // namespace

LinuxKeyboardState& LinuxKeyboardState::current()
{
    // Built on a thread's first call, with nothing held and both locks off.
    thread_local LinuxKeyboardState state;
    return state;
}

void LinuxKeyboardState::keyPressed(int32_t key)
{
    const uint32_t bit = modifierKeyBit(key);
    // A lock toggles when its key goes down, not on the auto-repeats while it is held.
    const bool wentDown = bit && !(heldKeys & bit);
    heldKeys |= bit;
    if (wentDown && bit == CapsLockKey)
        capsLockOn = !capsLockOn;
    else if (wentDown && bit == NumLockKey)
        numLockOn = !numLockOn;
}

void LinuxKeyboardState::keyReleased(int32_t key)
{
    // Only the held bit goes; a lock stays toggled, and its next press counts as going down again.
    heldKeys &= ~modifierKeyBit(key);
}

int32_t LinuxKeyboardState::modifiers() const
{
    int32_t mask = NoModifier;
    // With both Shifts held the masked value is 3; releasing the left one leaves 2, so the
    // modifier stays.
    if (heldKeys & ShiftKeys)
        mask |= ShiftModifier;
    if (heldKeys & ControlKeys)
        mask |= ControlModifier;
    if (heldKeys & AltKeys)
        mask |= AltModifier;
    if (heldKeys & SuperKeys)
        mask |= SuperModifier;
    if (capsLockOn)
        mask |= CapsLockModifier;
    if (numLockOn)
        mask |= NumLockModifier;
    return mask;
}

void LinuxKeyboardState::clear()
{
    *this = LinuxKeyboardState{};
}

int32_t keyModifiers()
{
    return LinuxKeyboardState::current().modifiers();
}

} // namespace OxGui
