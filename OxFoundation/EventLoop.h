#pragma once

#include <OxFoundation/AbstractPlatformEventLoop.h>
#include <OxFoundation/Postman.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

namespace OxFoundation {

class Event;
class EventReceiver;
class PostedEvent;

// The event loop of one thread: a queue of posted events, delivered through the postman, and the
// platform loop that waits for operating-system events and can be woken from any thread.
class EventLoop
{
public:
    // Without a platform loop, the live application's integration makes one.
    explicit EventLoop(std::unique_ptr<AbstractPlatformEventLoop> platformEventLoop = nullptr);
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;
    // Events still queued are destroyed undelivered.
    ~EventLoop();

    // The calling thread's loop, or null.
    static EventLoop* instance();

    // Queues `event` for `receiver` and wakes the loop. Any thread.
    void postEvent(EventReceiver* receiver, std::unique_ptr<Event> event);
    // Delivers the events that were queued when the call began, oldest first (events posted
    // meanwhile wait for the next call), then waits at most `timeout` milliseconds for one platform
    // event and runs the deferred slot invocations. An exception from a filter or receiver ends the
    // call; the events not yet taken stay queued.
    void processEvents(std::int32_t timeout);
    // Sets quitRequested and wakes the loop.
    void quit();
    bool quitRequested() const { return m_quitRequested; }
    // Destroys every queued event addressed to `receiver`, keeping the others in order. Any thread.
    void removePostedEventsFor(EventReceiver* receiver);

    Postman* postman() const { return m_postman.get(); }
    AbstractPlatformEventLoop* platformEventLoop() const { return m_platformEventLoop.get(); }

private:
    struct QueuedEvent
    {
        // Increases with every post: a call delivers only events numbered below its start mark.
        std::uint64_t sequence;
        std::unique_ptr<PostedEvent> posted;
    };

    std::mutex m_mutex;
    std::deque<QueuedEvent> m_postedEvents;
    std::uint64_t m_nextSequence = 0;
    std::atomic<bool> m_quitRequested = false;
    std::unique_ptr<AbstractPlatformEventLoop> m_platformEventLoop;
    std::unique_ptr<Postman> m_postman;
};

} // namespace OxFoundation
