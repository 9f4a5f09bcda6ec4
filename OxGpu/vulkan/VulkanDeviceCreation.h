#pragma once

#include <OxGpu/Extension.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace OxGpu {

// Requested on every device when the adapter offers them, in this order.
inline constexpr std::array<const char*, 22> defaultDeviceExtensions{
    "VK_KHR_swapchain",
    "VK_KHR_copy_commands2",
    "VK_KHR_format_feature_flags2",
    "VK_EXT_host_image_copy",
    "VK_KHR_external_semaphore_fd",
    "VK_KHR_external_semaphore_win32",
    "VK_KHR_external_fence_fd",
    "VK_KHR_external_fence_win32",
    "VK_KHR_external_memory_fd",
    "VK_KHR_external_memory_win32",
    "VK_EXT_external_memory_dma_buf",
    "VK_KHR_deferred_host_operations",
    "VK_KHR_ray_tracing_pipeline",
    "VK_KHR_acceleration_structure",
    "VK_EXT_mesh_shader",
    "VK_EXT_image_drm_format_modifier",
    "VK_KHR_synchronization2",
    "VK_KHR_shader_non_semantic_info",
    "VK_KHR_sampler_ycbcr_conversion",
    "VK_KHR_push_descriptor",
    "VK_EXT_shader_viewport_index_layer",
    "VK_EXT_vertex_attribute_divisor",
};

// The default extensions followed by the wanted ones, each kept when the adapter offers it and
// warned about otherwise. A device extension that builds on an instance extension the instance
// has not enabled (the swapchain on the surface) is left out with a warning, since enabling it
// would be invalid.
std::vector<std::string> selectDeviceExtensions(const std::vector<Extension>& offered,
                                                const std::vector<std::string>& wanted,
                                                const std::vector<std::string>& enabledInstanceExtensions);

// The API version a device is made with: the requested one, lowered to what the adapter
// supports (with a warning). On Vulkan 1.1 the extensions that stand in for 1.2 are appended to
// enabledExtensions when offered. Throws std::runtime_error below Vulkan 1.1.
uint32_t negotiateDeviceApiVersion(uint32_t requested, uint32_t supported,
                                   const std::vector<Extension>& offered,
                                   std::vector<std::string>& enabledExtensions);

} // namespace OxGpu
