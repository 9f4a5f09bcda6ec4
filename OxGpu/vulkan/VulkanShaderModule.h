/*
 * Pairs a shader module with the handle of its device.
 */
#pragma once

#include <OxGpu/Handle.h>

#include <vulkan/vulkan.h>

namespace OxGpu {

struct VulkanShaderModule
{
    VkShaderModule shaderModule{VK_NULL_HANDLE};
    Handle<Device_t> deviceHandle;
};

} // namespace OxGpu
