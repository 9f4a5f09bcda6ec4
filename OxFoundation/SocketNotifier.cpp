#include <OxFoundation/SocketNotifier.h>

#include <OxFoundation/AbstractPlatformEventLoop.h>
#include <OxFoundation/Event.h>
#include <OxFoundation/EventLoop.h>

namespace OxFoundation {

SocketNotifier::SocketNotifier(std::int32_t socketDescriptor, Type notifierType)
    : m_socket(socketDescriptor), m_type(notifierType)
{
}

SocketNotifier::~SocketNotifier()
{
    // The loop holds a plain pointer to us.
    if (EventLoop* loop = EventLoop::instance()) {
        if (AbstractPlatformEventLoop* platformLoop = loop->platformEventLoop())
            platformLoop->unregisterNotifier(this);
    }
}

void SocketNotifier::event(EventReceiver* target, Event* event)
{
    if (target == this && event->type == Event::Notifier) {
        event->setAccepted(true);
        // A slot may destroy this notifier: touch nothing after the emit.
        activated.emit(m_socket);
        return;
    }
    Object::event(target, event);
}

} // namespace OxFoundation
