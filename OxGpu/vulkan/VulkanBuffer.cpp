/*
 * Maps a buffer's memory on first demand and caches the pointer in mapped, so repeated map() calls
 * return the same address without nesting.
 */
#include <OxGpu/vulkan/VulkanBuffer.h>

#include <OxGpu/vulkan/VulkanMemoryAllocator.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>

namespace OxGpu {

void* VulkanBuffer::map()
{
    if (!mapped && allocator && vulkanResourceManager->liveDevice(deviceHandle, "OxGpu::VulkanBuffer::map")) {
        void* data = nullptr;
        if (allocator->map(allocation, &data) == VK_SUCCESS)
            mapped = data;
    }
    return mapped;
}

void VulkanBuffer::unmap()
{
    if (!mapped)
        return;
    if (vulkanResourceManager->liveDevice(deviceHandle, "OxGpu::VulkanBuffer::unmap"))
        allocator->unmap(allocation);
    // Cleared even when the device is gone, so no stale pointer is returned later.
    mapped = nullptr;
}

} // namespace OxGpu
