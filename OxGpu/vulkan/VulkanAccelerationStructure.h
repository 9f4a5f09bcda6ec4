/*
 * Plain record of an acceleration structure and the sizes tied to it. It has no destructor, so
 * dropping it frees neither the Vulkan object nor the backing buffer.
 */
#pragma once

#include <OxGpu/Enums.h>
#include <OxGpu/Handle.h>

#include <vulkan/vulkan.h>

#include <cstdint>

namespace OxGpu {

class VulkanResourceManager;

struct VulkanAccelerationStructure
{
    Handle<Device_t> deviceHandle;
    VulkanResourceManager* vulkanResourceManager{nullptr};
    VkAccelerationStructureKHR accelerationStructure{VK_NULL_HANDLE};
    Handle<Buffer_t> backingBuffer;
    AccelerationStructureType type{AccelerationStructureType::BottomLevel};
    uint64_t accelerationStructureSize{0};
    uint64_t updateScratchSize{0};
    uint64_t buildScratchSize{0};
    Flags buildFlags{0};
};

} // namespace OxGpu
