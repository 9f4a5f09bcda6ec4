#pragma once

#include <OxFoundation/Event.h>

#include <cstdint>

namespace OxFoundation {

// The new client size in pixels.
class ResizeEvent : public Event
{
public:
    ResizeEvent(std::int32_t newWidth, std::int32_t newHeight)
        : Event(Resize), width(newWidth), height(newHeight)
    {
    }

    std::int32_t width;
    std::int32_t height;
};

} // namespace OxFoundation
