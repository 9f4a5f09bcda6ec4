/*
 * Keeps bind groups for one kind of shader resource, sorted by layout, and binds them while draws
 * are recorded. Creation starts from a material: its program's resource format is searched for a
 * matching set, and one bind group per frame in flight is made on that program's layout, then
 * stored under the layout the caller passed. Binding later looks the collection up by that same
 * key. The uniform-buffer recipe ties its callbacks to one buffer the caller owns, so
 * updateResources has to make that buffer before collections are created or uploads recorded.
 */
#include "BindGroupHandler.h"

#include <Lumora/gui/Material.h>
#include <Lumora/gui/ShaderProgram.h>
#include <Lumora/gui/render/RenderUtils.h>
#include <Lumora/gui/render/Renderer.h>

#include <OxGpu/RenderPassCommandRecorder.h>
#include <OxGpuUtils/ResourceDeleter.h>

#include <algorithm>

namespace Lumora::Render::BuildingBlocks::BindGroups {

// Folds index and generation into one value. The shifted seed makes the order of the halves count,
// so index 1 with generation 2 normally hashes differently from index 2 with generation 1.
size_t BindGroupHandler::LayoutHash::operator()(const LayoutHandle& handle) const noexcept
{
    size_t seed = 0;
    for (uint32_t half : {handle.index, handle.generation})
        seed ^= std::hash<uint32_t>{}(half) + 0x9e3779b9 + (seed << 6) + (seed >> 2);
    return seed;
}

BindGroupHandler::BindGroupHandler(Options options) : options(std::move(options)) {}

// The first call for a layout decides its collection; later calls with another material change
// nothing. An empty result is stored as well, so the layout isn't tried again until
// releaseCollections.
void BindGroupHandler::createCollection(LayoutHandle layout, Renderer* renderer, const Material* material)
{
    if (!layout.isValid() || collections.contains(layout) || !options.create)
        return;
    collections.emplace(layout, options.create(layout, renderer, material));
}

void BindGroupHandler::bind(LayoutHandle layout, OxGpu::RenderPassCommandRecorder* recorder,
                            uint32_t frameIndex)
{
    if (!layout.isValid())
        return;
    auto it = collections.find(layout);
    if (it == collections.end())
        return;
    // A custom callback replaces the default binding, yet it too is reached only for layouts that
    // have an entry, even an empty one.
    if (options.bind) {
        options.bind(layout, recorder, frameIndex);
        return;
    }
    // An empty collection, as from a program without a matching set, leaves the recorder
    // untouched. Otherwise frameIndex picks the group directly and has to be 0 or 1.
    const auto& bindGroups = it->second.bindGroups;
    if (bindGroups.size() == 2)
        recorder->setBindGroup(options.set, bindGroups[frameIndex].handle());
}

void BindGroupHandler::update(uint32_t frameIndex)
{
    if (options.update)
        options.update(frameIndex);
}

void BindGroupHandler::updateResources(Renderer* renderer)
{
    if (options.updateResources)
        options.updateResources(renderer);
}

void BindGroupHandler::upload(OxGpu::CommandRecorder* recorder, Renderer* renderer, uint32_t frameIndex)
{
    if (options.upload)
        options.upload(recorder, renderer, frameIndex);
}

// Passes on what the installed callback owns, such as a uniform buffer. The bind groups stay in
// place until releaseCollections.
void BindGroupHandler::release(OxGpuUtils::ResourceDeleter* deleter)
{
    if (options.release)
        options.release(deleter);
}

void BindGroupHandler::releaseCollections(OxGpuUtils::ResourceDeleter* deleter)
{
    for (auto& [layout, collection] : collections) {
        if (collection.bindGroups.empty())
            continue;
        // Frames in flight may still use these bind groups, so ownership moves to the deleter
        // instead of ending here.
        auto& bucket = deleter->resourcesForCurrentFrame().bindGroups;
        for (OxGpu::BindGroup& bindGroup : collection.bindGroups)
            bucket.push_back(std::move(bindGroup));
        collection.bindGroups.clear();
    }
    collections.clear();
}

std::vector<MatchedResourceSet>
findResourceSetsForBindingsTarget(const ResourceFormat& format,
                                  const std::vector<StandardResourceType>& targets)
{
    std::vector<MatchedResourceSet> matches;
    for (const ResourceSet& set : format.resourceSets) {
        MatchedResourceSet match{set, {}};
        for (const ResourceBinding& binding : set.bindings) {
            const StandardResourceType type = standardResourceTypeFromName(binding.block.typeName);
            if (std::find(targets.begin(), targets.end(), type) != targets.end())
                match.bindings.emplace_back(binding);
        }
        // Sets without a wanted binding are dropped, so a returned match has at least one binding.
        if (!match.bindings.empty())
            matches.push_back(std::move(match));
    }
    return matches;
}

FindSetCallback firstResourceSetFor(StandardResourceType type)
{
    // The type is captured by value, so the callback can outlive this call. The first match
    // follows the order of the format's resource sets, not their set numbers.
    return [type](const ResourceFormat& format) -> std::optional<MatchedResourceSet> {
        auto matches = findResourceSetsForBindingsTarget(format, {type});
        if (matches.empty())
            return std::nullopt;
        return std::move(matches.front());
    };
}

BindGroupCollection createBindGroupCollection(Renderer* renderer, const Material* material,
                                              const FindSetCallback& findSet,
                                              const MakeEntryCallback& makeEntry)
{
    const ShaderProgram* program = material ? material->shaderProgram.get() : nullptr;
    if (!program)
        return {};
    const std::optional<MatchedResourceSet> match = findSet(program->resourceFormat());
    if (!match)
        return {};
    // The layout comes from the material's own program, whatever layout the caller keys on. A
    // material or program the storages have not processed gets nothing to bind.
    const auto* materialRecord = renderer->materialStorage()->resource(material);
    const auto* programRecord = materialRecord ? materialRecord->shaderProgramResources : nullptr;
    const uint32_t setNumber = match->set.get().set;
    if (!programRecord || setNumber >= programRecord->bindGroupLayoutHandles.size())
        return {};

    // Each frame gets its own group, so makeEntry can return a different buffer or range per
    // frame. Without makeEntry the groups are still created, but with no resources.
    BindGroupCollection collection{setNumber, {}};
    for (uint32_t frame = 0; frame < Renderer::framesInFlight; ++frame) {
        OxGpu::BindGroupOptions options;
        options.layout = programRecord->bindGroupLayoutHandles[setNumber];
        if (makeEntry) {
            for (const ResourceBinding& binding : match->bindings)
                options.resources.push_back(makeEntry(match->set, binding, frame));
        }
        collection.bindGroups.push_back(renderer->device()->createBindGroup(options));
    }
    return collection;
}

// The buffer pointer is captured by the callbacks, so the buffer object has to outlive the
// handler. `set` should equal the set number the programs declare for the block: binding goes by
// `set`, while the bind group's layout follows the set matched by type.
BindGroupHandler::Options uniformBufferOptions(uint32_t kind, uint32_t set, StandardResourceType type,
                                               OxGpu::Buffer* buffer, uint64_t size,
                                               std::function<std::vector<uint8_t>(Renderer*)> bytes)
{
    BindGroupHandler::Options options;
    options.kind = kind;
    options.set = set;
    options.create = [type, buffer](LayoutHandle, Renderer* renderer, const Material* material) {
        return createBindGroupCollection(
            renderer, material, firstResourceSetFor(type),
            [buffer](const ResourceSet&, const ResourceBinding& binding, uint32_t) {
                // The handle is read when the bind group is made and stays fixed in it. After
                // updateResources replaces the buffer, older collections have to be released and
                // created again.
                return OxGpu::BindGroupEntry{
                    binding.binding,
                    OxGpu::UniformBufferBinding{buffer->handle(), binding.block.offset, binding.block.size}};
            });
    };
    options.updateResources = [buffer, size](Renderer* renderer) {
        OxGpu::BufferOptions bufferOptions;
        bufferOptions.size = size;
        bufferOptions.usage = 0x10 | 0x2; // uniform buffer, transfer destination
        bufferOptions.memoryUsage = OxGpu::MemoryUsage::GpuOnly;
        *buffer = renderer->device()->createBuffer(bufferOptions);
    };
    options.upload = [buffer, bytes = std::move(bytes)](OxGpu::CommandRecorder* recorder, Renderer* renderer,
                                                        uint32_t) {
        // The bytes are produced anew at each upload, and they have to fit into the `size` bytes
        // the buffer was made with.
        const std::vector<uint8_t> data = bytes(renderer);
        recordBufferUpload(*recorder, *renderer->stagingContext(), buffer->handle(), data.data(),
                           data.size());
    };
    options.release = [buffer](OxGpuUtils::ResourceDeleter* deleter) {
        // Covers a release before updateResources ever made a buffer.
        if (buffer->isValid())
            deleter->resourcesForCurrentFrame().buffers.push_back(std::move(*buffer));
    };
    return options;
}

LayoutHandle layoutHandleAt(const std::vector<LayoutHandle>& layouts, uint32_t index)
{
    // An index past the end gives a default handle instead of an out-of-range read, for example
    // index 3 with two layouts.
    return index < layouts.size() ? layouts[index] : LayoutHandle{};
}

void createCollections(const std::vector<BindGroupHandler*>& handlers, Renderer* renderer,
                       const std::vector<LayoutHandle>& layouts, const Material* material)
{
    // Each handler takes the layout at its own set index: one with set 1 is keyed on layouts[1].
    for (BindGroupHandler* handler : handlers)
        handler->createCollection(layoutHandleAt(layouts, handler->options.set), renderer, material);
}

bool needsCollections(const std::vector<BindGroupHandler*>& handlers,
                      const std::vector<LayoutHandle>& layouts)
{
    // Handlers of one list gain their collections together, so the last one speaks for the list.
    bool found = false;
    for (const BindGroupHandler* handler : handlers) {
        found = std::any_of(layouts.begin(), layouts.end(), [handler](const LayoutHandle& layout) {
            return handler->collections.contains(layout);
        });
    }
    return !found;
}

} // namespace Lumora::Render::BuildingBlocks::BindGroups
