/*
 * Builds and maintains the bind groups for one resource set of a material. Creation turns each
 * binding into an entry from the material's textures or uniform buffers, or into a fallback, and
 * records in bindingStates what later frames need. Update then rewrites changed textures one
 * frame's group at a time, and upload stages the uniform bytes and records copies into the frame's
 * block. Both work from the recorded states, so they have nothing to do until creation has run.
 */
#include "MaterialBindGroupHandler.h"

#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/Material.h>
#include <Lumora/gui/Texture.h>
#include <Lumora/gui/render/RenderUtils.h>
#include <Lumora/gui/render/Renderer.h>
#include <Lumora/gui/render/StagingContext.h>
#include <Lumora/gui/render/StandardUniformData.h>

#include <OxGpu/CommandRecorder.h>
#include <OxGpuUtils/ResourceDeleter.h>

#include <algorithm>

namespace Lumora::Render::BuildingBlocks::BindGroups {

namespace {

constexpr uint32_t materialKind = 2;
constexpr auto shaderReadOnly = OxGpu::TextureLayout::ShaderReadOnlyOptimal;

OxGpu::TextureViewSamplerBinding sampled(const TextureStorage::TextureResource& record)
{
    return {record.view.handle(), record.sampler.handle(), shaderReadOnly};
}

} // namespace

BindGroupHandler::Options MaterialBindGroupHandler::makeOptions(MaterialBindGroupHandler* self, uint32_t set)
{
    Options options;
    options.kind = materialKind;
    options.set = set;
    // Keeps the renderer for updateTextures, whose callback is given just a frame index.
    options.create = [self](LayoutHandle, Renderer* renderer, const Material* material) {
        self->m_renderer = renderer;
        // Always the handler's own set, whatever program format it is asked about.
        const auto ownSet = [self](const ResourceFormat&) {
            MatchedResourceSet match{self->m_set, {}};
            match.bindings.assign(self->m_set.bindings.begin(), self->m_set.bindings.end());
            return std::optional(match);
        };
        return createBindGroupCollection(
            renderer, material, ownSet,
            [self, renderer](const ResourceSet&, const ResourceBinding& binding, uint32_t frame) {
                return self->makeEntry(renderer, binding, frame);
            });
    };
    options.update = [self](uint32_t frameIndex) { self->updateTextures(frameIndex); };
    options.upload = [self](OxGpu::CommandRecorder* recorder, Renderer* renderer, uint32_t frameIndex) {
        self->uploadUniforms(recorder, renderer, frameIndex);
    };
    options.release = [self](OxGpuUtils::ResourceDeleter* deleter) { self->releaseFallbacks(deleter); };
    return options;
}

// The base is built before material and m_set, so makeOptions may capture this but must not read
// those members; the set number comes from the argument for that reason. Just the matched bindings
// are copied into m_set.
MaterialBindGroupHandler::MaterialBindGroupHandler(const MatchedResourceSet& resourceSet,
                                                   const Material* material)
    : BindGroupHandler(makeOptions(this, resourceSet.set.get().set)),
      material(material), m_set{resourceSet.set.get().set, {}}
{
    for (const ResourceBinding& binding : resourceSet.bindings)
        m_set.bindings.push_back(binding);
}

// Called per binding and frame. Two types are looked up in the material; the rest, such as a
// separate sampler or sampled image, go straight to the fallback.
OxGpu::BindGroupEntry MaterialBindGroupHandler::makeEntry(Renderer* renderer, const ResourceBinding& binding,
                                                          uint32_t frameIndex)
{
    switch (OxGpu::ResourceBindingType(binding.type)) {
    case OxGpu::ResourceBindingType::CombinedImageSampler:
        return textureEntry(renderer, binding);
    case OxGpu::ResourceBindingType::UniformBuffer:
        return uniformEntry(renderer, binding, frameIndex);
    default:
        return fallbackEntry(renderer, binding);
    }
}

OxGpu::BindGroupEntry MaterialBindGroupHandler::textureEntry(Renderer* renderer,
                                                             const ResourceBinding& binding)
{
    const auto& textures = material->textures.get();
    auto it = std::find_if(textures.begin(), textures.end(), [&](const Material::BindingAndTexture& entry) {
        return entry.set == m_set.set && entry.binding == binding.binding;
    });
    // No matching entry, an entry with a null texture and a texture without a GPU record all end
    // up as a null record, and so as the fallback.
    TextureStorage::TextureResource* record =
        it != textures.end() && it->texture ? renderer->textureResource(it->texture) : nullptr;
    if (!record)
        return fallbackEntry(renderer, binding);

    // Creation comes through here once per frame, so the state is started afresh; replacing it
    // also ends the earlier connection before a new one is made.
    BindingState& state = bindingStates[binding.binding];
    state = BindingState{};
    state.texture = record;
    // The signal just raises a flag. The descriptor is rewritten later by updateTextures, because
    // the other frame's group may still be in use when the texture changes.
    state.textureChanged = it->texture->changed.connect(
        [this, number = binding.binding](Texture*) { bindingStates[number].dirty = true; });
    // Checked after the state is recorded, so that a later change signal can still replace the
    // fallback with the real view.
    if (!record->view.isValid())
        return fallbackEntry(renderer, binding);
    return {binding.binding, sampled(*record)};
}

OxGpu::BindGroupEntry MaterialBindGroupHandler::uniformEntry(Renderer* renderer,
                                                             const ResourceBinding& binding,
                                                             uint32_t frameIndex)
{
    const auto& ubos = material->ubos.get();
    auto it = std::find_if(ubos.begin(), ubos.end(), [&](const Material::BindingAndUBO& entry) {
        return entry.set == m_set.set && entry.binding == binding.binding;
    });
    const BufferStorage::BufferResource* record =
        it != ubos.end() && it->buffer ? renderer->bufferStorage()->resource(it->buffer) : nullptr;
    // Leaving before a state is recorded means uploadUniforms does not try to copy into the zeroed
    // fallback buffer.
    if (!record || !record->buffer.isValid())
        return fallbackEntry(renderer, binding);

    BindingState& state = bindingStates[binding.binding];
    state = BindingState{};
    state.buffer = record->buffer.handle();
    // With a material offset of 256, a block offset of 0 and a frame stride of 512, frame 0 binds
    // byte 256 and frame 1 binds byte 768. With a stride of 0 both bind byte 256.
    state.offset = uint64_t(it->offset) + binding.block.offset;
    state.frameStride = it->buffer->hostVisible.get() ? record->frameStride : 0;
    return {binding.binding,
            OxGpu::UniformBufferBinding{state.buffer, uint32_t(state.offset + frameIndex * state.frameStride),
                                        binding.block.size}};
}

// A descriptor left without a resource is invalid without the null-descriptor feature, so what
// the material leaves empty reads a white texel or zeros instead.
OxGpu::BindGroupEntry MaterialBindGroupHandler::fallbackEntry(Renderer* renderer,
                                                              const ResourceBinding& binding)
{
    switch (OxGpu::ResourceBindingType(binding.type)) {
    case OxGpu::ResourceBindingType::Sampler:
        return {binding.binding,
                OxGpu::SamplerBinding{renderer->textureStorage()->fallbackResource()->sampler}};
    case OxGpu::ResourceBindingType::CombinedImageSampler:
        return {binding.binding, sampled(*renderer->textureStorage()->fallbackResource())};
    case OxGpu::ResourceBindingType::SampledImage:
        return {binding.binding, OxGpu::TextureViewBinding{
                                     renderer->textureStorage()->fallbackResource()->view, shaderReadOnly}};
    case OxGpu::ResourceBindingType::UniformBuffer: {
        // Made once per binding and shared by both frames' bind groups.
        auto found = std::find_if(m_fallbackBuffers.begin(), m_fallbackBuffers.end(),
                                  [&](const auto& entry) { return entry.first == binding.binding; });
        if (found == m_fallbackBuffers.end()) {
            // A block size of 0 still gives a 16-byte buffer, while a block of 80 bytes gets 80.
            const std::vector<uint8_t> zeros(std::max<uint32_t>(binding.block.size, 16), 0);
            // The insert may move the vector's storage, so found is taken from its result instead
            // of the old end iterator.
            found = m_fallbackBuffers.insert(
                m_fallbackBuffers.end(),
                {binding.binding, createUniformBuffer(*renderer->device(), *renderer->graphicsQueue(),
                                                      zeros.data(), zeros.size())});
        }
        return {binding.binding, OxGpu::UniformBufferBinding{found->second.handle(), 0, 0xFFFFFFFF}};
    }
    default:
        // Nothing else has a stand-in; the entry writes nothing.
        return {binding.binding, OxGpu::UnsupportedBinding{OxGpu::ResourceBindingType(binding.type)}};
    }
}

// Spreads a texture change over two frames. If it arrives before frame 0, the count goes to 2,
// group 0 is rewritten and 1 is left; frame 1 rewrites group 1 and leaves 0, and the next frame
// skips the binding. Another change in between sets the count back to 2, so both groups get the
// newest view.
void MaterialBindGroupHandler::updateTextures(uint32_t frameIndex)
{
    for (auto& [number, state] : bindingStates) {
        if (state.dirty)
            state.framesToUpdate = 2;
        // Uniform buffer states have no texture and drop out here.
        if (state.framesToUpdate <= 0 || !state.texture)
            continue;
        state.dirty = false;
        --state.framesToUpdate;
        // A record left without an image (its texture did not load, or the device could not make
        // it) shows the stand-in: the view it had is on its way to the deleter.
        const TextureStorage::TextureResource& shown =
            state.texture->view.isValid() ? *state.texture
                                          : *m_renderer->textureStorage()->fallbackResource();
        // The same binding exists in the groups of each pipeline layout, so all of them are
        // rewritten; a collection without a group for this frame is passed over.
        for (auto& [layout, collection] : collections) {
            if (collection.bindGroups.size() > frameIndex)
                collection.bindGroups[frameIndex].update({number, sampled(shown)});
        }
    }
}

// Records transfer commands, so it belongs before the draws that read the blocks. The bytes are
// built again on each call, whether or not the material changed.
void MaterialBindGroupHandler::uploadUniforms(OxGpu::CommandRecorder* recorder, Renderer* renderer,
                                              uint32_t frameIndex)
{
    for (const auto& [number, state] : bindingStates) {
        // Texture states have a null buffer and need no upload.
        if (!state.buffer.isValid())
            continue;
        const std::vector<uint8_t> bytes = materialUniformData(material, options.set, number);
        // Without bytes for this binding the buffer keeps its present contents.
        if (bytes.empty())
            continue;
        // Only this frame's copy: the other one may still be read by the frame in flight.
        const StagingContext::StagedData staged =
            renderer->stagingContext()->allocate(bytes.data(), bytes.size());
        // When no staging space is given, the copy is left out and the block keeps its previous
        // values.
        if (!staged.buffer.isValid())
            continue;
        // The destination is the address uniformEntry bound for this frame: offset 256 and stride
        // 512 give byte 768 for frame 1.
        recorder->copyBuffer({.src = staged.buffer,
                              .srcOffset = staged.offset,
                              .dst = state.buffer,
                              .dstOffset = state.offset + frameIndex * state.frameStride,
                              .byteSize = bytes.size()});
    }
}

// Buffers go to the deleter instead of being destroyed at once, as a frame in flight may still
// read them. Clearing the list matters too: a moved-from buffer left in it would be found by its
// binding number and bound again.
void MaterialBindGroupHandler::releaseFallbacks(OxGpuUtils::ResourceDeleter* deleter)
{
    if (m_fallbackBuffers.empty())
        return;
    auto& buffers = deleter->resourcesForCurrentFrame().buffers;
    for (auto& [number, buffer] : m_fallbackBuffers)
        buffers.push_back(std::move(buffer));
    m_fallbackBuffers.clear();
}

} // namespace Lumora::Render::BuildingBlocks::BindGroups
