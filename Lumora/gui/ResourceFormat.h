#pragma once

#include <OxGpu/PipelineLayoutOptions.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Lumora {

// A buffer block or one of its members, as reflected from SPIR-V.
struct ResourceMember {
    std::string name;     // variable or member name; empty when the module carries none
    std::string typeName; // e.g. "Entity" for a uniform block of that type
    uint32_t offset{ 0 };
    uint32_t size{ 0 };
    std::vector<ResourceMember> members;

    bool operator==(const ResourceMember&) const = default;
};

// One descriptor binding; enum and flag fields carry Vulkan's numbers.
struct ResourceBinding {
    uint32_t binding{ 0 };
    uint32_t count{ 1 };  // product of the array dimensions
    uint32_t type{ 0 };   // descriptor type (6 uniform buffer, 8 dynamic uniform buffer, ...)
    uint32_t stages{ 0 }; // shader stage bits
    uint32_t flags{ 0 };  // binding flags for the bind-group layout
    ResourceMember block; // empty for non-buffer bindings
};

struct ResourceSet {
    uint32_t set{ 0 };
    std::vector<ResourceBinding> bindings;
};

// The reflected resource layout of a whole shader program.
struct ResourceFormat {
    std::vector<ResourceSet> resourceSets;
    std::vector<OxGpu::PushConstantRange> pushConstantRanges;

    // Compares what a pipeline layout is made of: set and binding numbers, counts, types and
    // stages, and the push-constant ranges. Binding flags and block descriptions are ignored.
    bool operator==(const ResourceFormat& other) const;
};

// One input of a vertex stage.
struct InputVariable {
    uint32_t location{ 0 };
    uint32_t format{ 0 }; // Vulkan format number, e.g. 106 for three 32-bit floats
    std::string name;
    std::string semantic; // HLSL semantic such as "POSITION"; empty when the module has none

    bool operator==(const InputVariable&) const = default;
};

// The shader program's name for the same record.
using ShaderAttribute = InputVariable;

struct ResourceSetMergeResult {
    bool ok{ true };
    std::vector<std::string> errors;
};

// Folds the sets that several stages declared into one set per set number, sorted by set
// number and, within a set, by binding number. Two declarations of one binding number that
// differ in type or count cannot be merged: both sets are kept and the result says why.
ResourceSetMergeResult mergeResourceSets(std::vector<ResourceSet>& sets);

} // namespace Lumora
