#pragma once

#include <OxGpu/Enums.h>
#include <OxGpu/Handle.h>
#include <OxGpu/MemoryHandle.h>
#include <OxGpu/TextureOptions.h>

#include <vulkan/vulkan.h>

#include <cstdint>

namespace OxGpu {

class VulkanResourceManager;
class VulkanMemoryAllocator;
struct VulkanAllocation;

// A swapchain image's record has no allocation and no allocator: deleting it leaves the image.
struct VulkanTexture
{
    void* map();
    void unmap();
    SubresourceLayout getSubresourceLayout(const TextureSubresource& subresource) const;

    VkImage image{VK_NULL_HANDLE};
    VulkanAllocation* allocation{nullptr};
    VulkanMemoryAllocator* allocator{nullptr};
    void* mapped{nullptr};
    Format format{Format::UNDEFINED};
    Extent3D extent;
    uint32_t mipLevels{1};
    uint32_t arrayLayers{1};
    Flags usage{0};
    VulkanResourceManager* vulkanResourceManager{nullptr};
    Handle<Device_t> deviceHandle;
    MemoryHandle memoryHandle;
    uint64_t drmFormatModifier{0};
};

} // namespace OxGpu
