#include <OxGpuUtils/ResourceDeleter.h>

#include <OxGpu/Device.h>
#include <OxUtils/Logging.h>

#include <spdlog/spdlog.h>

#include <stdexcept>

namespace OxGpuUtils {

namespace {

// Destroys the objects in the order they were handed over.
template <typename T> void destroyInOrder(std::vector<T>& objects)
{
    for (T& object : objects)
        object = T{};
    objects.clear();
}

bool holdsObjects(const FrameResources& r)
{
    return !(r.shaderModules.empty() && r.shaderBindingTables.empty() && r.accelerationStructures.empty() &&
             r.pipelineLayouts.empty() && r.rayTracingPipelines.empty() && r.computePipelines.empty() &&
             r.graphicsPipelines.empty() && r.samplers.empty() && r.textureViews.empty() &&
             r.textures.empty() && r.bindGroupLayouts.empty() && r.bindGroups.empty() && r.buffers.empty());
}

} // namespace

ResourceDeleter::ResourceDeleter(OxGpu::Device* device, uint64_t framesInFlight)
    : m_device(device), m_framesInFlight(framesInFlight)
{
    if (framesInFlight == 0 || framesInFlight > 64)
        throw std::invalid_argument(
            "OxGpuUtils::ResourceDeleter::ResourceDeleter: frames in flight must be 1 to 64");
}

ResourceDeleter::~ResourceDeleter()
{
    deleteAll();
}

FrameResources& ResourceDeleter::resourcesForCurrentFrame()
{
    const uint64_t frameIndex = m_currentFrameIndex.load();
    if (m_frames.empty() || m_frames.back().frameIndex != frameIndex) {
        FrameResources& resources = m_frames.emplace_back();
        resources.frameIndex = frameIndex;
        resources.referencedBy =
            m_framesInFlight == 64 ? ~uint64_t(0) : (uint64_t(1) << m_framesInFlight) - 1;
    }
    return m_frames.back();
}

void ResourceDeleter::frameCompleted(uint64_t frameSlot)
{
    if (frameSlot >= m_framesInFlight)
        throw std::out_of_range("OxGpuUtils::ResourceDeleter::frameCompleted: frame slot out of range");
    const uint64_t frameIndex = m_currentFrameIndex.load();
    for (auto it = m_frames.begin(); it != m_frames.end();) {
        if (it->frameIndex != frameIndex)
            it->referencedBy &= ~(uint64_t(1) << frameSlot);
        if (it->referencedBy == 0) {
            destroyResources(*it);
            it = m_frames.erase(it);
        } else {
            ++it;
        }
    }
}

void ResourceDeleter::advanceFrame()
{
    m_currentFrameIndex.fetch_add(1);
}

void ResourceDeleter::deleteAll()
{
    // Nothing may be destroyed while the GPU may still use it; with nothing held the device is
    // not touched (it may be gone by the time the deleter is destroyed).
    bool anything = false;
    for (const FrameResources& resources : m_frames)
        anything = anything || holdsObjects(resources);
    if (anything && m_device)
        m_device->waitUntilIdle();

    m_deletingAll = true;
    for (FrameResources& resources : m_frames)
        destroyResources(resources);
    m_deletingAll = false;
}

void ResourceDeleter::destroyResources(FrameResources& resources)
{
    if (!m_deletingAll && resources.referencedBy != 0)
        OX_WARN(spdlog::default_logger(), "OxGpuUtils::ResourceDeleter::destroyResources",
                "Deleting resources scheduled in frame {} which are still potentially referenced",
                resources.frameIndex);
    destroyInOrder(resources.buffers);
    destroyInOrder(resources.bindGroups);
    destroyInOrder(resources.bindGroupLayouts);
    destroyInOrder(resources.textures);
    destroyInOrder(resources.textureViews);
    destroyInOrder(resources.samplers);
    destroyInOrder(resources.graphicsPipelines);
    destroyInOrder(resources.computePipelines);
    destroyInOrder(resources.rayTracingPipelines);
    destroyInOrder(resources.pipelineLayouts);
    destroyInOrder(resources.accelerationStructures);
    destroyInOrder(resources.shaderBindingTables);
    destroyInOrder(resources.shaderModules);
}

} // namespace OxGpuUtils
