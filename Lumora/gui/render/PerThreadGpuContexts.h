#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <vector>

namespace OxGpu {
class Device;
}
namespace OxGpuUtils {
class ResourceDeleter;
}

namespace Lumora {

class StagingContext;

// Gives each thread that records GPU work its own deferred deleter and staging context, and
// drives all of them once per frame. Every registered thread has a slot of its own, in order of
// registration. The registry owns the objects, so a thread that ends leaves them to be driven and
// destroyed with the rest; each thread finds its own through thread-local storage, without a lock.
// Two registries (two renderers) give one thread two separate sets.
class PerThreadGpuContexts
{
public:
    static constexpr unsigned framesInFlight = 2;

    explicit PerThreadGpuContexts(OxGpu::Device* device);
    ~PerThreadGpuContexts();
    PerThreadGpuContexts(const PerThreadGpuContexts&) = delete;
    PerThreadGpuContexts& operator=(const PerThreadGpuContexts&) = delete;

    // Gives the calling thread a slot with a new deleter and staging context; a thread registered
    // already keeps its slot, whose old objects are flushed and destroyed.
    void registerCurrentThread();
    // Start of the work of frameIndex, after its fence was waited on.
    void setFrameIndex(unsigned frameIndex);
    // End of a frame, after its submission.
    void endFrame();
    // Destroys every staging buffer and deferred object of every registered thread, and the
    // threads' objects themselves: afterwards no thread has any until it registers again.
    void destroyAll();

    // The calling thread's objects in this registry; null when it never registered here (or
    // they were destroyed).
    OxGpuUtils::ResourceDeleter* currentResourceDeleter() const;
    StagingContext* currentStagingContext() const;

    // The slots' objects, in order of registration.
    std::vector<OxGpuUtils::ResourceDeleter*> deleters() const;
    std::vector<StagingContext*> stagingContexts() const;

    struct ThreadContexts;

private:
    ThreadContexts* callerContexts() const;

    OxGpu::Device* m_device;
    // Names this registry's current set of slots in the threads' storage; a new one after
    // destroyAll, so that no thread finds the destroyed objects.
    std::atomic<uint64_t> m_id;
    std::vector<std::unique_ptr<ThreadContexts>> m_threads;
    mutable std::shared_mutex m_lock;
};

} // namespace Lumora
