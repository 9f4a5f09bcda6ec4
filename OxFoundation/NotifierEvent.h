#pragma once

#include <OxFoundation/Event.h>

namespace OxFoundation {

// Socket activity; the socket notifier that receives it is the target.
class NotifierEvent : public Event
{
public:
    NotifierEvent() : Event(Notifier) {}
};

} // namespace OxFoundation
