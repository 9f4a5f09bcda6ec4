/*
 * Keeps a descriptor set with the pool, device and manager handles around it; update needs a
 * non-null set and a resolvable device.
 */
#pragma once

#include <OxGpu/BindGroupOptions.h>
#include <OxGpu/Handle.h>

#include <vulkan/vulkan.h>

namespace OxGpu {

class VulkanResourceManager;

struct VulkanBindGroup
{
    void update(const BindGroupEntry& entry);

    VkDescriptorSet descriptorSet{VK_NULL_HANDLE}; // null once its pool is gone
    Handle<BindGroupPool_t> bindGroupPool;
    VulkanResourceManager* vulkanResourceManager{nullptr};
    Handle<Device_t> deviceHandle;
    bool implicitFree{true};
};

} // namespace OxGpu
