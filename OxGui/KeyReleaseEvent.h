#pragma once

#include <OxGui/KeyEvent.h>

#include <cstdint>

namespace OxGui {

class KeyReleaseEvent : public KeyEvent
{
public:
    KeyReleaseEvent(uint32_t timestamp, uint8_t nativeScanCode, int32_t key, int32_t modifiers)
        : KeyEvent(Type::KeyRelease, timestamp, nativeScanCode, key, modifiers)
    {
    }
};

} // namespace OxGui
