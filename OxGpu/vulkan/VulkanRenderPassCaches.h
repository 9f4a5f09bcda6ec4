#pragma once

#include <OxGpu/Handle.h>

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

namespace OxGpu {

struct RenderPassCommandRecorderOptions;
class VulkanResourceManager;

// What a render pass made for a recorder depends on. Clear values, subpass layouts and resolve
// modes are left out, so begins that differ only in those share one render pass.
struct RenderPassKey
{
    // format, resolve format (0 without one), load, store, initial layout, final layout
    std::vector<std::array<uint32_t, 6>> colorAttachments;
    // format, resolve format, depth load, depth store, stencil load, stencil store, initial, final
    std::optional<std::array<uint32_t, 8>> depthStencilAttachment;
    uint32_t samples{1};
    uint32_t viewCount{1};

    friend bool operator==(const RenderPassKey&, const RenderPassKey&) = default;
};

RenderPassKey makeRenderPassKey(const RenderPassCommandRecorderOptions& options,
                                VulkanResourceManager& manager);
uint64_t hashRenderPassKey(const RenderPassKey& key);
uint64_t hashRenderPassCommandRecorderOptions(const RenderPassCommandRecorderOptions& options,
                                              VulkanResourceManager& manager);

struct RenderPassKeyHash
{
    std::size_t operator()(const RenderPassKey& key) const noexcept { return hashRenderPassKey(key); }
};

// Entries compare every hashed field, so two keys whose hashes collide never share a render pass.
using RenderPassCache = std::unordered_map<RenderPassKey, Handle<RenderPass_t>, RenderPassKeyHash>;

} // namespace OxGpu
