#pragma once

#include <OxGpu/Enums.h>

#include <vulkan/vulkan.h>

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace OxGpu {

// The 64-bit synchronization2 masks narrowed for the classic entry points; bits from 31 upwards
// cannot be expressed there, are dropped and warned about.
uint32_t accessFlagsToVkAccessFlagBits(uint64_t flags);
uint32_t pipelineStageFlagsToVkPipelineStageFlagBits(uint64_t flags);

VkImageType textureTypeToVkImageType(TextureType type);
AdapterDeviceType vkPhysicalDeviceTypeToAdapterDeviceType(VkPhysicalDeviceType type);
std::string vkResultToString(VkResult result);

// A sampler's maximum LOD: the options' 2^31 default means no clamp, Vulkan's 1000.
float samplerMaxLod(float lodMaxClamp);
// A view's aspect: the given mask, or when it is 0 depth for depth-stencil attachments, else
// colour for colour attachments and sampled textures, else none.
VkImageAspectFlags textureViewAspect(Flags aspectMask, Flags textureUsage);

} // namespace OxGpu

// Prints a VkResult as its text in any log message.
template <> struct fmt::formatter<VkResult> : fmt::formatter<std::string_view>
{
    template <typename FormatContext> auto format(VkResult result, FormatContext& ctx) const
    {
        return fmt::formatter<std::string_view>::format(OxGpu::vkResultToString(result), ctx);
    }
};
