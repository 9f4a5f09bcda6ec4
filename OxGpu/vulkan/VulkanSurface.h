/*
 * Surface record whose handles start null and owned flag false.
 */
#pragma once

#include <vulkan/vulkan.h>

namespace OxGpu {

struct VulkanSurface
{
    VkSurfaceKHR surface{VK_NULL_HANDLE};
    VkInstance instance{VK_NULL_HANDLE};
    bool owned{false};
};

} // namespace OxGpu
