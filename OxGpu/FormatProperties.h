#pragma once

#include <OxGpu/Enums.h>

namespace OxGpu {

// Vulkan format feature bits per tiling and for buffers.
struct FormatProperties
{
    Flags linearTilingFeatures{0};
    Flags optimalTilingFeatures{0};
    Flags bufferFeatures{0};
};

} // namespace OxGpu
