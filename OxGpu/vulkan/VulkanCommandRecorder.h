/*
 * Declares a recorder that writes transfer and barrier commands straight into the command buffer
 * it holds. It has a raw VkCommandBuffer and a plain manager pointer, so both must stay valid
 * while it records.
 */
#pragma once

#include <OxGpu/BarrierOptions.h>
#include <OxGpu/CopyOptions.h>
#include <OxGpu/Handle.h>

#include <vulkan/vulkan.h>

namespace OxGpu {

class VulkanResourceManager;

struct VulkanCommandRecorder {
    void copyBuffer(const BufferCopy &copy);
    void copyBufferToTexture(const BufferToTextureCopy &copy);
    void copyTextureToTexture(const TextureToTextureCopy &copy);
    void blitTexture(const TextureBlitOptions &options);
    // Synchronization2 barriers where the device has them, else classic ones with narrowed masks.
    void memoryBarrier(const MemoryBarrierOptions &options);
    // Covers one texture and one subresource range per call, including any layout change.
    void textureMemoryBarrier(const TextureMemoryBarrierOptions &options);

    VkCommandPool commandPool{ VK_NULL_HANDLE };
    VkCommandBuffer commandBuffer{ VK_NULL_HANDLE };
    Handle<CommandBuffer_t> commandBufferHandle;
    VulkanResourceManager *vulkanResourceManager{ nullptr };
    Handle<Device_t> deviceHandle;
};

} // namespace OxGpu
