#pragma once

#include <cstdint>

namespace OxGui {

// The calling thread's keyboard state as the headless windows learn it from the key input they
// are given: which modifier keys are held and whether Caps Lock and Num Lock are toggled on.
// Like a native thread's key state it is per thread and changes as key input is handled.
class LinuxKeyboardState
{
public:
    static LinuxKeyboardState& current();

    void keyPressed(int32_t key);
    void keyReleased(int32_t key);
    int32_t modifiers() const;
    void clear();

private:
    uint32_t heldKeys = 0;
    bool capsLockOn = false;
    bool numLockOn = false;
};

} // namespace OxGui
