/*
 * Pins the hashes of render pass and framebuffer keys to fixed values, then checks that the render
 * pass cache tells similar keys apart. A failure in the fixed values means that the hashed fields,
 * their order or the mixing have changed.
 */
#include <OxGpu/FramebufferOptions.h>
#include <OxGpu/Hash.h>
#include <OxGpu/vulkan/VulkanRenderPassCaches.h>

#include <gtest/gtest.h>

using namespace OxGpu;

// Expected values were worked out by hand from FNV-1a and the combine step, independently of
// this code: cache keys must hash the same in every build.
TEST(RenderPassKeyHashing, Fnv1aOfFourZeroBytes)
{
    // Four zero bytes still change the hash, because FNV-1a multiplies by its prime after each
    // byte.
    EXPECT_EQ(fnv4(0), 0x4d25767f9dce13f5ull);
    EXPECT_EQ(fnv8(0x0123456789abcdefull), 0x37eb3f3347761c55ull);
}

TEST(RenderPassKeyHashing, RenderPassKeyOfOneColourAttachment)
{
    RenderPassKey key;
    key.colorAttachments.push_back({37, 0, 1, 0, 0, 6});
    EXPECT_EQ(hashRenderPassKey(key), 0x8619dfaa2e104eb7ull);
}

TEST(RenderPassKeyHashing, RenderPassKeyWithDepthMultisampledMultiview)
{
    RenderPassKey key;
    key.colorAttachments.push_back({37, 0, 1, 0, 0, 2});
    key.colorAttachments.push_back({44, 0, 0, 0, 2, 5});
    // Depth has eight words where a colour attachment has six, and it is optional, so keys with
    // and without it are both covered.
    key.depthStencilAttachment = std::array<uint32_t, 8>{126, 0, 1, 1, 2, 1, 0, 3};
    key.samples = 4;
    key.viewCount = 2;
    EXPECT_EQ(hashRenderPassKey(key), 0xb8d0db9b05213cb1ull);
}

TEST(RenderPassKeyHashing, RenderPassKeyWithoutAttachments)
{
    EXPECT_EQ(hashRenderPassKey(RenderPassKey{}), 0x8e02d178b6f7ddb9ull);
}

TEST(RenderPassKeyHashing, FramebufferKeys)
{
    FramebufferOptions key{{1, 1}, {{2, 1}, {3, 1}}, 64, 64, 1, 1};
    EXPECT_EQ(hashFramebufferKey(key), 0x75dd7666b7fdde60ull);
    FramebufferOptions multiview{{0, 3}, {}, 32, 16, 2, 2};
    EXPECT_EQ(hashFramebufferKey(multiview), 0x98868d07f8068b8cull);
}

TEST(RenderPassKeyHashing, KeysDifferingInAnyHashedFieldAreDistinctCacheEntries)
{
    RenderPassKey base;
    base.colorAttachments.push_back({37, 0, 1, 0, 0, 2});
    RenderPassCache cache;
    cache.emplace(base, Handle<RenderPass_t>{0, 1});

    // Each round starts from a fresh copy of base, so exactly one of the six words differs.
    for (std::size_t field = 0; field < 6; ++field) {
        RenderPassKey other = base;
        other.colorAttachments[0][field] += 1;
        EXPECT_EQ(cache.count(other), 0u) << "field " << field;
    }
    RenderPassKey moreSamples = base;
    moreSamples.samples = 4;
    EXPECT_EQ(cache.count(moreSamples), 0u);
    RenderPassKey twoViews = base;
    twoViews.viewCount = 2;
    EXPECT_EQ(cache.count(twoViews), 0u);
    // Shows that the misses above come from the differing fields and not from a lookup that never
    // finds anything.
    EXPECT_EQ(cache.count(base), 1u);
}
