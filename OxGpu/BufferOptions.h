/*
 * Plain settings from which a Buffer is created; size starts at zero, so the caller has to set it.
 */
#pragma once

#include <OxGpu/Enums.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace OxGpu {

struct BufferOptions
{
    // Not owned: the text must outlive these options.
    std::string_view label;
    uint64_t size{0};
    Flags usage{0}; // BufferUsageFlagBits
    MemoryUsage memoryUsage{MemoryUsage::Unknown};
    SharingMode sharingMode{SharingMode::Exclusive};
    std::vector<uint32_t> queueTypeIndices;
    Flags externalMemoryHandleType{0}; // ExternalMemoryHandleTypeFlagBits
};

} // namespace OxGpu
