/*
 * Keeps a locked queue of posted events and hands them one at a time to the postman on the thread
 * that runs processEvents. Posting numbers the event and wakes the platform loop; processing
 * delivers up to the number current at its start, then lets the platform loop wait and run
 * deferred slots. The mutex is released before receivers or event destructors run, because they
 * may come back to post or remove.
 */
#include <OxFoundation/EventLoop.h>

#include <OxFoundation/AbstractPlatformEventLoop.h>
#include <OxFoundation/AbstractPlatformIntegration.h>
#include <OxFoundation/CoreApplication.h>
#include <OxFoundation/PostedEvent.h>
#include <OxFoundation/Postman.h>
#include <OxUtils/Logging.h>

#include <algorithm>

namespace OxFoundation {

namespace {

// Each thread has its own; the loop constructed last on a thread takes the place of an earlier
// one.
thread_local EventLoop* currentLoop = nullptr;

} // namespace

EventLoop::EventLoop(std::unique_ptr<AbstractPlatformEventLoop> platformEventLoop)
    : m_platformEventLoop(std::move(platformEventLoop)), m_postman(std::make_unique<Postman>())
{
    if (!m_platformEventLoop) {
        if (CoreApplication* application = CoreApplication::instance())
            m_platformEventLoop = application->platformIntegration()->createPlatformEventLoop();
    }
    if (m_platformEventLoop)
        m_platformEventLoop->setPostman(m_postman.get());
    currentLoop = this;
}

EventLoop::~EventLoop()
{
    // Goes before the postman, to which it holds a raw pointer.
    m_platformEventLoop.reset();
    if (currentLoop == this)
        currentLoop = nullptr;
    m_postman.reset();
    // Take the queue out under the lock; the events' destructors may run receivers' code.
    std::deque<QueuedEvent> remaining;
    {
        std::lock_guard lock(m_mutex);
        remaining.swap(m_postedEvents);
    }
}

EventLoop* EventLoop::instance()
{
    return currentLoop;
}

void EventLoop::postEvent(EventReceiver* receiver, std::unique_ptr<Event> event)
{
    // Delivery would call the receiver; refuse here, where the caller is still on the stack.
    if (!receiver) {
        OX_ERROR(spdlog::default_logger(), "OxFoundation::EventLoop::postEvent",
                 "Cannot post an event to a null receiver; the event is dropped");
        return;
    }
    auto posted = std::make_unique<PostedEvent>(receiver, std::move(event));
    {
        std::lock_guard lock(m_mutex);
        // Numbering and appending share one lock, so the queue stays in sequence order and
        // processEvents need only look at the front.
        m_postedEvents.push_back({m_nextSequence++, std::move(posted)});
    }
    // Woken after queuing; the other way round, the loop could wake, find nothing and wait again.
    if (m_platformEventLoop)
        m_platformEventLoop->wakeUp();
}

void EventLoop::processEvents(std::int32_t timeout)
{
    std::uint64_t endMark;
    {
        std::lock_guard lock(m_mutex);
        // With events 3 and 4 queued the mark is 5; an event posted during delivery gets number 5
        // and stays. Without the mark, a receiver that posts anew each time would keep the loop
        // below from ending.
        endMark = m_nextSequence;
    }
    for (;;) {
        std::unique_ptr<PostedEvent> posted;
        {
            std::lock_guard lock(m_mutex);
            if (m_postedEvents.empty() || m_postedEvents.front().sequence >= endMark)
                break;
            posted = std::move(m_postedEvents.front().posted);
            m_postedEvents.pop_front();
        }
        // The event has left the queue but is owned here, so it outlives the delivery even if the
        // receiver deletes itself and its destructor clears the queue.
        m_postman->deliverEvent(posted->receiver, posted->event.get());
    }
    if (m_platformEventLoop)
        m_platformEventLoop->waitAndEvaluate(timeout);
}

void EventLoop::quit()
{
    // Set before the wake-up, so whoever runs the loop can see it once the wait returns.
    m_quitRequested = true;
    if (m_platformEventLoop)
        m_platformEventLoop->wakeUp();
}

void EventLoop::removePostedEventsFor(EventReceiver* receiver)
{
    std::deque<QueuedEvent> removed;
    {
        std::lock_guard lock(m_mutex);
        // Every receiver's destructor comes here; most have nothing queued.
        const auto addressedTo = [receiver](const QueuedEvent& queued) {
            return queued.posted->receiver == receiver;
        };
        if (std::none_of(m_postedEvents.begin(), m_postedEvents.end(), addressedTo))
            return;
        std::deque<QueuedEvent> kept;
        for (auto& queued : m_postedEvents)
            (queued.posted->receiver == receiver ? removed : kept).push_back(std::move(queued));
        m_postedEvents.swap(kept);
    }
    // Destroyed outside the lock: an event's destructor may post or remove in turn.
}

} // namespace OxFoundation
