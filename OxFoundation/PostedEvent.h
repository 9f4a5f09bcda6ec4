#pragma once

#include <OxFoundation/Event.h>

#include <memory>

namespace OxFoundation {

class EventReceiver;

// An event waiting in an event loop's queue, with the receiver it is addressed to.
class PostedEvent : public Event
{
public:
    PostedEvent(EventReceiver* postedTo, std::unique_ptr<Event> postedEvent)
        : Event(Posted), receiver(postedTo), event(std::move(postedEvent))
    {
    }

    EventReceiver* receiver;
    std::unique_ptr<Event> event;
};

} // namespace OxFoundation
