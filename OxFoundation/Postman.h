#pragma once

#include <vector>

namespace OxFoundation {

class Event;
class EventReceiver;

// Delivers events through an ordered list of event filters before the receiver.
class Postman
{
public:
    // Appends; the same receiver may stand in the list more than once.
    void addFilter(EventReceiver* filter);
    // Removes the first entry equal to `filter`; a receiver not in the list is ignored.
    void removeFilter(EventReceiver* filter);

    // Each filter in order gets (receiver, event); one that leaves the event accepted stops the
    // delivery. Otherwise the receiver gets it, whatever the accepted flag says. Filters may add or
    // remove filters meanwhile (the engine runs whole frames inside one): a filter removed during
    // the delivery is not called any more, one added is called from the next delivery on.
    void deliverEvent(EventReceiver* receiver, Event* event);

    const std::vector<EventReceiver*>& filters() const { return m_filters; }

private:
    std::vector<EventReceiver*> m_filters;
};

} // namespace OxFoundation
