#pragma once

#include <OxGpu/Enums.h>
#include <OxGpu/TextureOptions.h>

#include <cstdint>

namespace OxGpu {

// One queue family of an adapter.
struct AdapterQueueType
{
    Flags flags{0}; // QueueFlagBits
    uint32_t availableQueues{0};
    uint32_t timestampValidBits{0};
    Extent3D minImageTransferGranularity;
};

} // namespace OxGpu
