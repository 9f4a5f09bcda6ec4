#pragma once

#include <OxGpu/Enums.h>
#include <OxGpu/Handle.h>

#include <vulkan/vulkan.h>

#include <vector>

namespace OxGpu {

class VulkanResourceManager;

struct VulkanCommandBuffer {
    // Failures are logged; recording goes on regardless.
    void begin();
    void finish();

    VkCommandBuffer commandBuffer{ VK_NULL_HANDLE };
    VkCommandPool commandPool{ VK_NULL_HANDLE };
    CommandBufferLevel commandLevel{ CommandBufferLevel::Primary };
    VulkanResourceManager *vulkanResourceManager{ nullptr };
    Handle<Device_t> deviceHandle;
    std::vector<Handle<Buffer_t>> buffersToDelete; // released together with the command buffer
};

} // namespace OxGpu
