#pragma once

#include <Lumora/gui/ResourceFormat.h>
#include <Lumora/gui/ShaderIntrospection.h>

#include <OxGpu/BindGroup.h>
#include <OxGpu/BindGroupOptions.h>
#include <OxGpu/Buffer.h>
#include <OxGpu/Handle.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace OxGpu {
class CommandRecorder;
class RenderPassCommandRecorder;
} // namespace OxGpu
namespace OxGpuUtils {
class ResourceDeleter;
}

namespace Lumora {

class Material;
class Renderer;

namespace Render {

// The bind groups of one handler for one layout: one per frame in flight, or none when the
// shader program has no matching set.
struct BindGroupCollection
{
    uint32_t set{0};
    std::vector<OxGpu::BindGroup> bindGroups;
};

namespace BuildingBlocks::BindGroups {

using LayoutHandle = OxGpu::Handle<OxGpu::BindGroupLayout_t>;

// Owns the bind groups through which one kind of shader resource reaches the shaders, one
// collection per bind-group layout met. What it binds, uploads or refreshes comes from the
// callbacks its concrete kind installs; an empty callback makes its operation do nothing.
class BindGroupHandler
{
public:
    struct Options
    {
        uint32_t kind{0};
        uint32_t set{0}; // bind-group index, and the pipeline layout index collections are made for
        std::function<BindGroupCollection(LayoutHandle, Renderer*, const Material*)> create;
        std::function<void(uint32_t frameIndex)> update;
        std::function<void(LayoutHandle, OxGpu::RenderPassCommandRecorder*, uint32_t frameIndex)> bind;
        std::function<void(Renderer*)> updateResources;
        std::function<void(OxGpu::CommandRecorder*, Renderer*, uint32_t frameIndex)> upload;
        std::function<void(OxGpuUtils::ResourceDeleter*)> release;
    };

    struct LayoutHash
    {
        size_t operator()(const LayoutHandle& handle) const noexcept;
    };

    explicit BindGroupHandler(Options options);
    BindGroupHandler(const BindGroupHandler&) = delete;
    BindGroupHandler& operator=(const BindGroupHandler&) = delete;

    void createCollection(LayoutHandle layout, Renderer* renderer, const Material* material);
    void bind(LayoutHandle layout, OxGpu::RenderPassCommandRecorder* recorder, uint32_t frameIndex);
    void update(uint32_t frameIndex);
    void updateResources(Renderer* renderer);
    void upload(OxGpu::CommandRecorder* recorder, Renderer* renderer, uint32_t frameIndex);
    void release(OxGpuUtils::ResourceDeleter* deleter);
    // Hands every bind group to the deleter's current frame and forgets all collections.
    void releaseCollections(OxGpuUtils::ResourceDeleter* deleter);

    std::unordered_map<LayoutHandle, BindGroupCollection, LayoutHash> collections;
    const Options options;
};

// A resource set of a program and the bindings of it that stand for the wanted resources, in
// the set's order. Refers into the format it was found in.
struct MatchedResourceSet
{
    std::reference_wrapper<const ResourceSet> set;
    std::vector<std::reference_wrapper<const ResourceBinding>> bindings;
};

using FindSetCallback = std::function<std::optional<MatchedResourceSet>(const ResourceFormat&)>;
using MakeEntryCallback =
    std::function<OxGpu::BindGroupEntry(const ResourceSet&, const ResourceBinding&, uint32_t frameIndex)>;

// Every set with at least one binding whose block type classifies as one of the targets (None
// takes the bindings that classify as nothing, textures among them).
std::vector<MatchedResourceSet>
findResourceSetsForBindingsTarget(const ResourceFormat& format,
                                  const std::vector<StandardResourceType>& targets);

// A find-set callback giving the first set with a binding of the type, or none.
FindSetCallback firstResourceSetFor(StandardResourceType type);

// Two bind groups on the layout of the material's own program for the matched set; an empty
// collection when nothing matches or the program has no GPU record.
BindGroupCollection createBindGroupCollection(Renderer* renderer, const Material* material,
                                              const FindSetCallback& findSet,
                                              const MakeEntryCallback& makeEntry);

// Options of a handler that binds one uniform buffer of its own to the first set with a block
// of `type`: updateResources makes it GPU-only with `size` bytes (the previous one goes at
// once), upload records `bytes` into it, release hands it to the deleter.
BindGroupHandler::Options uniformBufferOptions(uint32_t kind, uint32_t set, StandardResourceType type,
                                               OxGpu::Buffer* buffer, uint64_t size,
                                               std::function<std::vector<uint8_t>(Renderer*)> bytes);

LayoutHandle layoutHandleAt(const std::vector<LayoutHandle>& layouts, uint32_t index);
void createCollections(const std::vector<BindGroupHandler*>& handlers, Renderer* renderer,
                       const std::vector<LayoutHandle>& layouts, const Material* material);
// True when the list is empty or its last handler has no collection for any of the layouts.
bool needsCollections(const std::vector<BindGroupHandler*>& handlers,
                      const std::vector<LayoutHandle>& layouts);

} // namespace BuildingBlocks::BindGroups
} // namespace Render
} // namespace Lumora
