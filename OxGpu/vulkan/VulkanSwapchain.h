#pragma once

#include <OxGpu/Enums.h>
#include <OxGpu/Handle.h>
#include <OxGpu/TextureOptions.h>

#include <vulkan/vulkan.h>

#include <cstdint>
#include <vector>

namespace OxGpu {

class VulkanResourceManager;

struct VulkanSwapchain {
    PresentResult getNextImageIndex(uint32_t &imageIndex, Handle<GpuSemaphore_t> semaphoreHandle);
    // One new texture record per swapchain image, in image order.
    std::vector<Handle<Texture_t>> getTextures();

    VkSwapchainKHR swapchain{ VK_NULL_HANDLE };
    Format format{ Format::UNDEFINED };
    Extent3D extent;
    uint32_t imageLayers{ 1 };
    Flags imageUsageFlags{ 0 };
    VulkanResourceManager *vulkanResourceManager{ nullptr };
    Handle<Device_t> deviceHandle;
};

} // namespace OxGpu
