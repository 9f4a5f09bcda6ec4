#pragma once

#include <OxGpu/Enums.h>
#include <OxGpu/Handle.h>

namespace OxGpu {

struct CommandRecorderOptions
{
    Handle<Queue_t> queue; // null: the device's first queue
    CommandBufferLevel level{CommandBufferLevel::Primary};
};

} // namespace OxGpu
