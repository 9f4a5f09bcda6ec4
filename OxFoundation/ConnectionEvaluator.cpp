/*
 * Turns a queued invocation into a wake-up of its platform loop, until that loop detaches itself.
 */
#include <OxFoundation/ConnectionEvaluator.h>

#include <OxFoundation/AbstractPlatformEventLoop.h>

namespace OxFoundation {

ConnectionEvaluator::ConnectionEvaluator(AbstractPlatformEventLoop* loop) : m_platformEventLoop(loop) {}

void ConnectionEvaluator::clearPlatformEventLoop()
{
    std::lock_guard lock(m_loopMutex);
    m_platformEventLoop = nullptr;
}

void ConnectionEvaluator::invocationQueued()
{
    // Held through wakeUp, so clearPlatformEventLoop has to wait for a wake-up in progress.
    std::lock_guard lock(m_loopMutex);
    if (m_platformEventLoop)
        m_platformEventLoop->wakeUp();
}

} // namespace OxFoundation
