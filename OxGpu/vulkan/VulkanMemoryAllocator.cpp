/*
 * Creates buffers and images together with memory of their own. Creation makes the Vulkan object,
 * asks for its requirements, picks a memory type, allocates and binds at offset 0; a failure at
 * any step undoes the earlier ones. The resulting record is passed back by the caller for mapping,
 * queries and destruction, and the allocator itself keeps no list of them.
 */
#include <OxGpu/vulkan/VulkanMemoryAllocator.h>

#include <OxGpu/vulkan/VulkanStructure.h>

#include <optional>

namespace OxGpu {

// Host-side record of one VkDeviceMemory. The mapped pointer is meaningful only while mapCount is
// above 0.
struct VulkanAllocation
{
    VkDeviceMemory memory{VK_NULL_HANDLE};
    VkDeviceSize size{0};
    uint32_t memoryType{0};
    uint32_t mapCount{0};
    void* mapped{nullptr};
};

namespace {

// Coherent memory makes host writes visible without explicit flushes, so both bits are demanded
// together.
constexpr VkMemoryPropertyFlags hostAccess =
    VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;

// A memory type lacking any required bit is rejected; the preferred bits only rank the types that
// remain.
struct MemoryPreference
{
    VkMemoryPropertyFlags required{0};
    VkMemoryPropertyFlags preferred{0};
};

MemoryPreference preferenceFor(MemoryUsage usage)
{
    switch (usage) {
    case MemoryUsage::GpuOnly:
        return {0, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT};
    case MemoryUsage::CpuOnly:
        return {hostAccess, 0};
    case MemoryUsage::CpuToGpu:
        return {hostAccess, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT};
    case MemoryUsage::GpuToCpu:
        return {hostAccess, VK_MEMORY_PROPERTY_HOST_CACHED_BIT};
    // No requirement and no preference, so the first type the resource allows is chosen.
    default:
        return {};
    }
}

} // namespace

VulkanMemoryAllocator::VulkanMemoryAllocator(const CreateInfo& info) : m_info(info)
{
    // A physical device's memory types do not change, so one query serves every later lookup.
    vkGetPhysicalDeviceMemoryProperties(info.physicalDevice, &m_memoryProperties);
}

// Frees no device memory: allocations still outstanding have to be released through destroyBuffer
// or destroyImage beforehand.
VulkanMemoryAllocator::~VulkanMemoryAllocator() = default;

// Returns the first type with all required and preferred bits, otherwise the first with the
// required ones. For GpuOnly with typeBits 0b110, where only type 2 is device-local, type 0 is
// skipped, type 1 becomes the fallback and type 2 is returned. With typeBits 0b010 the fallback,
// type 1, is used.
bool VulkanMemoryAllocator::findMemoryType(uint32_t typeBits, MemoryUsage usage, uint32_t* memoryType) const
{
    const MemoryPreference preference = preferenceFor(usage);
    std::optional<uint32_t> fallback;
    for (uint32_t i = 0; i < m_memoryProperties.memoryTypeCount; ++i) {
        // Bit i stands for memory type i. Vulkan has at most 32 types, so the shift stays in
        // range.
        if ((typeBits & (1u << i)) == 0)
            continue;
        const VkMemoryPropertyFlags flags = m_memoryProperties.memoryTypes[i].propertyFlags;
        if ((flags & preference.required) != preference.required)
            continue;
        if ((flags & preference.preferred) == preference.preferred) {
            *memoryType = i;
            return true;
        }
        if (!fallback)
            fallback = i;
    }
    if (fallback)
        *memoryType = *fallback;
    return fallback.has_value();
}

// Writes *allocation only on success; the create methods set it to null beforehand and rely on
// that during cleanup.
VkResult VulkanMemoryAllocator::allocate(const VkMemoryRequirements& requirements,
                                         const AllocationCreateInfo& allocationInfo, bool deviceAddress,
                                         VkBuffer dedicatedBuffer, VkImage dedicatedImage,
                                         VulkanAllocation** allocation)
{
    uint32_t memoryType = 0;
    if (!findMemoryType(requirements.memoryTypeBits, allocationInfo.usage, &memoryType))
        return VK_ERROR_FEATURE_NOT_PRESENT;

    auto allocateInfo = vulkanStructure<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
    allocateInfo.allocationSize = requirements.size;
    allocateInfo.memoryTypeIndex = memoryType;

    // The optional structures are declared at function scope, not inside their if blocks, because
    // the pNext chain must still point at live objects when vkAllocateMemory runs.
    auto flagsInfo = vulkanStructure<VkMemoryAllocateFlagsInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_FLAGS_INFO);
    // The flag needs both a buffer created with device-address usage and the feature reported in
    // the create info.
    if (deviceAddress && m_info.bufferDeviceAddress) {
        flagsInfo.flags = VK_MEMORY_ALLOCATE_DEVICE_ADDRESS_BIT;
        // Each extension structure is pushed onto the front of the chain. With all three in use it
        // reads dedicated, export, flags.
        flagsInfo.pNext = allocateInfo.pNext;
        allocateInfo.pNext = &flagsInfo;
    }
    auto exportInfo =
        vulkanStructure<VkExportMemoryAllocateInfo>(VK_STRUCTURE_TYPE_EXPORT_MEMORY_ALLOCATE_INFO);
    if (m_info.externalHandleTypes != 0) {
        exportInfo.handleTypes = m_info.externalHandleTypes;
        exportInfo.pNext = allocateInfo.pNext;
        allocateInfo.pNext = &exportInfo;
    }
    auto dedicatedInfo =
        vulkanStructure<VkMemoryDedicatedAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_DEDICATED_ALLOCATE_INFO);
    if (allocationInfo.flags & AllocationCreateInfo::DedicatedMemoryBit) {
        // Callers pass one real handle and one null handle, since Vulkan allows only one of the
        // two to be set.
        dedicatedInfo.buffer = dedicatedBuffer;
        dedicatedInfo.image = dedicatedImage;
        dedicatedInfo.pNext = allocateInfo.pNext;
        allocateInfo.pNext = &dedicatedInfo;
    }

    VkDeviceMemory memory = VK_NULL_HANDLE;
    const VkResult result = vkAllocateMemory(m_info.device, &allocateInfo, nullptr, &memory);
    if (result != VK_SUCCESS)
        return result;
    *allocation = new VulkanAllocation{memory, requirements.size, memoryType, 0, nullptr};
    return VK_SUCCESS;
}

void VulkanMemoryAllocator::free(VulkanAllocation* allocation)
{
    // Lets the create methods clean up after a failed allocate, when no record exists yet.
    if (!allocation)
        return;
    // One unmap is enough whatever the count, because map calls Vulkan only for the first user.
    if (allocation->mapCount > 0)
        vkUnmapMemory(m_info.device, allocation->memory);
    vkFreeMemory(m_info.device, allocation->memory, nullptr);
    delete allocation;
}

VkResult VulkanMemoryAllocator::createBuffer(const VkBufferCreateInfo& bufferInfo,
                                             const AllocationCreateInfo& allocationInfo, VkBuffer* buffer,
                                             VulkanAllocation** allocation)
{
    *buffer = VK_NULL_HANDLE;
    *allocation = nullptr;
    // Vulkan forbids zero-sized buffers, so the request is refused before anything is created.
    if (bufferInfo.size == 0)
        return VK_ERROR_INITIALIZATION_FAILED;

    VkResult result = vkCreateBuffer(m_info.device, &bufferInfo, nullptr, buffer);
    if (result != VK_SUCCESS) {
        *buffer = VK_NULL_HANDLE;
        return result;
    }
    VkMemoryRequirements requirements;
    vkGetBufferMemoryRequirements(m_info.device, *buffer, &requirements);
    const bool deviceAddress = (bufferInfo.usage & VK_BUFFER_USAGE_SHADER_DEVICE_ADDRESS_BIT) != 0;
    result = allocate(requirements, allocationInfo, deviceAddress, *buffer, VK_NULL_HANDLE, allocation);
    if (result == VK_SUCCESS)
        result = vkBindBufferMemory(m_info.device, *buffer, (*allocation)->memory, 0);
    // Reached by a failed allocation, where *allocation is still null, and by a failed bind, where
    // it is not; free handles both. The caller then gets two null outputs and the error code.
    if (result != VK_SUCCESS) {
        free(*allocation);
        vkDestroyBuffer(m_info.device, *buffer, nullptr);
        *buffer = VK_NULL_HANDLE;
        *allocation = nullptr;
    }
    return result;
}

VkResult VulkanMemoryAllocator::createImage(const VkImageCreateInfo& imageInfo,
                                            const AllocationCreateInfo& allocationInfo, VkImage* image,
                                            VulkanAllocation** allocation)
{
    *image = VK_NULL_HANDLE;
    *allocation = nullptr;
    // A zero in any dimension, mip count or layer count is invalid in Vulkan.
    if (imageInfo.extent.width == 0 || imageInfo.extent.height == 0 || imageInfo.extent.depth == 0 ||
        imageInfo.mipLevels == 0 || imageInfo.arrayLayers == 0)
        return VK_ERROR_INITIALIZATION_FAILED;

    VkResult result = vkCreateImage(m_info.device, &imageInfo, nullptr, image);
    if (result != VK_SUCCESS) {
        *image = VK_NULL_HANDLE;
        return result;
    }
    VkMemoryRequirements requirements;
    vkGetImageMemoryRequirements(m_info.device, *image, &requirements);
    // Device addresses exist only for buffers, hence the false.
    result = allocate(requirements, allocationInfo, false, VK_NULL_HANDLE, *image, allocation);
    if (result == VK_SUCCESS)
        result = vkBindImageMemory(m_info.device, *image, (*allocation)->memory, 0);
    if (result != VK_SUCCESS) {
        free(*allocation);
        vkDestroyImage(m_info.device, *image, nullptr);
        *image = VK_NULL_HANDLE;
        *allocation = nullptr;
    }
    return result;
}

void VulkanMemoryAllocator::destroyBuffer(VkBuffer buffer, VulkanAllocation* allocation)
{
    // The buffer goes before the memory it is bound to.
    vkDestroyBuffer(m_info.device, buffer, nullptr);
    free(allocation);
}

void VulkanMemoryAllocator::destroyImage(VkImage image, VulkanAllocation* allocation)
{
    vkDestroyImage(m_info.device, image, nullptr);
    free(allocation);
}

void VulkanMemoryAllocator::forget(VulkanAllocation* allocation)
{
    // Makes no Vulkan call, since the memory went away with the device.
    delete allocation;
}

AllocationInfo VulkanMemoryAllocator::allocationInfo(const VulkanAllocation* allocation) const
{
    if (!allocation)
        return {};
    // The offset is 0 because no two resources share a memory object.
    return {allocation->memory, 0, allocation->size, allocation->memoryType};
}

// Two maps take the count from 0 to 2 with a single vkMapMemory; the first unmap lowers it to 1
// and the second, reaching 0, unmaps.
VkResult VulkanMemoryAllocator::map(VulkanAllocation* allocation, void** data)
{
    *data = nullptr;
    if (!allocation)
        return VK_ERROR_MEMORY_MAP_FAILED;
    // Vulkan does not allow mapping memory that is already mapped, so only the first user gets
    // this far.
    if (allocation->mapCount == 0) {
        const VkMemoryPropertyFlags flags =
            m_memoryProperties.memoryTypes[allocation->memoryType].propertyFlags;
        if ((flags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) == 0)
            return VK_ERROR_MEMORY_MAP_FAILED;
        const VkResult result =
            vkMapMemory(m_info.device, allocation->memory, 0, VK_WHOLE_SIZE, 0, &allocation->mapped);
        // The count is still 0 here, so a later call tries again.
        if (result != VK_SUCCESS)
            return result;
    }
    ++allocation->mapCount;
    *data = allocation->mapped;
    return VK_SUCCESS;
}

void VulkanMemoryAllocator::unmap(VulkanAllocation* allocation)
{
    // A surplus unmap is ignored; decrementing would wrap the unsigned count.
    if (!allocation || allocation->mapCount == 0)
        return;
    if (--allocation->mapCount == 0) {
        vkUnmapMemory(m_info.device, allocation->memory);
        allocation->mapped = nullptr;
    }
}

} // namespace OxGpu
