/*
 * Passes the commands of a render pass on to the record the manager keeps for this recorder. Each
 * command looks the record up again through record() and has no effect when that gives null, so
 * callers get no result to check. State such as the pipeline, bind groups and buffers has to be
 * set before the draws that use it. end() closes the pass and gives the record up, after which the
 * object ignores commands until a new recorder is moved into it.
 */
#include <OxGpu/RenderPassCommandRecorder.h>

#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <utility>

namespace OxGpu {

RenderPassCommandRecorder::RenderPassCommandRecorder(VulkanResourceManager* manager, Handle<Device_t> device,
                                                     Handle<RenderPassCommandRecorder_t> recorder)
    : m_api(manager), m_device(device), m_recorder(recorder)
{
}

RenderPassCommandRecorder::~RenderPassCommandRecorder()
{
    release();
}

RenderPassCommandRecorder::RenderPassCommandRecorder(RenderPassCommandRecorder&& other) noexcept
    : m_api(std::exchange(other.m_api, nullptr)), m_device(std::exchange(other.m_device, {})),
      m_recorder(std::exchange(other.m_recorder, {}))
{
}

RenderPassCommandRecorder& RenderPassCommandRecorder::operator=(RenderPassCommandRecorder&& other) noexcept
{
    if (this != &other) {
        // Deletes the current record without ending its pass, so an open pass must be ended with
        // end() before a new recorder is assigned over it.
        release();
        m_api = std::exchange(other.m_api, nullptr);
        m_device = std::exchange(other.m_device, {});
        m_recorder = std::exchange(other.m_recorder, {});
    }
    return *this;
}

void RenderPassCommandRecorder::release()
{
    if (m_recorder.isValid())
        m_api->deleteRenderPassCommandRecorder(m_recorder);
    m_recorder = {};
}

// Null for a recorder whose render pass could not begin (already logged) and for one whose
// device is gone: it records nothing.
VulkanRenderPassCommandRecorder* RenderPassCommandRecorder::record() const
{
    // The handle is tested first because a default-constructed or moved-from recorder has a null
    // manager, which the device check would dereference.
    if (!m_recorder.isValid() || !m_api->liveDevice(m_device, "OxGpu::RenderPassCommandRecorder"))
        return nullptr;
    return m_api->getRenderPassCommandRecorder(m_recorder);
}

// Call this before setting a viewport or scissor of your own, because the first pipeline bound in
// the pass replaces both.
void RenderPassCommandRecorder::setPipeline(Handle<GraphicsPipeline_t> pipeline)
{
    if (VulkanRenderPassCommandRecorder* recorder = record())
        recorder->setPipeline(pipeline);
}

// Vulkan expects one byte offset in `dynamicOffsets` for each dynamic buffer binding of the group.
// Without a `layout` the bound pipeline supplies it, so a pipeline must be bound first.
void RenderPassCommandRecorder::setBindGroup(uint32_t group, Handle<BindGroup_t> bindGroup,
                                             Handle<PipelineLayout_t> layout,
                                             const std::vector<uint32_t>& dynamicOffsets)
{
    if (VulkanRenderPassCommandRecorder* recorder = record())
        recorder->setBindGroup(group, bindGroup, layout, dynamicOffsets);
}

// Vulkan reads the range's size in bytes from the data and stores it at the range's offset: with
// offset 64 and size 16, bytes 64 to 79 of the push constants change. The caller must provide at
// least that much data.
void RenderPassCommandRecorder::pushConstant(const PushConstantRange& range, const void* data,
                                             Handle<PipelineLayout_t> layout)
{
    if (VulkanRenderPassCommandRecorder* recorder = record())
        recorder->pushConstant(range, data, layout);
}

void RenderPassCommandRecorder::setVertexBuffer(uint32_t index, Handle<Buffer_t> buffer, uint64_t offset)
{
    if (VulkanRenderPassCommandRecorder* recorder = record())
        recorder->setVertexBuffer(index, buffer, offset);
}

// The type must match the buffer's contents: six indices take 24 bytes as the default Uint32, but
// 12 bytes if they are 16-bit.
void RenderPassCommandRecorder::setIndexBuffer(Handle<Buffer_t> buffer, uint64_t offset, IndexType indexType)
{
    if (VulkanRenderPassCommandRecorder* recorder = record())
        recorder->setIndexBuffer(buffer, offset, indexType);
}

void RenderPassCommandRecorder::setViewport(const Viewport& viewport)
{
    if (VulkanRenderPassCommandRecorder* recorder = record())
        recorder->setViewport(viewport);
}

void RenderPassCommandRecorder::setScissor(const Rect2D& scissor)
{
    if (VulkanRenderPassCommandRecorder* recorder = record())
        recorder->setScissor(scissor);
}

// Takes its place among the draws: what was drawn in the rectangle before is overwritten, and
// later draws land on top.
void RenderPassCommandRecorder::clearColorRect(uint32_t attachment, const ColorClearValue& value,
                                               const Rect2D& rect)
{
    if (VulkanRenderPassCommandRecorder* recorder = record())
        recorder->clearColorRect(attachment, value, rect);
}

void RenderPassCommandRecorder::draw(const DrawCommand& command)
{
    if (VulkanRenderPassCommandRecorder* recorder = record())
        recorder->draw(command);
}

// Takes its indices from the buffer last given to setIndexBuffer, so that call has to come first.
void RenderPassCommandRecorder::drawIndexed(const DrawIndexedCommand& command)
{
    if (VulkanRenderPassCommandRecorder* recorder = record())
        recorder->drawIndexed(command);
}

void RenderPassCommandRecorder::end()
{
    // Must come before release(), which clears the handle that record() needs. If the device is
    // gone the pass is not ended, but the record is still deleted.
    if (VulkanRenderPassCommandRecorder* recorder = record())
        recorder->end();
    // Commands after the end would land outside the pass, and a second end would end nothing.
    release();
}

} // namespace OxGpu
