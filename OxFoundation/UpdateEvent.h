#pragma once

#include <OxFoundation/Event.h>

namespace OxFoundation {

// The engine posts one to itself per frame.
class UpdateEvent : public Event
{
public:
    UpdateEvent() : Event(Update) {}
};

} // namespace OxFoundation
