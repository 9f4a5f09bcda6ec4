/*
 * Owns one pipeline layout from creation to deletion. The constructor has the manager create it, a
 * move hands it over and leaves the source null, and release() deletes it.
 * Device::createPipelineLayout is defined here too and supplies the device's own manager and
 * handle.
 */
#include <OxGpu/PipelineLayout.h>

#include <OxGpu/Device.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <utility>

namespace OxGpu {

PipelineLayout::PipelineLayout(VulkanResourceManager* manager, Handle<Device_t> device,
                               const PipelineLayoutOptions& options)
    : m_api(manager), m_device(device), m_pipelineLayout(manager->createPipelineLayout(device, options))
{
}

PipelineLayout::~PipelineLayout()
{
    release();
}

PipelineLayout::PipelineLayout(PipelineLayout&& other) noexcept
    : m_api(std::exchange(other.m_api, nullptr)), m_device(std::exchange(other.m_device, {})),
      m_pipelineLayout(std::exchange(other.m_pipelineLayout, {}))
{
}

PipelineLayout& PipelineLayout::operator=(PipelineLayout&& other) noexcept
{
    // Without this test, moving an object onto itself would delete its layout.
    if (this != &other) {
        release();
        m_api = std::exchange(other.m_api, nullptr);
        m_device = std::exchange(other.m_device, {});
        m_pipelineLayout = std::exchange(other.m_pipelineLayout, {});
    }
    return *this;
}

void PipelineLayout::release()
{
    // A default-constructed or moved-from object has a null manager, and its invalid handle keeps
    // the call below from being reached.
    if (m_pipelineLayout.isValid())
        m_api->deletePipelineLayout(m_pipelineLayout);
    m_pipelineLayout = {};
}

PipelineLayout Device::createPipelineLayout(const PipelineLayoutOptions& options)
{
    return PipelineLayout(m_api, m_device, options);
}

} // namespace OxGpu
