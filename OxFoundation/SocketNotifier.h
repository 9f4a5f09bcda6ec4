#pragma once

#include <OxFoundation/Object.h>

#include <bindings/Signal.h>

#include <cstdint>

namespace OxFoundation {

// Reports readiness of one socket (or any pollable descriptor) for one kind of activity. Register
// it with the platform event loop of its thread; it unregisters itself from the calling thread's
// loop when destroyed.
//
// Readiness is level-triggered: `activated` is emitted on every turn of the loop for as long as
// the socket stays ready, not once per change. A read notifier fires until the data is read; a
// write notifier fires on every turn while the socket has buffer room, so register one only
// while there is something to write, and unregister (or destroy) it once written.
class SocketNotifier : public Object
{
public:
    enum Type : std::uint8_t
    {
        Read = 0,
        Write = 1,
        Exception = 2,
    };

    SocketNotifier(std::int32_t socketDescriptor, Type notifierType);
    ~SocketNotifier() override;

    // Emitted with the socket when a NotifierEvent reaches this notifier.
    OxBindings::Signal<std::int32_t> activated;

    std::int32_t socket() const { return m_socket; }
    Type type() const { return m_type; }

    // A NotifierEvent addressed to this notifier emits `activated` and is marked accepted.
    void event(EventReceiver* target, Event* event) override;

private:
    std::int32_t m_socket;
    Type m_type;
};

} // namespace OxFoundation
