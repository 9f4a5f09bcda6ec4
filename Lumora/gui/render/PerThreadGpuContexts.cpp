#include <Lumora/gui/render/PerThreadGpuContexts.h>

#include <Lumora/gui/render/StagingContext.h>

#include <OxGpuUtils/ResourceDeleter.h>

#include <mutex>

namespace Lumora {

// The staging context is declared last so that it goes first and can still hand its buffers to
// the deleter.
struct PerThreadGpuContexts::ThreadContexts
{
    std::unique_ptr<OxGpuUtils::ResourceDeleter> deleter;
    std::unique_ptr<StagingContext> stagingContext;
};

namespace {

struct Registration
{
    uint64_t registry{0};
    PerThreadGpuContexts::ThreadContexts* contexts{nullptr};
};

// The calling thread's slots, by registry id. Ids are never reused, so an entry of a destroyed
// registry (or of one that destroyed its slots) matches nothing.
thread_local std::vector<Registration> t_registrations;

std::atomic<uint64_t> g_nextRegistryId{1};

void forgetRegistry(uint64_t id)
{
    std::erase_if(t_registrations, [id](const Registration& entry) { return entry.registry == id; });
}

} // namespace

PerThreadGpuContexts::PerThreadGpuContexts(OxGpu::Device* device)
    : m_device(device), m_id(g_nextRegistryId.fetch_add(1))
{
}

PerThreadGpuContexts::~PerThreadGpuContexts()
{
    forgetRegistry(m_id.load());
}

PerThreadGpuContexts::ThreadContexts* PerThreadGpuContexts::callerContexts() const
{
    const uint64_t id = m_id.load();
    for (const Registration& entry : t_registrations) {
        if (entry.registry == id)
            return entry.contexts;
    }
    return nullptr;
}

void PerThreadGpuContexts::registerCurrentThread()
{
    std::unique_lock lock(m_lock);
    ThreadContexts* own = callerContexts();
    if (own) {
        // The old staging context goes first, while the deleter it hands its buffers to exists.
        own->stagingContext->flush();
        own->stagingContext.reset();
    } else {
        own = m_threads.emplace_back(std::make_unique<ThreadContexts>()).get();
        t_registrations.push_back({m_id.load(), own});
    }
    own->deleter = std::make_unique<OxGpuUtils::ResourceDeleter>(m_device, framesInFlight);
    own->stagingContext = std::make_unique<StagingContext>(m_device, own->deleter.get());
}

void PerThreadGpuContexts::setFrameIndex(unsigned frameIndex)
{
    std::shared_lock lock(m_lock);
    for (const std::unique_ptr<ThreadContexts>& thread : m_threads)
        thread->stagingContext->setFrameIndex(frameIndex);
    for (const std::unique_ptr<ThreadContexts>& thread : m_threads)
        thread->deleter->frameCompleted(frameIndex);
}

void PerThreadGpuContexts::endFrame()
{
    std::unique_lock lock(m_lock);
    for (const std::unique_ptr<ThreadContexts>& thread : m_threads)
        thread->deleter->advanceFrame();
    // After the advance, so that retired staging buffers wait for both frame slots.
    for (const std::unique_ptr<ThreadContexts>& thread : m_threads)
        thread->stagingContext->compact();
}

void PerThreadGpuContexts::destroyAll()
{
    std::unique_lock lock(m_lock);
    for (const std::unique_ptr<ThreadContexts>& thread : m_threads)
        thread->stagingContext->flush();
    for (const std::unique_ptr<ThreadContexts>& thread : m_threads)
        thread->deleter->deleteAll();
    forgetRegistry(m_id.load());
    m_id = g_nextRegistryId.fetch_add(1);
    m_threads.clear();
}

OxGpuUtils::ResourceDeleter* PerThreadGpuContexts::currentResourceDeleter() const
{
    const ThreadContexts* own = callerContexts();
    return own ? own->deleter.get() : nullptr;
}

StagingContext* PerThreadGpuContexts::currentStagingContext() const
{
    const ThreadContexts* own = callerContexts();
    return own ? own->stagingContext.get() : nullptr;
}

std::vector<OxGpuUtils::ResourceDeleter*> PerThreadGpuContexts::deleters() const
{
    std::shared_lock lock(m_lock);
    std::vector<OxGpuUtils::ResourceDeleter*> result;
    for (const std::unique_ptr<ThreadContexts>& thread : m_threads)
        result.push_back(thread->deleter.get());
    return result;
}

std::vector<StagingContext*> PerThreadGpuContexts::stagingContexts() const
{
    std::shared_lock lock(m_lock);
    std::vector<StagingContext*> result;
    for (const std::unique_ptr<ThreadContexts>& thread : m_threads)
        result.push_back(thread->stagingContext.get());
    return result;
}

} // namespace Lumora
