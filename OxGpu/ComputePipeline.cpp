/*
 * Adopts an existing compute pipeline handle and deletes it through the manager when the object is
 * destroyed or assigned over. Moves exchange the members for null values, so one handle is not
 * deleted twice.
 */
#include <OxGpu/ComputePipeline.h>

#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <utility>

namespace OxGpu {

ComputePipeline::ComputePipeline(VulkanResourceManager* manager, Handle<Device_t> device,
                                 Handle<ComputePipeline_t> handle)
    : m_api(manager), m_device(device), m_handle(handle)
{
}

ComputePipeline::~ComputePipeline()
{
    release();
}

ComputePipeline::ComputePipeline(ComputePipeline&& other) noexcept
    : m_api(std::exchange(other.m_api, nullptr)), m_device(std::exchange(other.m_device, {})),
      m_handle(std::exchange(other.m_handle, {}))
{
}

ComputePipeline& ComputePipeline::operator=(ComputePipeline&& other) noexcept
{
    if (this != &other) {
        // Must precede the exchanges: release needs the old m_api and m_handle to delete the old
        // pipeline.
        release();
        m_api = std::exchange(other.m_api, nullptr);
        m_device = std::exchange(other.m_device, {});
        m_handle = std::exchange(other.m_handle, {});
    }
    return *this;
}

void ComputePipeline::release()
{
    if (m_handle.isValid())
        m_api->deleteComputePipeline(m_handle);
    m_handle = {};
}

} // namespace OxGpu
