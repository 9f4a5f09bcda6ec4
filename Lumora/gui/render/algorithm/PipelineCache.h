#pragma once

#include <OxGpu/GraphicsPipeline.h>
#include <OxGpu/GraphicsPipelineOptions.h>
#include <OxGpu/Handle.h>
#include <OxGpu/RayTracingPipeline.h>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Lumora {

class RenderStateSet;
class ShaderProgram;

namespace Render {

// The 64-bit hash of what a pipeline is built from. Only the hash is kept: two combinations
// with the same hash share one pipeline.
struct PipelineKey
{
    uint64_t value{0};

    // Any argument may be null; it then takes no part in the key.
    static uint64_t computeHash(const OxGpu::VertexOptions* vertexFormat, const ShaderProgram* program,
                                const RenderStateSet* states, uint64_t viewCount);

    friend bool operator==(const PipelineKey&, const PipelineKey&) = default;
};

// Cleanups an entry survives without being asked for.
constexpr uint16_t pipelineUnusedFrameLimit = 10;

struct GraphicsPipeline
{
    OxGpu::GraphicsPipeline pipeline;
    // Acquired from the algorithm's layout cache; released when the entry goes.
    OxGpu::Handle<OxGpu::PipelineLayout_t> pipelineLayout;
    // The program's bind-group layouts, by set number.
    std::vector<OxGpu::Handle<OxGpu::BindGroupLayout_t>> bindGroupLayouts;
    uint16_t unusedFrames{pipelineUnusedFrameLimit};
    // Where the draws bind constantVertexInputBytes zero bytes for the inputs the mesh lacks.
    std::optional<uint32_t> constantInputBinding;
};

struct RayTracingPipeline
{
    OxGpu::RayTracingPipeline pipeline;
    OxGpu::Handle<OxGpu::PipelineLayout_t> pipelineLayout;
    std::vector<OxGpu::Handle<OxGpu::BindGroupLayout_t>> bindGroupLayouts;
    uint16_t unusedFrames{pipelineUnusedFrameLimit};
};

struct PipelineKeyHasher
{
    size_t operator()(const PipelineKey& key) const { return size_t(key.value); }
};

// Node-based, so a pointer to an entry stays valid until that entry is erased.
template <typename Entry, typename Key = PipelineKey>
using PipelineCache = std::unordered_map<Key, Entry, PipelineKeyHasher>;

} // namespace Render
} // namespace Lumora
