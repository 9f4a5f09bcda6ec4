#pragma once

#include <OxGpu/Buffer.h>

#include <cstdint>
#include <vector>

namespace Lumora {

// One page of per-object world matrices, bound with a dynamic offset of slot x stride.
struct ModelMatrixUBO
{
    static constexpr uint64_t byteSize = 16000;

    OxGpu::Buffer buffer;
    std::vector<bool> usedSlots;
    std::vector<uint8_t> data; // host copy, uploaded whole every frame
    uint64_t stride{64};
};

} // namespace Lumora
