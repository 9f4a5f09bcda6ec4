/*
 * Converts between the library's enums and flags and Vulkan's, mostly by plain casts that rely on
 * both sides using the same numeric values. The functions are stateless and independent, and each
 * one singles out the inputs a cast would get wrong: oversized masks, cube textures, unknown
 * device types, the unclamped LOD and a missing aspect mask.
 */
#include <OxGpu/vulkan/VulkanEnums.h>

#include <OxGpu/Logger.h>
#include <OxUtils/Logging.h>

namespace OxGpu {

uint32_t accessFlagsToVkAccessFlagBits(uint64_t flags)
{
    // Only a warning: the call goes on, and the cast keeps the low 32 bits. For example,
    // 0x100000001 is reported and returned as 1.
    if (flags > 0x7FFFFFFF)
        OX_WARN(logger(), "OxGpu::accessFlagsToVkAccessFlagBits",
                "The requested AccessFlags are not supported without the VK_KHR_Synchronization2 extension.");
    return uint32_t(flags);
}

uint32_t pipelineStageFlagsToVkPipelineStageFlagBits(uint64_t flags)
{
    if (flags > 0x7FFFFFFF)
        OX_WARN(logger(), "OxGpu::pipelineStageFlagsToVkPipelineStageFlagBits",
                "The requested PipelineStageFlags are not supported without the VK_KHR_Synchronization2 "
                "extension.");
    return uint32_t(flags);
}

VkImageType textureTypeToVkImageType(TextureType type)
{
    // Vulkan has no cube image type; a cube is a 2D image with six layers viewed as a cube. The
    // other types are cast by value.
    if (type == TextureType::TextureTypeCube)
        return VK_IMAGE_TYPE_2D;
    return VkImageType(type);
}

AdapterDeviceType vkPhysicalDeviceTypeToAdapterDeviceType(VkPhysicalDeviceType type)
{
    switch (type) {
    case VK_PHYSICAL_DEVICE_TYPE_OTHER:
    case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
    case VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU:
    case VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU:
    case VK_PHYSICAL_DEVICE_TYPE_CPU:
        return AdapterDeviceType(type);
    // Values a newer driver might report are not cast, so callers see MaxEnum instead of an
    // undeclared enumerator.
    default:
        OX_WARN(logger(), "OxGpu::vkPhysicalDeviceTypeToAdapterDeviceType", "Unknown adapter type");
        return AdapterDeviceType::MaxEnum;
    }
}

std::string vkResultToString(VkResult result)
{
    switch (result) {
    case VK_SUCCESS:
        return "SUCCESS";
    case VK_ERROR_OUT_OF_HOST_MEMORY:
        return "OUT OF HOST MEMORY";
    case VK_ERROR_OUT_OF_DEVICE_MEMORY:
        return "OUT OF DEVICE MEMORY";
    case VK_ERROR_INITIALIZATION_FAILED:
        return "INITIALIZATION FAILED";
    case VK_ERROR_LAYER_NOT_PRESENT:
        return "LAYER NOT PRESENT";
    case VK_ERROR_EXTENSION_NOT_PRESENT:
        return "EXTENSION NOT PRESENT";
    case VK_ERROR_INCOMPATIBLE_DRIVER:
        return "INCOMPATIBLE DRIVER";
    // Codes not listed share this text, including non-error statuses such as VK_TIMEOUT.
    default:
        return "UNKNOWN RESULT";
    }
}

float samplerMaxLod(float lodMaxClamp)
{
    // The exact float comparison works because 2^31 is a power of two and has an exact float form.
    // A value such as 12.0 passes through unchanged.
    return lodMaxClamp == 2147483648.0f ? VK_LOD_CLAMP_NONE : lodMaxClamp;
}

VkImageAspectFlags textureViewAspect(Flags aspectMask, Flags textureUsage)
{
    if (aspectMask != 0)
        return aspectMask;
    // Depth is tested before colour, so a depth-stencil attachment that is also sampled gets the
    // depth aspect. The stencil aspect is reached only through an explicit mask.
    if (textureUsage & VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT)
        return VK_IMAGE_ASPECT_DEPTH_BIT;
    if (textureUsage & (VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_SAMPLED_BIT))
        return VK_IMAGE_ASPECT_COLOR_BIT;
    return 0;
}

} // namespace OxGpu
