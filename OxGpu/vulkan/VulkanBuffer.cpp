#include <OxGpu/vulkan/VulkanBuffer.h>

#include <OxGpu/vulkan/VulkanMemoryAllocator.h>

namespace OxGpu {

void* VulkanBuffer::map()
{
    if (!mapped && allocator) {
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
    allocator->unmap(allocation);
    mapped = nullptr;
}

} // namespace OxGpu
