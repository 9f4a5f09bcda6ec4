/*
 * Collects the settings a sampler is created from; the defaults give nearest filtering with
 * repeating coordinates.
 */
#pragma once

#include <OxGpu/Enums.h>
#include <OxGpu/Handle.h>

#include <string_view>

namespace OxGpu {

struct SamplerOptions
{
    std::string_view label;
    FilterMode magFilter{FilterMode::Nearest};
    FilterMode minFilter{FilterMode::Nearest};
    MipmapFilterMode mipmapFilter{MipmapFilterMode::Nearest};
    AddressMode addressModeU{AddressMode::Repeat};
    AddressMode addressModeV{AddressMode::Repeat};
    AddressMode addressModeW{AddressMode::Repeat};
    float lodMinClamp{0.0f};
    // A power of two, so a float holds it exactly and it can be compared for equality.
    float lodMaxClamp{2147483648.0f}; // 2^31 exactly means no clamp
    bool anisotropyEnabled{false};
    float maxAnisotropy{1.0f};
    bool compareEnabled{false};
    CompareOperation compare{CompareOperation::Never};
    // If false, Vulkan also demands clamping address modes for U and V, both LOD limits at 0 and
    // equal filters, so the defaults above must change too.
    bool normalizedCoordinates{true};
    Handle<YCbCrConversion_t> yCbCrConversion;
};

} // namespace OxGpu
