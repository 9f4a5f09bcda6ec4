#pragma once

#include <OxFoundation/Event.h>

#include <cstdint>

namespace OxGui {

// Wheel motion in wheel units, 120 per notch.
class MouseWheelEvent : public OxFoundation::Event
{
public:
    MouseWheelEvent(uint32_t timestamp, int32_t xDelta, int32_t yDelta)
        : Event(Type::MouseWheel), timestamp(timestamp), xDelta(xDelta), yDelta(yDelta)
    {
    }

    uint32_t timestamp = 0;
    int32_t xDelta = 0;
    int32_t yDelta = 0;
};

} // namespace OxGui
