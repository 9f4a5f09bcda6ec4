/*
 * Folds the VkResult of a presentation call into the smaller PresentResult set, first by named
 * error and then by sign.
 */
#include <OxGpu/vulkan/VulkanPresentResult.h>

#include <OxGpu/Logger.h>
#include <OxGpu/vulkan/VulkanEnums.h>

#include <OxUtils/Logging.h>

namespace OxGpu {

PresentResult toPresentResult(VkResult result, const char* function)
{
    switch (result) {
    case VK_ERROR_OUT_OF_HOST_MEMORY:
    case VK_ERROR_OUT_OF_DEVICE_MEMORY:
        return PresentResult::OutOfMemory;
    case VK_ERROR_DEVICE_LOST:
        return PresentResult::DeviceLost;
    case VK_ERROR_OUT_OF_DATE_KHR:
        return PresentResult::OutOfDate;
    case VK_ERROR_SURFACE_LOST_KHR:
    case VK_ERROR_FULL_SCREEN_EXCLUSIVE_MODE_LOST_EXT:
        return PresentResult::SurfaceLost;
    default:
        break;
    }
    // Vulkan error codes are negative, so VK_SUBOPTIMAL_KHR (1000001003) passes by as Success,
    // while an unlisted error such as VK_ERROR_UNKNOWN (-13) lands here.
    if (result < 0) {
        OX_ERROR(logger(), function, "Unexpected presentation error {} ({}), treated as a lost device",
                 result, static_cast<int>(result));
        return PresentResult::DeviceLost;
    }
    return PresentResult::Success;
}

} // namespace OxGpu
