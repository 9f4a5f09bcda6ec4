#pragma once

namespace OxFoundation {

class Event;

// Anything that can be handed an event.
class EventReceiver
{
public:
    EventReceiver() = default;
    EventReceiver(const EventReceiver&) = default;
    EventReceiver& operator=(const EventReceiver&) = default;
    // Removes the events still posted to this receiver, so it never gets one after it is gone.
    virtual ~EventReceiver();

    // `target` is the receiver the event is addressed to; it differs from this receiver when this
    // one serves as an event filter. Does nothing here.
    virtual void event(EventReceiver* target, Event* event);
};

} // namespace OxFoundation
