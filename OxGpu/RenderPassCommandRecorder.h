#pragma once

#include <OxGpu/DrawCommands.h>
#include <OxGpu/Enums.h>
#include <OxGpu/Handle.h>
#include <OxGpu/PipelineLayoutOptions.h>
#include <OxGpu/RenderPassCommandRecorderOptions.h>

#include <cstdint>
#include <vector>

namespace OxGpu {

class VulkanResourceManager;
struct VulkanRenderPassCommandRecorder;

// Records the commands of one render pass. The first pipeline bound in the pass also sets the
// viewport and scissor to the render area. Destroying the recorder does not end the pass.
class RenderPassCommandRecorder
{
public:
    RenderPassCommandRecorder() = default;
    RenderPassCommandRecorder(VulkanResourceManager* manager, Handle<Device_t> device,
                              Handle<RenderPassCommandRecorder_t> recorder);
    ~RenderPassCommandRecorder();
    RenderPassCommandRecorder(RenderPassCommandRecorder&& other) noexcept;
    RenderPassCommandRecorder& operator=(RenderPassCommandRecorder&& other) noexcept;
    RenderPassCommandRecorder(const RenderPassCommandRecorder&) = delete;
    RenderPassCommandRecorder& operator=(const RenderPassCommandRecorder&) = delete;

    Handle<RenderPassCommandRecorder_t> handle() const { return m_recorder; }
    bool isValid() const { return m_recorder.isValid(); }

    void setPipeline(Handle<GraphicsPipeline_t> pipeline);
    // A null layout means the bound pipeline's.
    void setBindGroup(uint32_t group, Handle<BindGroup_t> bindGroup, Handle<PipelineLayout_t> layout = {},
                      const std::vector<uint32_t>& dynamicOffsets = {});
    void pushConstant(const PushConstantRange& range, const void* data, Handle<PipelineLayout_t> layout = {});
    void setVertexBuffer(uint32_t index, Handle<Buffer_t> buffer, uint64_t offset = 0);
    void setIndexBuffer(Handle<Buffer_t> buffer, uint64_t offset = 0,
                        IndexType indexType = IndexType::Uint32);
    void setViewport(const Viewport& viewport);
    void setScissor(const Rect2D& scissor);
    // Clears a rectangle of the first layer of colour attachment `attachment` inside the pass.
    void clearColorRect(uint32_t attachment, const ColorClearValue& value, const Rect2D& rect);
    void draw(const DrawCommand& command);
    void drawIndexed(const DrawIndexedCommand& command);
    // Ends the pass; the recorder is null afterwards.
    void end();

private:
    VulkanRenderPassCommandRecorder* record() const;
    void release();

    VulkanResourceManager* m_api{nullptr};
    Handle<Device_t> m_device;
    Handle<RenderPassCommandRecorder_t> m_recorder;
};

} // namespace OxGpu
