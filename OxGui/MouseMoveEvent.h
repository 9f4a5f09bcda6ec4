#pragma once

#include <OxFoundation/Event.h>

#include <cstdint>

namespace OxGui {

// The pointer moved. In cursor-disabled mode x and y are a virtual position that is not
// confined to the window.
class MouseMoveEvent : public OxFoundation::Event
{
public:
    MouseMoveEvent(uint32_t timestamp, uint32_t buttons, int64_t x, int64_t y)
        : Event(Type::MouseMove), timestamp(timestamp), buttons(buttons), x(x), y(y)
    {
    }

    uint32_t timestamp = 0;
    uint32_t buttons = 0; // MouseButton mask
    int64_t x = 0;
    int64_t y = 0;
};

} // namespace OxGui
