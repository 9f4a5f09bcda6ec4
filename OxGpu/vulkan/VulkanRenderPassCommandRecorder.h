/*
 * State and commands of one open render pass. The members that name the command buffer, manager
 * and render area have to be filled in before the first command, because the methods use them
 * without a check. The pipeline handle and the viewport flag start empty and are updated by
 * setPipeline as recording goes on.
 */
#pragma once

#include <OxGpu/DrawCommands.h>
#include <OxGpu/Enums.h>
#include <OxGpu/Handle.h>
#include <OxGpu/PipelineLayoutOptions.h>
#include <OxGpu/RenderPassCommandRecorderOptions.h>

#include <vulkan/vulkan.h>

#include <cstdint>
#include <vector>

namespace OxGpu {

class VulkanResourceManager;

struct VulkanRenderPassCommandRecorder {
    void setPipeline(Handle<GraphicsPipeline_t> pipelineHandle);
    void setBindGroup(uint32_t group, Handle<BindGroup_t> bindGroupHandle, Handle<PipelineLayout_t> layoutHandle,
                      const std::vector<uint32_t> &dynamicOffsets);
    void pushConstant(const PushConstantRange &range, const void *data, Handle<PipelineLayout_t> layoutHandle);
    void setVertexBuffer(uint32_t index, Handle<Buffer_t> bufferHandle, uint64_t offset);
    void setIndexBuffer(Handle<Buffer_t> bufferHandle, uint64_t offset, IndexType indexType);
    void setViewport(const Viewport &viewport);
    void setScissor(const Rect2D &scissor);
    void clearColorRect(uint32_t attachment, const ColorClearValue &value, const Rect2D &rect);
    void draw(const DrawCommand &command);
    void drawIndexed(const DrawIndexedCommand &command);
    void end();

    VkCommandBuffer commandBuffer{ VK_NULL_HANDLE };
    // Source of the viewport and scissor that the first pipeline sets.
    Rect2D renderArea;
    VulkanResourceManager *vulkanResourceManager{ nullptr };
    Handle<Device_t> deviceHandle;
    // Last pipeline accepted by setPipeline, kept as a handle so that its deletion can be noticed.
    Handle<GraphicsPipeline_t> pipeline;
    // Turns true with the first accepted pipeline and is not reset, so a new pass needs a fresh
    // recorder.
    bool viewportSet{ false };

private:
    // The given layout when not null, else the bound pipeline's; null when neither resolves.
    VkPipelineLayout pipelineLayoutFor(Handle<PipelineLayout_t> layoutHandle);
    // Logs under the given function name when it returns false.
    bool canDraw(const char *function);
};

} // namespace OxGpu
