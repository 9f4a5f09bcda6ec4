/*
 * Creates a graphics pipeline through the resource manager and deletes it when the owning object
 * goes away. Moves exchange the pointer and handles for null values, so the source's destructor
 * has nothing left to delete.
 */
#include <OxGpu/GraphicsPipeline.h>

#include <OxGpu/Device.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <utility>

namespace OxGpu {

GraphicsPipeline::GraphicsPipeline(VulkanResourceManager* manager, Handle<Device_t> device,
                                   const GraphicsPipelineOptions& options)
    : m_api(manager), m_device(device), m_graphicsPipeline(manager->createGraphicsPipeline(device, options))
{
}

GraphicsPipeline::~GraphicsPipeline()
{
    release();
}

GraphicsPipeline::GraphicsPipeline(GraphicsPipeline&& other) noexcept
    : m_api(std::exchange(other.m_api, nullptr)), m_device(std::exchange(other.m_device, {})),
      m_graphicsPipeline(std::exchange(other.m_graphicsPipeline, {}))
{
}

GraphicsPipeline& GraphicsPipeline::operator=(GraphicsPipeline&& other) noexcept
{
    if (this != &other) {
        // The pipeline already held must go before its handle is overwritten, or nothing here
        // could delete it later.
        release();
        m_api = std::exchange(other.m_api, nullptr);
        m_device = std::exchange(other.m_device, {});
        m_graphicsPipeline = std::exchange(other.m_graphicsPipeline, {});
    }
    return *this;
}

void GraphicsPipeline::release()
{
    if (m_graphicsPipeline.isValid())
        m_api->deleteGraphicsPipeline(m_graphicsPipeline);
    m_graphicsPipeline = {};
}

// The result keeps this device's m_api pointer for the later delete, so the manager must outlive
// the pipeline.
GraphicsPipeline Device::createGraphicsPipeline(const GraphicsPipelineOptions& options)
{
    return GraphicsPipeline(m_api, m_device, options);
}

} // namespace OxGpu
