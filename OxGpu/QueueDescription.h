/*
 * Carries one queue's handle and properties into the Queue constructor, which copies them.
 */
#pragma once

#include <OxGpu/Enums.h>
#include <OxGpu/Handle.h>
#include <OxGpu/TextureOptions.h>

#include <cstdint>

namespace OxGpu {

struct QueueDescription
{
    Handle<Queue_t> queue;
    Flags flags{0}; // QueueFlagBits
    // In Vulkan, 0 means no timestamp support, and 36 means only the low 36 bits of a timestamp
    // count.
    uint32_t timestampValidBits{0};
    Extent3D minImageTransferGranularity;
    uint32_t queueTypeIndex{0};
};

} // namespace OxGpu
