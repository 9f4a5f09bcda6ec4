#pragma once

#include <OxFoundation/AbstractPlatformEventLoop.h>

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>

namespace OxFoundation {

class LinuxPlatformTimer;

// Waits with poll() on an eventfd wake-up event, the descriptors of armed timers (timerfd) and
// the sockets of registered notifiers. The wake-up event behaves as a manual-reset event: any
// number of wakeUp calls before a wait make that wait return at once, and the wait drains it.
// Everything but wakeUp runs on the loop's own thread.
class LinuxPlatformEventLoop : public AbstractPlatformEventLoop
{
public:
    // `createWakeUpEvent` makes the wake-up descriptor (an eventfd when null); a result below 0
    // means failure, and the loop then waits for platform activity and its timeout only.
    explicit LinuxPlatformEventLoop(int (*createWakeUpEvent)() = nullptr);
    ~LinuxPlatformEventLoop() override;

    void wakeUp() override;
    // False for a null notifier, a negative socket, a slot of that type already taken, or a
    // descriptor that cannot be polled (the previous registration then stays).
    bool registerNotifier(SocketNotifier* notifier) override;
    // False when `notifier` is not the one registered for its socket and type.
    bool unregisterNotifier(SocketNotifier* notifier) override;
    std::unique_ptr<AbstractPlatformTimer> createPlatformTimer(Timer* timer) override;
    // Dispatches at most one ready timer or socket event. Without one, waits up to `timeout`
    // milliseconds (-1: no limit) for the wake-up event or platform activity; a wake-up is
    // consumed and dispatches nothing, activity is dispatched. Ready events take turns, so a busy
    // socket cannot starve the others.
    void waitForEvents(std::int32_t timeout) override;

    // The poll() events selected for `socket`; 0 when no notifier is registered for it.
    short socketEvents(std::int32_t socket) const;
    bool hasWakeUpEvent() const { return m_wakeUpEvent >= 0; }

    // Bookkeeping of LinuxPlatformTimer: the timer descriptors this loop polls.
    void addTimer(int timerId, LinuxPlatformTimer* timer);
    void removeTimer(int timerId, LinuxPlatformTimer* timer);
    LinuxPlatformTimer* timer(int timerId) const;

private:
    using Notifiers = std::array<SocketNotifier*, 3>;

    // One dispatchable platform event: a timer expiry or one kind of socket activity.
    struct Message
    {
        enum Kind : int
        {
            SocketRead = 0,
            SocketWrite = 1,
            SocketException = 2,
            SocketError = 3,
            TimerExpiry = 4
        };
        int descriptor;
        Kind kind;
        int key() const { return descriptor * 8 + kind; }
    };

    bool selectSocketEvents(std::int32_t socket, const Notifiers& notifiers);
    std::optional<Message> takeMessage();
    void dispatch(const Message& message);
    void handleSocketActivity(std::int32_t socket, int notifierType);
    void handleSocketError(std::int32_t socket, int error);

    std::unordered_map<int, LinuxPlatformTimer*> m_timers;
    std::unordered_map<std::int32_t, Notifiers> m_notifiers;
    std::unordered_map<std::int32_t, short> m_selectedEvents;
    int m_wakeUpEvent = -1;
    // The key of the last dispatched message; the next dispatch prefers the following one.
    int m_lastDispatched = -1;
};

} // namespace OxFoundation
