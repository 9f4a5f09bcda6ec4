#pragma once

#include <Lumora/gui/render/TextureStorage.h>
#include <Lumora/gui/render/algorithm/building_blocks/BindGroupHandler.h>

#include <OxGpu/Buffer.h>
#include <bindings/ScopedConnection.h>

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Lumora::Render::BuildingBlocks::BindGroups {

// The textures and uniform buffers of one resource set of a material. A texture whose GPU record
// changes is rewritten into the bind group of the current frame and, a frame later, into the
// other's. Bindings the material leaves empty get a 1x1 texture or a zeroed uniform buffer.
class MaterialBindGroupHandler : public BindGroupHandler
{
public:
    struct BindingState
    {
        OxGpu::Handle<OxGpu::Buffer_t> buffer; // null for textures
        TextureStorage::TextureResource* texture{nullptr};
        bool dirty{false};
        int32_t framesToUpdate{0};
        // Where frame 0's block starts, and the distance to frame 1's (0: one copy for both).
        uint64_t offset{0};
        uint64_t frameStride{0};
        // Ends with the state, so no texture outlives its link to a destroyed handler.
        OxBindings::ScopedConnection textureChanged;
    };

    MaterialBindGroupHandler(const MatchedResourceSet& resourceSet, const Material* material);

    std::unordered_map<uint32_t, BindingState> bindingStates;
    const Material* material;

private:
    static Options makeOptions(MaterialBindGroupHandler* self, uint32_t set);
    OxGpu::BindGroupEntry makeEntry(Renderer* renderer, const ResourceBinding& binding, uint32_t frameIndex);
    OxGpu::BindGroupEntry textureEntry(Renderer* renderer, const ResourceBinding& binding);
    OxGpu::BindGroupEntry uniformEntry(Renderer* renderer, const ResourceBinding& binding,
                                       uint32_t frameIndex);
    OxGpu::BindGroupEntry fallbackEntry(Renderer* renderer, const ResourceBinding& binding);
    void updateTextures(uint32_t frameIndex);
    void uploadUniforms(OxGpu::CommandRecorder* recorder, Renderer* renderer, uint32_t frameIndex);
    void releaseFallbacks(OxGpuUtils::ResourceDeleter* deleter);

    // Set when the collections are made; gives the stand-in texture to later rewrites.
    Renderer* m_renderer = nullptr;
    // Copied, so that the handler never refers into a program's reflection that has been redone.
    ResourceSet m_set;
    std::vector<std::pair<uint32_t, OxGpu::Buffer>> m_fallbackBuffers; // by binding number
};

} // namespace Lumora::Render::BuildingBlocks::BindGroups
