/*
 * Plain record pairing a Vulkan pipeline layout with its descriptor set layouts and the device
 * handle its deletion resolves.
 */
#pragma once

#include <OxGpu/Handle.h>

#include <vulkan/vulkan.h>

#include <vector>

namespace OxGpu {

class VulkanResourceManager;

struct VulkanPipelineLayout {
    VkPipelineLayout pipelineLayout{ VK_NULL_HANDLE };
    std::vector<VkDescriptorSetLayout> descriptorSetLayouts;
    VulkanResourceManager *vulkanResourceManager{ nullptr };
    Handle<Device_t> deviceHandle;
};

} // namespace OxGpu
