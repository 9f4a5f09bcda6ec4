#pragma once

#include <OxGpu/Enums.h>

#include <vulkan/vulkan.h>

#include <cstdint>
#include <memory>

namespace OxGpu {

struct VulkanAllocation;

struct AllocationCreateInfo
{
    enum FlagBits : uint32_t
    {
        DedicatedMemoryBit =
            0x1, // one VkDeviceMemory per resource anyway; asks for the dedicated-allocation info
    };
    uint32_t flags{0};
    MemoryUsage usage{MemoryUsage::Unknown};
};

struct AllocationInfo
{
    VkDeviceMemory deviceMemory{VK_NULL_HANDLE};
    VkDeviceSize offset{0};
    VkDeviceSize size{0};
    uint32_t memoryType{0};
};

// The device's memory allocator: one VkDeviceMemory per buffer or image, memory types chosen by
// usage (GPU-only prefers device-local memory; the CPU usages require host-visible, coherent
// memory, so nothing is ever flushed), reference-counted mapping. Inputs that would make an
// invalid Vulkan object are refused with VK_ERROR_INITIALIZATION_FAILED.
class VulkanMemoryAllocator
{
public:
    struct CreateInfo
    {
        VkPhysicalDevice physicalDevice{VK_NULL_HANDLE};
        VkDevice device{VK_NULL_HANDLE};
        VkInstance instance{VK_NULL_HANDLE};
        uint32_t apiVersion{0};
        bool bufferDeviceAddress{false};
        uint32_t externalHandleTypes{0}; // given to every allocation when not 0
    };

    explicit VulkanMemoryAllocator(const CreateInfo& info);
    ~VulkanMemoryAllocator();
    VulkanMemoryAllocator(const VulkanMemoryAllocator&) = delete;
    VulkanMemoryAllocator& operator=(const VulkanMemoryAllocator&) = delete;

    uint32_t externalHandleTypes() const noexcept { return m_info.externalHandleTypes; }

    VkResult createBuffer(const VkBufferCreateInfo& bufferInfo, const AllocationCreateInfo& allocationInfo,
                          VkBuffer* buffer, VulkanAllocation** allocation);
    VkResult createImage(const VkImageCreateInfo& imageInfo, const AllocationCreateInfo& allocationInfo,
                         VkImage* image, VulkanAllocation** allocation);
    void destroyBuffer(VkBuffer buffer, VulkanAllocation* allocation);
    void destroyImage(VkImage image, VulkanAllocation* allocation);

    AllocationInfo allocationInfo(const VulkanAllocation* allocation) const;
    // Frees only the host-side record of an allocation whose device is already destroyed.
    static void forget(VulkanAllocation* allocation);

    // Maps on the first call and hands out the same pointer until as many unmaps have been made.
    VkResult map(VulkanAllocation* allocation, void** data);
    void unmap(VulkanAllocation* allocation);

private:
    // Picks a memory type among typeBits for the usage; false when none fits.
    bool findMemoryType(uint32_t typeBits, MemoryUsage usage, uint32_t* memoryType) const;
    VkResult allocate(const VkMemoryRequirements& requirements, const AllocationCreateInfo& allocationInfo,
                      bool deviceAddress, VkBuffer dedicatedBuffer, VkImage dedicatedImage,
                      VulkanAllocation** allocation);
    void free(VulkanAllocation* allocation);

    CreateInfo m_info;
    VkPhysicalDeviceMemoryProperties m_memoryProperties{};
};

} // namespace OxGpu
