#pragma once

#include <OxGpu/Handle.h>

#include <vulkan/vulkan.h>

#include <vector>

namespace OxGpu {

class VulkanResourceManager;

struct VulkanGraphicsPipeline {
    VkPipeline pipeline{ VK_NULL_HANDLE };
    std::vector<VkDynamicState> dynamicStates;
    VulkanResourceManager *vulkanResourceManager{ nullptr };
    Handle<RenderPass_t> renderPassHandle; // the pipeline's own render pass; null when given one
    Handle<Device_t> deviceHandle;
    Handle<PipelineLayout_t> pipelineLayoutHandle;
};

} // namespace OxGpu
