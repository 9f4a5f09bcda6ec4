#pragma once

#include <vulkan/vulkan.h>

namespace OxGpu {

// A zeroed Vulkan structure with its type tag set.
template <typename T> constexpr T vulkanStructure(VkStructureType type)
{
    T structure{};
    structure.sType = type;
    return structure;
}

} // namespace OxGpu
