#pragma once

#include <OxFoundation/Event.h>

#include <cstdint>

namespace OxGui {

// Common fields of key presses and releases; `key` is a Key code, `modifiers` a
// KeyboardModifier mask.
class KeyEvent : public OxFoundation::Event
{
public:
    KeyEvent(Type type, uint32_t timestamp, uint8_t nativeScanCode, int32_t key, int32_t modifiers)
        : Event(type), timestamp(timestamp), nativeScanCode(nativeScanCode), key(key), modifiers(modifiers)
    {
    }

    uint32_t timestamp = 0;
    uint8_t nativeScanCode = 0;
    int32_t key = -1;
    int32_t modifiers = 0;
};

} // namespace OxGui
