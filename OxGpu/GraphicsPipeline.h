/*
 * Declares the move-only owner of a graphics pipeline handle. A default-constructed or moved-from
 * object is null, which isValid() reports.
 */
#pragma once

#include <OxGpu/GraphicsPipelineOptions.h>
#include <OxGpu/Handle.h>

namespace OxGpu {

class VulkanResourceManager;

// Destroying a pipeline also destroys the render pass it made for itself, if any.
class GraphicsPipeline
{
public:
    GraphicsPipeline() = default;
    GraphicsPipeline(VulkanResourceManager* manager, Handle<Device_t> device,
                     const GraphicsPipelineOptions& options);
    ~GraphicsPipeline();
    GraphicsPipeline(GraphicsPipeline&& other) noexcept;
    GraphicsPipeline& operator=(GraphicsPipeline&& other) noexcept;
    GraphicsPipeline(const GraphicsPipeline&) = delete;
    GraphicsPipeline& operator=(const GraphicsPipeline&) = delete;

    Handle<GraphicsPipeline_t> handle() const { return m_graphicsPipeline; }
    bool isValid() const { return m_graphicsPipeline.isValid(); }
    // Yields a plain copy of the handle, which stops resolving once the owning object has deleted
    // the pipeline.
    operator Handle<GraphicsPipeline_t>() const { return m_graphicsPipeline; }

private:
    void release();

    // Set together with the handle and nulled with it on a move, so a valid handle comes with a
    // manager to delete it.
    VulkanResourceManager* m_api{nullptr};
    Handle<Device_t> m_device;
    Handle<GraphicsPipeline_t> m_graphicsPipeline;
};

} // namespace OxGpu
