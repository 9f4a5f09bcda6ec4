/*
 * Withdraws a dying receiver's queued events from the calling thread's loop and from the
 * application's loop.
 */
#include <OxFoundation/EventReceiver.h>

#include <OxFoundation/CoreApplication.h>
#include <OxFoundation/EventLoop.h>

namespace OxFoundation {

EventReceiver::~EventReceiver()
{
    EventLoop* threadLoop = EventLoop::instance();
    if (threadLoop)
        threadLoop->removePostedEventsFor(this);
    if (CoreApplication* application = CoreApplication::instance()) {
        // On the application's own thread both are the same loop, which then is not searched
        // twice.
        if (&application->eventLoop() != threadLoop)
            application->eventLoop().removePostedEventsFor(this);
    }
}

void EventReceiver::event(EventReceiver*, Event*) {}

} // namespace OxFoundation
