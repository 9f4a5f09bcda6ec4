/*
 * Describes the slots of a bind group layout: their number, kind, array size and visible shader
 * stages.
 */
#pragma once

#include <OxGpu/Enums.h>
#include <OxGpu/Handle.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace OxGpu {

struct ResourceBindingLayout
{
    uint32_t binding{0};
    uint32_t count{1};
    ResourceBindingType resourceType{ResourceBindingType::UniformBuffer};
    Flags shaderStages{0}; // ShaderStageFlagBits
    Flags flags{0};        // ResourceBindingFlagBits
    std::vector<Handle<Sampler_t>> immutableSamplers;

    // Compares member by member, including immutable samplers in their stored order, so the same
    // samplers listed differently are unequal.
    friend bool operator==(const ResourceBindingLayout&, const ResourceBindingLayout&) = default;
};

struct BindGroupLayoutOptions
{
    std::string_view label;
    std::vector<ResourceBindingLayout> bindings;
    Flags flags{0}; // VkDescriptorSetLayoutCreateFlags
};

} // namespace OxGpu
