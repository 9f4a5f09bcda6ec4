#pragma once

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
class TaskExecutor;

// Gives each thread that records GPU work its own deferred deleter and staging context, kept in
// the thread's thread-local storage so that the thread reaches them without a lock, and drives
// all registered ones once per frame. The registry only points to them.
class PerThreadGpuContexts
{
public:
    static constexpr unsigned framesInFlight = 2;

    PerThreadGpuContexts(OxGpu::Device* device, TaskExecutor* executor);
    ~PerThreadGpuContexts();
    PerThreadGpuContexts(const PerThreadGpuContexts&) = delete;
    PerThreadGpuContexts& operator=(const PerThreadGpuContexts&) = delete;

    // Gives the calling thread a new deleter and staging context (replacing earlier ones, whose
    // objects are flushed and destroyed) and enters them in the thread's slot.
    void registerCurrentThread();
    // Start of the work of frameIndex, after its fence was waited on.
    void setFrameIndex(unsigned frameIndex);
    // End of a frame, after its submission.
    void endFrame();
    // Destroys every staging buffer and deferred object of every registered thread. The calling
    // thread's own contexts are dropped as well, so that nothing of it outlives the device.
    void destroyAll();

    // The calling thread's objects; null when it never registered (or they were dropped).
    // They read thread-local storage only and do not depend on the registry called on.
    OxGpuUtils::ResourceDeleter* currentResourceDeleter() const;
    StagingContext* currentStagingContext() const;

    // The tables, by worker index (a thread off the executor's workers uses index 0).
    std::vector<OxGpuUtils::ResourceDeleter*> deleters() const;
    std::vector<StagingContext*> stagingContexts() const;

private:
    unsigned workerIndex() const;

    OxGpu::Device* m_device;
    TaskExecutor* m_executor;
    std::vector<OxGpuUtils::ResourceDeleter*> m_deleters;
    std::vector<StagingContext*> m_stagingContexts;
    mutable std::shared_mutex m_lock;
};

} // namespace Lumora
