/*
 * Plain record of a Vulkan render pass, its device handle and its attachment descriptions;
 * destruction is left to the resource manager.
 */
#pragma once

#include <OxGpu/Handle.h>
#include <OxGpu/RenderPassOptions.h>

#include <vulkan/vulkan.h>

#include <vector>

namespace OxGpu {

class VulkanResourceManager;

struct VulkanRenderPass {
    VkRenderPass renderPass{ VK_NULL_HANDLE };
    VulkanResourceManager *vulkanResourceManager{ nullptr };
    Handle<Device_t> deviceHandle;
    std::vector<AttachmentDescription> attachments;
};

} // namespace OxGpu
