/*
 * Pairs a platform loop with the evaluator that queues deferred slot invocations for it, and cuts
 * the tie on destruction.
 */
#include <OxFoundation/AbstractPlatformEventLoop.h>

#include <OxFoundation/ConnectionEvaluator.h>

namespace OxFoundation {

AbstractPlatformEventLoop::AbstractPlatformEventLoop()
    : m_connectionEvaluator(std::make_shared<ConnectionEvaluator>(this))
{
}

AbstractPlatformEventLoop::~AbstractPlatformEventLoop()
{
    m_connectionEvaluator->clearPlatformEventLoop();
}

void AbstractPlatformEventLoop::waitAndEvaluate(std::int32_t timeout)
{
    // Waiting comes first, so invocations queued during the wait run in this same call.
    waitForEvents(timeout);
    if (m_connectionEvaluator)
        m_connectionEvaluator->evaluateDeferredConnections();
}

} // namespace OxFoundation
