/*
 * Reduces render pass options to a key of plain integers and hashes that key, so equal begins can
 * find the same cached render pass. Texture views enter the key by format alone, looked up through
 * the resource manager, so different views of one format give equal keys. Hashing from options
 * goes through the key as well, which keeps both hashes in step.
 */
#include <OxGpu/vulkan/VulkanRenderPassCaches.h>

#include <OxGpu/Hash.h>
#include <OxGpu/RenderPassCommandRecorderOptions.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>

namespace OxGpu {

namespace {

// Folds the fields in order, so swapping two of them changes the input of the hash. N must be at
// least 1, as fields[0] is read unconditionally.
template <std::size_t N> uint64_t hashAttachment(const std::array<uint32_t, N>& fields)
{
    uint64_t a = hashCombine(0, fnv4(fields[0]));
    for (std::size_t i = 1; i < N; ++i) {
        a = hashCombine(a, fnv4(fields[i]));
    }
    return a;
}

// A view that does not resolve yields Format::UNDEFINED, which is how a missing resolve view
// enters the key.
uint32_t formatOf(VulkanResourceManager& manager, Handle<TextureView_t> view)
{
    return static_cast<uint32_t>(manager.formatFromTextureView(view));
}

template <typename E> uint32_t u32(E value)
{
    return static_cast<uint32_t>(value);
}

} // namespace

RenderPassKey makeRenderPassKey(const RenderPassCommandRecorderOptions& options,
                                VulkanResourceManager& manager)
{
    RenderPassKey key;
    key.colorAttachments.reserve(options.colorAttachments.size());
    // Attachments with an unresolved view keep their slot, since the position in the list is part
    // of the key.
    for (const ColorAttachment& color : options.colorAttachments) {
        key.colorAttachments.push_back({formatOf(manager, color.view), formatOf(manager, color.resolveView),
                                        u32(color.loadOperation), u32(color.storeOperation),
                                        u32(color.initialLayout), u32(color.finalLayout)});
    }
    const DepthStencilAttachment& depth = options.depthStencilAttachment;
    // Without a depth view the optional stays empty, so leftover depth settings in the options
    // cannot split the cache.
    if (depth.view.isValid()) {
        key.depthStencilAttachment =
            std::array<uint32_t, 8>{formatOf(manager, depth.view),   formatOf(manager, depth.resolveView),
                                    u32(depth.depthLoadOperation),   u32(depth.depthStoreOperation),
                                    u32(depth.stencilLoadOperation), u32(depth.stencilStoreOperation),
                                    u32(depth.initialLayout),        u32(depth.finalLayout)};
    }
    key.samples = u32(options.samples);
    key.viewCount = options.viewCount;
    return key;
}

// Must cover nothing that operator== ignores, or equal keys could hash differently and miss each
// other in the map.
uint64_t hashRenderPassKey(const RenderPassKey& key)
{
    uint64_t seed = 0;
    for (const auto& color : key.colorAttachments) {
        seed = hashCombine(seed, fnv8(hashAttachment(color)));
    }
    if (key.depthStencilAttachment) {
        seed = hashCombine(seed, fnv8(hashAttachment(*key.depthStencilAttachment)));
    }
    seed = hashCombine(seed, fnv4(key.samples));
    seed = hashCombine(seed, fnv4(key.viewCount));
    return seed;
}

uint64_t hashRenderPassCommandRecorderOptions(const RenderPassCommandRecorderOptions& options,
                                              VulkanResourceManager& manager)
{
    return hashRenderPassKey(makeRenderPassKey(options, manager));
}

} // namespace OxGpu
