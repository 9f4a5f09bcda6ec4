#include <OxGpu/vulkan/VulkanSwapchain.h>

#include <OxGpu/Logger.h>
#include <OxGpu/vulkan/VulkanPresentResult.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>
#include <OxGpu/vulkan/VulkanStructure.h>

#include <OxUtils/Logging.h>

#include <cstdint>

namespace OxGpu {

PresentResult VulkanSwapchain::getNextImageIndex(uint32_t& imageIndex, Handle<GpuSemaphore_t> semaphoreHandle)
{
    constexpr const char* function = "OxGpu::VulkanSwapchain::getNextImageIndex";
    const VulkanDevice* device = vulkanResourceManager->getDevice(deviceHandle);
    if (!device) {
        OX_ERROR(logger(), function, "Could not find a valid device");
        return PresentResult::DeviceLost;
    }
    VkSemaphore semaphore = VK_NULL_HANDLE;
    if (const VulkanGpuSemaphore* record = vulkanResourceManager->getGpuSemaphore(semaphoreHandle))
        semaphore = record->semaphore;
    if (semaphore != VK_NULL_HANDLE) {
        const VkResult result = vkAcquireNextImageKHR(device->device, swapchain, UINT64_MAX, semaphore,
                                                      VK_NULL_HANDLE, &imageIndex);
        return toPresentResult(result, function);
    }

    // Vulkan needs something to signal: without a semaphore, a fence of our own is waited for
    // here, so the image is ready when the call returns.
    auto fenceInfo = vulkanStructure<VkFenceCreateInfo>(VK_STRUCTURE_TYPE_FENCE_CREATE_INFO);
    VkFence fence = VK_NULL_HANDLE;
    VkResult result = vkCreateFence(device->device, &fenceInfo, nullptr, &fence);
    if (result != VK_SUCCESS)
        return toPresentResult(result, function);
    result = vkAcquireNextImageKHR(device->device, swapchain, UINT64_MAX, VK_NULL_HANDLE, fence, &imageIndex);
    if (result == VK_SUCCESS || result == VK_SUBOPTIMAL_KHR)
        vkWaitForFences(device->device, 1, &fence, VK_TRUE, UINT64_MAX);
    vkDestroyFence(device->device, fence, nullptr);
    return toPresentResult(result, function);
}

std::vector<Handle<Texture_t>> VulkanSwapchain::getTextures()
{
    const VulkanDevice* device = vulkanResourceManager->getDevice(deviceHandle);
    if (!device) {
        OX_ERROR(logger(), "OxGpu::VulkanSwapchain::getTextures", "Could not find a valid device");
        return {};
    }
    uint32_t count = 0;
    vkGetSwapchainImagesKHR(device->device, swapchain, &count, nullptr);
    std::vector<VkImage> images(count);
    vkGetSwapchainImagesKHR(device->device, swapchain, &count, images.data());
    images.resize(count);

    // The images belong to the swapchain: their records have no allocation, so deleting one
    // frees only its slot.
    std::vector<Handle<Texture_t>> textures;
    textures.reserve(images.size());
    for (VkImage image : images) {
        VulkanTexture texture;
        texture.image = image;
        texture.format = format;
        texture.extent = extent;
        texture.mipLevels = 1;
        texture.arrayLayers = imageLayers;
        texture.usage = imageUsageFlags;
        texture.vulkanResourceManager = vulkanResourceManager;
        texture.deviceHandle = deviceHandle;
        textures.push_back(vulkanResourceManager->insertTexture(std::move(texture)));
    }
    return textures;
}

} // namespace OxGpu
