/*
 * Record of a Vulkan buffer with its backing allocation and cached host mapping.
 */
#pragma once

#include <OxGpu/Handle.h>
#include <OxGpu/MemoryHandle.h>

#include <vulkan/vulkan.h>

#include <cstdint>

namespace OxGpu {

class VulkanResourceManager;
class VulkanMemoryAllocator;
struct VulkanAllocation;

struct VulkanBuffer
{
    // Returns null when there is no allocator, the device is not live or mapping fails; one
    // unmap() undoes any number of calls.
    void* map();
    void unmap();

    VkBuffer buffer{VK_NULL_HANDLE};
    VulkanAllocation* allocation{nullptr};
    VulkanMemoryAllocator* allocator{nullptr};
    void* mapped{nullptr};
    VulkanResourceManager* vulkanResourceManager{nullptr};
    Handle<Device_t> deviceHandle;
    MemoryHandle memoryHandle;
    uint64_t bufferDeviceAddress{0};
};

} // namespace OxGpu
