/*
 * Records the commands of one render pass into a Vulkan command buffer, resolving handles through
 * the resource manager just before use. Setting a pipeline stores its handle, and later calls lean
 * on it: draws check that it still resolves, and bind groups and push constants borrow its layout
 * when none is given. A pipeline therefore has to be set before draws, and before binds that bring
 * no layout. The pass stays open until end is called.
 */
#include <OxGpu/vulkan/VulkanRenderPassCommandRecorder.h>

#include <OxGpu/Logger.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <OxUtils/Logging.h>

namespace OxGpu {

// Null or stale handles are logged and their command left out: Vulkan must never see a null
// pipeline, buffer or descriptor set.

void VulkanRenderPassCommandRecorder::setPipeline(Handle<GraphicsPipeline_t> pipelineHandle)
{
    const VulkanGraphicsPipeline* record = vulkanResourceManager->getGraphicsPipeline(pipelineHandle);
    if (!record) {
        OX_ERROR(logger(), "OxGpu::VulkanRenderPassCommandRecorder::setPipeline",
                 "Invalid graphics pipeline");
        return;
    }
    // Stored after the check, so a rejected handle leaves the earlier pipeline in force for later
    // draws.
    pipeline = pipelineHandle;
    vkCmdBindPipeline(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, record->pipeline);
    // The first pipeline of a pass covers the render area; later ones keep what was set since.
    if (!viewportSet) {
        // A render area of 800 by 600 at (0, 0) gives an 800 by 600 viewport with depth 0 to 1 and
        // a scissor of the same size.
        setViewport({float(renderArea.x), float(renderArea.y), float(renderArea.width),
                     float(renderArea.height), 0.0f, 1.0f});
        setScissor(renderArea);
        // Set here and not in setViewport, so a viewport chosen before the first pipeline is
        // replaced by the render area.
        viewportSet = true;
    }
}

VkPipelineLayout VulkanRenderPassCommandRecorder::pipelineLayoutFor(Handle<PipelineLayout_t> layoutHandle)
{
    // An explicit handle that no longer resolves gives null, without falling back to the bound
    // pipeline's layout.
    if (layoutHandle.isValid()) {
        const VulkanPipelineLayout* layout = vulkanResourceManager->getPipelineLayout(layoutHandle);
        return layout ? layout->pipelineLayout : VK_NULL_HANDLE;
    }
    // The stored handle is looked up again, because the pipeline or its layout may have been
    // deleted since it was bound.
    if (const VulkanGraphicsPipeline* bound = vulkanResourceManager->getGraphicsPipeline(pipeline)) {
        if (const VulkanPipelineLayout* layout =
                vulkanResourceManager->getPipelineLayout(bound->pipelineLayoutHandle))
            return layout->pipelineLayout;
    }
    return VK_NULL_HANDLE;
}

// Binds one descriptor set at index group. Vulkan expects one dynamic offset for each dynamic
// descriptor in the set, in binding order.
void VulkanRenderPassCommandRecorder::setBindGroup(uint32_t group, Handle<BindGroup_t> bindGroupHandle,
                                                   Handle<PipelineLayout_t> layoutHandle,
                                                   const std::vector<uint32_t>& dynamicOffsets)
{
    const VulkanBindGroup* bindGroup = vulkanResourceManager->getBindGroup(bindGroupHandle);
    const VkPipelineLayout layout = pipelineLayoutFor(layoutHandle);
    // The descriptor set is null once the bind group's pool has been deleted, although the bind
    // group itself still resolves.
    if (!bindGroup || bindGroup->descriptorSet == VK_NULL_HANDLE || layout == VK_NULL_HANDLE) {
        OX_ERROR(logger(), "OxGpu::VulkanRenderPassCommandRecorder::setBindGroup",
                 "Invalid bind group or no pipeline layout to bind it with");
        return;
    }
    vkCmdBindDescriptorSets(commandBuffer, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, group, 1,
                            &bindGroup->descriptorSet, static_cast<uint32_t>(dynamicOffsets.size()),
                            dynamicOffsets.data());
}

// Vulkan reads range.size bytes starting at data itself; range.offset is the destination within
// the push constants, not an offset into data.
void VulkanRenderPassCommandRecorder::pushConstant(const PushConstantRange& range, const void* data,
                                                   Handle<PipelineLayout_t> layoutHandle)
{
    const VkPipelineLayout layout = pipelineLayoutFor(layoutHandle);
    if (layout == VK_NULL_HANDLE || !data) {
        OX_ERROR(logger(), "OxGpu::VulkanRenderPassCommandRecorder::pushConstant",
                 "No pipeline layout or no data for the push constants");
        return;
    }
    vkCmdPushConstants(commandBuffer, layout, range.shaderStages, range.offset, range.size, data);
}

void VulkanRenderPassCommandRecorder::setVertexBuffer(uint32_t index, Handle<Buffer_t> bufferHandle,
                                                      uint64_t offset)
{
    const VulkanBuffer* buffer = vulkanResourceManager->getBuffer(bufferHandle);
    if (!buffer) {
        OX_ERROR(logger(), "OxGpu::VulkanRenderPassCommandRecorder::setVertexBuffer",
                 "Invalid vertex buffer");
        return;
    }
    // Vulkan takes an array of offsets by address, so the value needs a variable of its own.
    const VkDeviceSize vkOffset = offset;
    vkCmdBindVertexBuffers(commandBuffer, index, 1, &buffer->buffer, &vkOffset);
}

void VulkanRenderPassCommandRecorder::setIndexBuffer(Handle<Buffer_t> bufferHandle, uint64_t offset,
                                                     IndexType indexType)
{
    const VulkanBuffer* buffer = vulkanResourceManager->getBuffer(bufferHandle);
    if (!buffer) {
        OX_ERROR(logger(), "OxGpu::VulkanRenderPassCommandRecorder::setIndexBuffer", "Invalid index buffer");
        return;
    }
    // The cast carries the value over unchanged, so IndexType enumerators must keep the values of
    // VkIndexType.
    vkCmdBindIndexBuffer(commandBuffer, buffer->buffer, offset, static_cast<VkIndexType>(indexType));
}

// Replaces viewport 0 in the command buffer's dynamic state; later draws use it until the next
// call.
void VulkanRenderPassCommandRecorder::setViewport(const Viewport& viewport)
{
    const VkViewport vkViewport{viewport.x,      viewport.y,        viewport.width,
                                viewport.height, viewport.minDepth, viewport.maxDepth};
    vkCmdSetViewport(commandBuffer, 0, 1, &vkViewport);
}

void VulkanRenderPassCommandRecorder::setScissor(const Rect2D& scissor)
{
    // The extent is a width and height from the offset, not a far corner: {10, 20, 100, 50} covers
    // x 10 to 109 and y 20 to 69.
    const VkRect2D vkScissor{{scissor.x, scissor.y}, {scissor.width, scissor.height}};
    vkCmdSetScissor(commandBuffer, 0, 1, &vkScissor);
}

void VulkanRenderPassCommandRecorder::clearColorRect(uint32_t attachment, const ColorClearValue& value,
                                                     const Rect2D& rect)
{
    // An empty rectangle is invalid usage; it clears nothing anyway.
    if (rect.width == 0 || rect.height == 0)
        return;
    VkClearAttachment clear{};
    clear.aspectMask = VK_IMAGE_ASPECT_COLOR_BIT;
    // This index counts the colour attachments of the current subpass, not the attachments of the
    // whole render pass.
    clear.colorAttachment = attachment;
    for (int c = 0; c < 4; ++c)
        clear.clearValue.color.float32[c] = value.float32[c];
    // Covers one layer starting at layer 0.
    const VkClearRect clearRect{{{rect.x, rect.y}, {rect.width, rect.height}}, 0, 1};
    vkCmdClearAttachments(commandBuffer, 1, &clear, 1, &clearRect);
}

// A draw needs a pipeline; without one Vulkan's behaviour is undefined.
bool VulkanRenderPassCommandRecorder::canDraw(const char* function)
{
    // Resolving the handle again catches a pipeline deleted between setPipeline and the draw.
    if (vulkanResourceManager->getGraphicsPipeline(pipeline))
        return true;
    OX_ERROR(logger(), function, "No valid graphics pipeline bound");
    return false;
}

void VulkanRenderPassCommandRecorder::draw(const DrawCommand& command)
{
    if (!canDraw("OxGpu::VulkanRenderPassCommandRecorder::draw"))
        return;
    vkCmdDraw(commandBuffer, command.vertexCount, command.instanceCount, command.firstVertex,
              command.firstInstance);
}

void VulkanRenderPassCommandRecorder::drawIndexed(const DrawIndexedCommand& command)
{
    if (!canDraw("OxGpu::VulkanRenderPassCommandRecorder::drawIndexed"))
        return;
    vkCmdDrawIndexed(commandBuffer, command.indexCount, command.instanceCount, command.firstIndex,
                     command.vertexOffset, command.firstInstance);
}

// Closes the pass on the command buffer. The recorder's own record stays until the manager deletes
// it.
void VulkanRenderPassCommandRecorder::end()
{
    vkCmdEndRenderPass(commandBuffer);
}

} // namespace OxGpu
