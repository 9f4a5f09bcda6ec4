#pragma once

#include <OxFoundation/Event.h>

#include <cstdint>

namespace OxGui {

// A mouse button went up; `buttons` holds the buttons still down.
class MouseReleaseEvent : public OxFoundation::Event
{
public:
    MouseReleaseEvent(uint32_t timestamp, uint32_t button, uint32_t buttons, int16_t x, int16_t y)
        : Event(Type::MouseRelease), timestamp(timestamp), button(button), buttons(buttons), x(x), y(y)
    {
    }

    uint32_t timestamp = 0;
    uint32_t button = 0;  // the MouseButton that changed
    uint32_t buttons = 0; // the MouseButton mask held after the change
    int16_t x = 0;        // client coordinates
    int16_t y = 0;
};

} // namespace OxGui
