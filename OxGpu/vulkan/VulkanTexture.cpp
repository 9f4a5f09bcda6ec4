#include <OxGpu/vulkan/VulkanTexture.h>

#include <OxGpu/vulkan/VulkanMemoryAllocator.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>

namespace OxGpu {

void* VulkanTexture::map()
{
    if (!mapped && allocator &&
        vulkanResourceManager->liveDevice(deviceHandle, "OxGpu::VulkanTexture::map")) {
        void* data = nullptr;
        if (allocator->map(allocation, &data) == VK_SUCCESS)
            mapped = data;
    }
    return mapped;
}

void VulkanTexture::unmap()
{
    if (!mapped)
        return;
    if (vulkanResourceManager->liveDevice(deviceHandle, "OxGpu::VulkanTexture::unmap"))
        allocator->unmap(allocation);
    mapped = nullptr;
}

SubresourceLayout VulkanTexture::getSubresourceLayout(const TextureSubresource& subresource) const
{
    const VulkanDevice* device =
        vulkanResourceManager ? vulkanResourceManager->getDevice(deviceHandle) : nullptr;
    if (!device)
        return {};
    const VkImageSubresource vkSubresource{subresource.aspectMask, subresource.mipLevel,
                                           subresource.arrayLayer};
    VkSubresourceLayout layout{};
    vkGetImageSubresourceLayout(device->device, image, &vkSubresource, &layout);
    return {layout.offset, layout.size, layout.rowPitch, layout.arrayPitch, layout.depthPitch};
}

} // namespace OxGpu
