#pragma once

#include <OxGui/KeyEvent.h>

#include <cstdint>

namespace OxGui {

class KeyPressEvent : public KeyEvent
{
public:
    KeyPressEvent(uint32_t timestamp, uint8_t nativeScanCode, int32_t key, int32_t modifiers)
        : KeyEvent(Type::KeyPress, timestamp, nativeScanCode, key, modifiers)
    {
    }
};

} // namespace OxGui
