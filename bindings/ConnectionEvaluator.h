#pragma once

#include <bindings/ConnectionHandle.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace OxBindings {

// Collects the invocations of deferred connections and runs them when asked, typically once per
// turn of an event loop. Queuing may happen from any thread; evaluation runs on the loop's thread.
class ConnectionEvaluator
{
public:
    ConnectionEvaluator() = default;
    ConnectionEvaluator(const ConnectionEvaluator&) = delete;
    ConnectionEvaluator& operator=(const ConnectionEvaluator&) = delete;
    // Queued invocations are destroyed without running.
    virtual ~ConnectionEvaluator() = default;

    // Runs the invocations queued before the call, in queue order. Invocations queued while it runs
    // wait for the next call: running them now could starve the caller's loop, and appending to the
    // batch being run would invalidate it. A call from inside a running invocation does nothing. If
    // an invocation throws, the rest of its batch is dropped and the exception reaches the caller.
    void evaluateDeferredConnections()
    {
        std::lock_guard lock(mutex);
        if (isEvaluating)
            return;
        isEvaluating = true;
        running = std::exchange(queue, {});
        struct EndOfEvaluation
        {
            ConnectionEvaluator& evaluator;
            ~EndOfEvaluation()
            {
                evaluator.running.clear();
                evaluator.runningPosition = 0;
                evaluator.isEvaluating = false;
            }
        } endOfEvaluation{*this};
        for (runningPosition = 0; runningPosition < running.size(); ++runningPosition)
            running[runningPosition].invocation();
    }

    // Removes the queued invocations of one connection, also those of a running evaluation that have
    // not run yet: a disconnected slot must not run afterwards.
    void dequeueConnection(const ConnectionHandle& handle)
    {
        std::lock_guard lock(mutex);
        const auto matches = [&handle](const Invocation& invocation) { return invocation.handle == handle; };
        std::erase_if(queue, matches);
        if (isEvaluating && runningPosition + 1 < running.size())
            running.erase(std::remove_if(running.begin() + runningPosition + 1, running.end(), matches),
                          running.end());
    }

    // Used by the slots of deferred connections.
    void enqueue(const ConnectionHandle& handle, std::function<void()> invocation)
    {
        {
            std::lock_guard lock(mutex);
            queue.push_back({handle, std::move(invocation)});
        }
        invocationQueued();
    }

protected:
    // Run after an invocation has been queued, outside the lock; an event loop wakes itself here.
    virtual void invocationQueued() {}

private:
    struct Invocation
    {
        ConnectionHandle handle;
        std::function<void()> invocation;
    };

    std::vector<Invocation> queue;
    std::recursive_mutex mutex;
    bool isEvaluating = false;
    // The batch of the running evaluation, taken out of the queue when the evaluation started.
    std::vector<Invocation> running;
    size_t runningPosition = 0;
};

} // namespace OxBindings
