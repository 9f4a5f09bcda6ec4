/*
 * Holds the settings for creating a texture, plus the small structures used to ask where one mip
 * level and layer lies in memory.
 */
#pragma once

#include <OxGpu/Enums.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace OxGpu {

struct Extent3D
{
    uint32_t width{0};
    uint32_t height{0};
    // Starts at 1, not 0, so a 2D texture needs only width and height.
    uint32_t depth{1};

    friend bool operator==(const Extent3D&, const Extent3D&) = default;
};

struct TextureOptions
{
    // Does not own its text, which must stay alive until the options have been used.
    std::string_view label;
    TextureType type{TextureType::TextureType2D};
    Format format{Format::UNDEFINED};
    Extent3D extent;
    uint32_t mipLevels{1};
    uint32_t arrayLayers{1};
    SampleCountFlagBits samples{SampleCountFlagBits::Samples1Bit};
    TextureTiling tiling{TextureTiling::Optimal};
    Flags usage{0}; // TextureUsageFlagBits
    MemoryUsage memoryUsage{MemoryUsage::Unknown};
    SharingMode sharingMode{SharingMode::Exclusive};
    std::vector<uint32_t> queueTypeIndices;
    TextureLayout initialLayout{TextureLayout::Undefined};
    Flags externalMemoryHandleType{0}; // ExternalMemoryHandleTypeFlagBits
    std::vector<uint64_t> drmFormatModifiers;
    Flags createFlags{0};
};

struct TextureSubresource
{
    Flags aspectMask{0}; // TextureAspectFlagBits
    uint32_t mipLevel{0};
    uint32_t arrayLayer{0};
};

struct SubresourceLayout
{
    // Offsets, sizes and pitches are 64-bit because they count bytes, which can pass the 32-bit
    // range.
    uint64_t offset{0};
    uint64_t size{0};
    uint64_t rowPitch{0};
    uint64_t arrayPitch{0};
    uint64_t depthPitch{0};
};

} // namespace OxGpu
