#pragma once

#include <cstdint>
#include <memory>

namespace OxFoundation {

class AbstractPlatformTimer;
class ConnectionEvaluator;
class Postman;
class SocketNotifier;
class Timer;

// The operating-system side of one event loop: waits for and dispatches platform events and can
// be woken from any thread.
class AbstractPlatformEventLoop
{
public:
    AbstractPlatformEventLoop();
    AbstractPlatformEventLoop(const AbstractPlatformEventLoop&) = delete;
    AbstractPlatformEventLoop& operator=(const AbstractPlatformEventLoop&) = delete;
    // Connections that still refer to the evaluator keep it alive; queuing into it then wakes nothing.
    virtual ~AbstractPlatformEventLoop();

    // Makes a waiting waitForEvents return; callable from any thread.
    virtual void wakeUp() = 0;
    virtual bool registerNotifier(SocketNotifier* notifier) = 0;
    virtual bool unregisterNotifier(SocketNotifier* notifier) = 0;
    virtual std::unique_ptr<AbstractPlatformTimer> createPlatformTimer(Timer* timer) = 0;
    // Waits at most `timeout` milliseconds (-1: no limit) and dispatches at most one platform event.
    virtual void waitForEvents(std::int32_t timeout) = 0;

    // waitForEvents, then the deferred slot invocations queued so far.
    void waitAndEvaluate(std::int32_t timeout);

    Postman* postman() const { return m_postman; }
    // Set by the owning EventLoop.
    void setPostman(Postman* postman) { m_postman = postman; }
    const std::shared_ptr<ConnectionEvaluator>& connectionEvaluator() const { return m_connectionEvaluator; }

private:
    Postman* m_postman = nullptr;
    std::shared_ptr<ConnectionEvaluator> m_connectionEvaluator;
};

} // namespace OxFoundation
