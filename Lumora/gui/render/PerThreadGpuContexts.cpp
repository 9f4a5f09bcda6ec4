#include <Lumora/gui/render/PerThreadGpuContexts.h>

#include <Lumora/gui/TaskExecutor.h>
#include <Lumora/gui/render/StagingContext.h>

#include <OxGpuUtils/ResourceDeleter.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace Lumora {

namespace {

// The calling thread's own objects. The staging context is declared last so that at thread
// exit it goes first and can still hand its buffers to the deleter.
struct ThreadContexts
{
    std::unique_ptr<OxGpuUtils::ResourceDeleter> deleter;
    std::unique_ptr<StagingContext> stagingContext;
};

thread_local ThreadContexts t_contexts;

} // namespace

PerThreadGpuContexts::PerThreadGpuContexts(OxGpu::Device* device, TaskExecutor* executor)
    : m_device(device), m_executor(executor)
{
}

PerThreadGpuContexts::~PerThreadGpuContexts() = default;

unsigned PerThreadGpuContexts::workerIndex() const
{
    const int id = m_executor ? m_executor->thisWorkerId() : -1;
    return id < 0 ? 0u : unsigned(id);
}

void PerThreadGpuContexts::registerCurrentThread()
{
    const unsigned index = workerIndex();
    {
        std::unique_lock lock(m_lock);
        // One slot per worker of the executor; the GUI thread, no worker, shares slot 0.
        const size_t slots = std::max<size_t>(1, index + 1);
        m_deleters.resize(slots, nullptr);
        m_stagingContexts.resize(slots, nullptr);
    }
    // The old staging context goes first, while the deleter it hands its buffers to still exists.
    if (t_contexts.stagingContext) {
        StagingContext* old = t_contexts.stagingContext.get();
        {
            std::unique_lock lock(m_lock);
            std::replace(m_stagingContexts.begin(), m_stagingContexts.end(), old,
                         static_cast<StagingContext*>(nullptr));
        }
        old->flush();
        t_contexts.stagingContext.reset();
    }
    OxGpuUtils::ResourceDeleter* oldDeleter = t_contexts.deleter.get();
    t_contexts.deleter = std::make_unique<OxGpuUtils::ResourceDeleter>(m_device, framesInFlight);
    {
        std::unique_lock lock(m_lock);
        if (oldDeleter)
            std::replace(m_deleters.begin(), m_deleters.end(), oldDeleter,
                         static_cast<OxGpuUtils::ResourceDeleter*>(nullptr));
        m_deleters[index] = t_contexts.deleter.get();
    }
    t_contexts.stagingContext = std::make_unique<StagingContext>(m_device, t_contexts.deleter.get());
    {
        std::unique_lock lock(m_lock);
        m_stagingContexts[index] = t_contexts.stagingContext.get();
    }
}

void PerThreadGpuContexts::setFrameIndex(unsigned frameIndex)
{
    std::shared_lock lock(m_lock);
    for (StagingContext* context : m_stagingContexts) {
        if (context)
            context->setFrameIndex(frameIndex);
    }
    for (OxGpuUtils::ResourceDeleter* deleter : m_deleters) {
        if (deleter)
            deleter->frameCompleted(frameIndex);
    }
}

void PerThreadGpuContexts::endFrame()
{
    std::unique_lock lock(m_lock);
    for (OxGpuUtils::ResourceDeleter* deleter : m_deleters) {
        if (deleter)
            deleter->advanceFrame();
    }
    // After the advance, so that retired staging buffers wait for both frame slots.
    for (StagingContext* context : m_stagingContexts) {
        if (context)
            context->compact();
    }
}

void PerThreadGpuContexts::destroyAll()
{
    bool callerRegistered = false;
    {
        std::unique_lock lock(m_lock);
        for (StagingContext* context : m_stagingContexts) {
            if (context)
                context->flush();
        }
        m_stagingContexts.clear();
        for (OxGpuUtils::ResourceDeleter* deleter : m_deleters) {
            if (!deleter)
                continue;
            deleter->deleteAll();
            callerRegistered = callerRegistered || deleter == t_contexts.deleter.get();
        }
        m_deleters.clear();
    }
    // The calling thread's objects would otherwise outlive the device they were made for.
    if (callerRegistered) {
        t_contexts.stagingContext.reset();
        t_contexts.deleter.reset();
    }
}

OxGpuUtils::ResourceDeleter* PerThreadGpuContexts::currentResourceDeleter() const
{
    return t_contexts.deleter.get();
}

StagingContext* PerThreadGpuContexts::currentStagingContext() const
{
    return t_contexts.stagingContext.get();
}

std::vector<OxGpuUtils::ResourceDeleter*> PerThreadGpuContexts::deleters() const
{
    std::shared_lock lock(m_lock);
    return m_deleters;
}

std::vector<StagingContext*> PerThreadGpuContexts::stagingContexts() const
{
    std::shared_lock lock(m_lock);
    return m_stagingContexts;
}

} // namespace Lumora
