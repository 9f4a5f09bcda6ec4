#pragma once

#include <OxGpu/vulkan/VulkanDevice.h>

#include <vulkan/vulkan.h>

#include <cstdint>
#include <string_view>

namespace OxGpu {

// Names a Vulkan object with a label when the label is not empty and naming was loaded. Labels
// are views without a terminator, so the name is copied before it reaches Vulkan.
void setObjectName(const VulkanDevice& device, VkObjectType type, uint64_t object, std::string_view label);

} // namespace OxGpu
