/*
 * Offers an event to the filters in list order and hands it to the receiver only when none of them
 * left it accepted.
 */
#include <OxFoundation/Postman.h>

#include <OxFoundation/Event.h>
#include <OxFoundation/EventReceiver.h>

#include <algorithm>

namespace OxFoundation {

void Postman::addFilter(EventReceiver* filter)
{
    m_filters.push_back(filter);
}

void Postman::removeFilter(EventReceiver* filter)
{
    const auto position = std::find(m_filters.begin(), m_filters.end(), filter);
    if (position != m_filters.end())
        m_filters.erase(position);
}

void Postman::deliverEvent(EventReceiver* receiver, Event* event)
{
    // Walk a copy: a filter may change the list under us.
    const std::vector<EventReceiver*> snapshot = m_filters;
    for (EventReceiver* filter : snapshot) {
        // Checks the live list by address, so a filter that an earlier one removed, and perhaps
        // destroyed, is not called.
        if (std::find(m_filters.begin(), m_filters.end(), filter) == m_filters.end())
            continue;
        filter->event(receiver, event);
        if (event->isAccepted())
            return;
    }
    receiver->event(receiver, event);
}

} // namespace OxFoundation
