/*
 * Gives a Vulkan object a debug name, doing nothing when the label is empty or the device lacks
 * the entry point.
 */
#include <OxGpu/vulkan/VulkanObjectName.h>

#include <OxGpu/vulkan/VulkanStructure.h>

#include <string>

namespace OxGpu {

void setObjectName(const VulkanDevice& device, VkObjectType type, uint64_t object, std::string_view label)
{
    if (label.empty() || !device.vkSetDebugUtilsObjectNameEXT)
        return;
    // A string_view need not be null-terminated, but pObjectName must be.
    const std::string name(label);
    auto info =
        vulkanStructure<VkDebugUtilsObjectNameInfoEXT>(VK_STRUCTURE_TYPE_DEBUG_UTILS_OBJECT_NAME_INFO_EXT);
    info.objectType = type;
    info.objectHandle = object;
    info.pObjectName = name.c_str();
    device.vkSetDebugUtilsObjectNameEXT(device.device, &info);
}

} // namespace OxGpu
