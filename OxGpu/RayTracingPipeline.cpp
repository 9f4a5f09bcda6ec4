/*
 * Holds a ray-tracing pipeline and deletes it through the manager. The constructor only stores its
 * arguments, so it takes over an existing handle instead of creating a pipeline. A move empties
 * the source, which leaves one object to do the delete.
 */
#include <OxGpu/RayTracingPipeline.h>

#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <utility>

namespace OxGpu {

RayTracingPipeline::RayTracingPipeline(VulkanResourceManager* manager, Handle<Device_t> device,
                                       Handle<RayTracingPipeline_t> handle)
    : m_api(manager), m_device(device), m_handle(handle)
{
}

RayTracingPipeline::~RayTracingPipeline()
{
    release();
}

RayTracingPipeline::RayTracingPipeline(RayTracingPipeline&& other) noexcept
    : m_api(std::exchange(other.m_api, nullptr)), m_device(std::exchange(other.m_device, {})),
      m_handle(std::exchange(other.m_handle, {}))
{
}

RayTracingPipeline& RayTracingPipeline::operator=(RayTracingPipeline&& other) noexcept
{
    if (this != &other) {
        // The pipeline held so far must go before its handle is overwritten, or this object could
        // no longer delete it.
        release();
        m_api = std::exchange(other.m_api, nullptr);
        m_device = std::exchange(other.m_device, {});
        m_handle = std::exchange(other.m_handle, {});
    }
    return *this;
}

void RayTracingPipeline::release()
{
    if (m_handle.isValid())
        m_api->deleteRayTracingPipeline(m_handle);
    // Cleared so that a repeated release() finds nothing to delete.
    m_handle = {};
}

} // namespace OxGpu
