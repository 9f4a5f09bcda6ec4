/*
 * Creation settings for a semaphore, with no external handle type by default.
 */
#pragma once

#include <OxGpu/Enums.h>

#include <string_view>

namespace OxGpu {

struct GpuSemaphoreOptions
{
    std::string_view label;
    Flags externalSemaphoreHandleType{0}; // ExternalSemaphoreHandleTypeFlagBits
};

} // namespace OxGpu
