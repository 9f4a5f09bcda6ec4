/*
 * Describes what a pipeline layout is built from: bind group layouts and push constant ranges.
 */
#pragma once

#include <OxGpu/Enums.h>
#include <OxGpu/Handle.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace OxGpu {

// In bytes, and Vulkan wants multiples of 4: a 64-byte matrix at offset 0 can be followed by a
// range at offset 64.
struct PushConstantRange {
    uint32_t offset{ 0 };
    uint32_t size{ 0 };
    Flags shaderStages{ 0 }; // ShaderStageFlagBits

    friend bool operator==(const PushConstantRange &, const PushConstantRange &) = default;
};

struct PipelineLayoutOptions {
    // Not a copy: the text must stay alive as long as the label is read.
    std::string_view label;
    std::vector<Handle<BindGroupLayout_t>> bindGroupLayouts; // set index = position
    std::vector<PushConstantRange> pushConstantRanges;
};

} // namespace OxGpu
