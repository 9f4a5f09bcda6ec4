/*
 * Keeps a Vulkan descriptor set layout together with its device handle and a CPU-side list of its
 * bindings.
 */
#pragma once

#include <OxGpu/BindGroupLayoutOptions.h>
#include <OxGpu/Handle.h>

#include <vulkan/vulkan.h>

#include <vector>

namespace OxGpu {

struct VulkanBindGroupLayout
{
    VkDescriptorSetLayout descriptorSetLayout{VK_NULL_HANDLE};
    Handle<Device_t> deviceHandle;
    std::vector<ResourceBindingLayout> bindings; // sorted by binding number
};

} // namespace OxGpu
