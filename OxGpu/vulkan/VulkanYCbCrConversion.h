#pragma once

#include <OxGpu/Handle.h>

#include <vulkan/vulkan.h>

namespace OxGpu {

struct VulkanYCbCrConversion
{
    Handle<Device_t> deviceHandle;
    VkSamplerYcbcrConversion yCbCrConversion{VK_NULL_HANDLE};
};

} // namespace OxGpu
