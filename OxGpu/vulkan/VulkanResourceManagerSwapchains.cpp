/*
 * Turns a set of swapchain options into a Vulkan swapchain and stores it as a record reachable
 * through a handle. Device and surface are looked up first, and if either lookup or the Vulkan
 * call fails, the error is logged and an empty handle comes back with nothing stored.
 */
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <OxGpu/Logger.h>
#include <OxGpu/vulkan/VulkanEnums.h>
#include <OxGpu/vulkan/VulkanObjectName.h>
#include <OxGpu/vulkan/VulkanStructure.h>

#include <OxUtils/Logging.h>

namespace OxGpu {

Handle<Swapchain_t> VulkanResourceManager::createSwapchain(Handle<Device_t> deviceHandle,
                                                           const SwapchainOptions& options)
{
    constexpr const char* function = "OxGpu::VulkanResourceManager::createSwapchain";
    VulkanDevice* device = getDevice(deviceHandle);
    const VulkanSurface* surface = getSurface(options.surface);
    if (!device || !surface) {
        OX_ERROR(logger(), function, "Could not find a valid device or surface");
        return {};
    }
    auto createInfo = vulkanStructure<VkSwapchainCreateInfoKHR>(VK_STRUCTURE_TYPE_SWAPCHAIN_CREATE_INFO_KHR);
    createInfo.surface = surface->surface;
    createInfo.minImageCount = options.minImageCount;
    // The option enums are cast straight across, so their numeric values must equal Vulkan's own.
    createInfo.imageFormat = static_cast<VkFormat>(options.format);
    createInfo.imageColorSpace = static_cast<VkColorSpaceKHR>(options.colorSpace);
    createInfo.imageExtent = {options.imageWidth, options.imageHeight};
    createInfo.imageArrayLayers = options.imageLayers;
    createInfo.imageUsage = options.imageUsageFlags;
    createInfo.imageSharingMode = static_cast<VkSharingMode>(options.imageSharingMode);
    // Left at zero and null for an empty list. Otherwise Vulkan reads the caller's array directly,
    // so the options must live until the create call returns.
    if (!options.queueTypeIndices.empty()) {
        createInfo.queueFamilyIndexCount = static_cast<uint32_t>(options.queueTypeIndices.size());
        createInfo.pQueueFamilyIndices = options.queueTypeIndices.data();
    }
    createInfo.preTransform = static_cast<VkSurfaceTransformFlagBitsKHR>(options.transform);
    createInfo.compositeAlpha = static_cast<VkCompositeAlphaFlagBitsKHR>(options.compositeAlpha);
    createInfo.presentMode = static_cast<VkPresentModeKHR>(options.presentMode);
    createInfo.clipped = options.clipped;
    // A failed lookup leaves the field null, which means a fresh swapchain. Passing an old one
    // retires it, even if creation then fails, but its record stays in m_swapchains.
    if (const VulkanSwapchain* oldSwapchain = getSwapchain(options.oldSwapchain))
        createInfo.oldSwapchain = oldSwapchain->swapchain;

    VkSwapchainKHR swapchain = VK_NULL_HANDLE;
    const VkResult result = vkCreateSwapchainKHR(device->device, &createInfo, nullptr, &swapchain);
    if (result != VK_SUCCESS) {
        OX_ERROR(logger(), function, "Error when creating swapchain: {}", result);
        return {};
    }
    setObjectName(*device, VK_OBJECT_TYPE_SWAPCHAIN_KHR, reinterpret_cast<uint64_t>(swapchain),
                  options.label);
    // Creation parameters are kept beside the swapchain; depth is 1 because the images are
    // two-dimensional.
    return m_swapchains.emplace(
        VulkanSwapchain{swapchain, options.format, Extent3D{options.imageWidth, options.imageHeight, 1},
                        options.imageLayers, options.imageUsageFlags, this, deviceHandle});
}

} // namespace OxGpu
