#pragma once

#include <cstdint>

namespace Lumora {

// Multisample counts, valued as the counts themselves (which are also Vulkan's sample-count bits).
enum class SamplesCount : uint32_t {
    Samples1 = 1,
    Samples2 = 2,
    Samples4 = 4,
    Samples8 = 8,
    Samples16 = 16,
    Samples32 = 32,
    Samples64 = 64
};

} // namespace Lumora
