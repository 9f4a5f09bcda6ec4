#pragma once

#include <OxGpu/Enums.h>

#include <string_view>

namespace OxGpu {

struct FenceOptions
{
    std::string_view label; // empty: unnamed
    bool createSignalled{false};
    Flags externalFenceHandleType{0}; // ExternalFenceHandleTypeFlagBits
};

} // namespace OxGpu
