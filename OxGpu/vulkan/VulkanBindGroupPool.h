/*
 * Plain record tying a descriptor pool to its device and manager, with a list of live bind groups
 * that allocation and freeing must keep current.
 */
#pragma once

#include <OxGpu/Handle.h>

#include <vulkan/vulkan.h>

#include <cstdint>
#include <vector>

namespace OxGpu {

class VulkanResourceManager;

struct VulkanBindGroupPool
{
    VkDescriptorPool descriptorPool{VK_NULL_HANDLE};
    VulkanResourceManager* vulkanResourceManager{nullptr};
    Handle<Device_t> deviceHandle;
    uint16_t maxBindGroups{0};
    uint32_t flags{0};
    std::vector<Handle<BindGroup_t>> bindGroups; // allocated here and not yet freed
};

} // namespace OxGpu
