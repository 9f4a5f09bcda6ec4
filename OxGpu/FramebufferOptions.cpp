/*
 * Hashes a framebuffer cache key by folding its fields one by one into a 64-bit seed, so equal
 * keys hash equally.
 */
#include <OxGpu/FramebufferOptions.h>

#include <OxGpu/Hash.h>

namespace OxGpu {

namespace {

template<typename T>
uint64_t hashHandle(Handle<T> handle)
{
    return hashCombine(hashCombine(0, fnv4(handle.index)), fnv4(handle.generation));
}

} // namespace

uint64_t hashFramebufferKey(const FramebufferOptions &options)
{
    uint64_t seed = hashCombine(0, hashHandle(options.renderPass));
    uint64_t views = 0;
    // Folding depends on order, as key equality does: views A, B and B, A are different keys.
    for (Handle<TextureView_t> view : options.attachments)
        views = hashCombine(views, hashHandle(view));
    seed = hashCombine(seed, views);
    for (uint32_t value : { options.width, options.height, options.layers, options.viewCount })
        seed = hashCombine(seed, fnv4(value));
    return seed;
}

} // namespace OxGpu
