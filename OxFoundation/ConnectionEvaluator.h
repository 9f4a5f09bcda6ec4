#pragma once

#include <bindings/ConnectionEvaluator.h>

#include <mutex>

namespace OxFoundation {

class AbstractPlatformEventLoop;

// The evaluator of one event loop: queuing a deferred invocation, from any thread, wakes the loop.
class ConnectionEvaluator : public OxBindings::ConnectionEvaluator
{
public:
    explicit ConnectionEvaluator(AbstractPlatformEventLoop* loop);

    // Called by the loop's destructor; queuing wakes nothing afterwards.
    void clearPlatformEventLoop();

protected:
    void invocationQueued() override;

private:
    // Keeps the loop from going away while another thread wakes it.
    std::mutex m_loopMutex;
    AbstractPlatformEventLoop* m_platformEventLoop;
};

} // namespace OxFoundation
