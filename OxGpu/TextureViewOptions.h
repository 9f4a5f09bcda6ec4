#pragma once

#include <OxGpu/Enums.h>
#include <OxGpu/Handle.h>

#include <cstdint>
#include <string_view>

namespace OxGpu {

// 0xFFFFFFFF counts mean all remaining levels or layers.
struct TextureSubresourceRange
{
    Flags aspectMask{0}; // TextureAspectFlagBits; 0 derives the aspect from the texture's usage
    uint32_t baseMipLevel{0};
    uint32_t levelCount{0xFFFFFFFF};
    uint32_t baseArrayLayer{0};
    uint32_t layerCount{0xFFFFFFFF};
};

struct TextureViewOptions
{
    std::string_view label;
    ViewType viewType{ViewType::ViewType2D};
    Format format{Format::UNDEFINED}; // UNDEFINED: the texture's own format
    TextureSubresourceRange range;
    Handle<YCbCrConversion_t> yCbCrConversion;
};

} // namespace OxGpu
