/*
 * Compares the results of the render helper functions with fixed expected values: texture options,
 * the layout of upload data, layout barriers, the transform that applies to an entity and the line
 * width a device can draw. The upload tests tie two helpers together, since the offsets from
 * textureCopyRegions have to agree with the layer size from textureLayerSize. Barriers are checked
 * from three sides: a table of supported pairs, pairs that must throw, and the aspect mask chosen
 * by format.
 */
#include <Lumora/gui/Entity.h>
#include <Lumora/gui/SrtTransform.h>
#include <Lumora/gui/Texture2D.h>
#include <Lumora/gui/render/RenderUtils.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace Lumora;
using OxGpu::Format;
using OxGpu::TextureLayout;

namespace {

TEST(TextureOptionsFrom, ZeroSizesAndCountsBecomeOne)
{
    // Width and depth of 0 turn into 1 while height 7 is kept, giving {1, 7, 1}; Vulkan accepts no
    // image with a zero extent, level count or layer count.
    Texture2D texture;
    texture.format.set(Format::R8G8B8A8_UNORM);
    texture.width.set(0);
    texture.height.set(7);
    texture.depth.set(0);
    texture.mipLevels.set(0);
    texture.arrayLayers.set(0);
    texture.usage.set(0x6);
    OxGpu::TextureOptions options = Render::textureOptionsFrom(texture);
    EXPECT_EQ(options.extent, (OxGpu::Extent3D{1, 7, 1}));
    EXPECT_EQ(options.mipLevels, 1u);
    EXPECT_EQ(options.arrayLayers, 1u);
    EXPECT_EQ(options.type, OxGpu::TextureType::TextureType2D);
    EXPECT_EQ(options.format, Format::R8G8B8A8_UNORM);
    EXPECT_EQ(options.usage, 0x6u);
    EXPECT_EQ(options.memoryUsage, OxGpu::MemoryUsage::GpuOnly);
    EXPECT_EQ(options.initialLayout, TextureLayout::Undefined);
    EXPECT_EQ(options.externalMemoryHandleType, 0u);

    // The same texture is read again: counts that are not zero pass through unchanged.
    texture.mipLevels.set(1);
    texture.arrayLayers.set(3);
    options = Render::textureOptionsFrom(texture);
    EXPECT_EQ(options.mipLevels, 1u);
    EXPECT_EQ(options.arrayLayers, 3u);
}

TEST(TextureOptionsFrom, ExportableTexturesAskForAFileDescriptorHandle)
{
    Texture2D texture;
    texture.exportable.set(true);
    EXPECT_EQ(Render::textureOptionsFrom(texture).externalMemoryHandleType,
              uint32_t(OxGpu::ExternalMemoryHandleTypeFlagBits::OpaqueFD));
}

TEST(TextureOptionsFrom, TextureTypes)
{
    using TT = Texture::TextureType;
    using OT = OxGpu::TextureType;
    EXPECT_EQ(Render::toTextureType(TT::Texture1D), OT::TextureType1D);
    EXPECT_EQ(Render::toTextureType(TT::Texture2D), OT::TextureType2D);
    EXPECT_EQ(Render::toTextureType(TT::Texture3D), OT::TextureType3D);
    EXPECT_EQ(Render::toTextureType(TT::Cube), OT::TextureTypeCube);
    // A value outside the enum falls back to 2D instead of failing.
    EXPECT_EQ(Render::toTextureType(TT(9)), OT::TextureType2D);
}

TEST(TextureUploadLayout, RegionsAreLayerMajorAndTightlyPacked)
{
    // The levels of one layer take 4*2*4 = 32, 2*1*4 = 8 and 1*1*4 = 4 bytes, 44 in all. The
    // height reaches 1 at the second level and stays there. The second layer starts at 44, so its
    // levels lie at 44, 76 and 84.
    const OxGpu::Extent3D extent{4, 2, 1};
    EXPECT_EQ(Render::textureLayerSize(extent, 3, Format::R8G8B8A8_UNORM), 44u);
    const auto regions = Render::textureCopyRegions(extent, 3, 2, Format::R8G8B8A8_UNORM);
    ASSERT_EQ(regions.size(), 6u);
    const uint64_t offsets[] = {0, 32, 40, 44, 76, 84};
    const OxGpu::Extent3D extents[] = {{4, 2, 1}, {2, 1, 1}, {1, 1, 1}};
    // Levels run fastest: region 4 is level 4 % 3 = 1 of layer 4 / 3 = 1.
    for (size_t i = 0; i < regions.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(regions[i].bufferOffset, offsets[i]);
        EXPECT_EQ(regions[i].textureExtent, extents[i % 3]);
        EXPECT_EQ(regions[i].textureSubResource.mipLevel, i % 3);
        EXPECT_EQ(regions[i].textureSubResource.baseArrayLayer, i / 3);
        EXPECT_EQ(regions[i].textureSubResource.layerCount, 1u);
        EXPECT_EQ(regions[i].textureSubResource.aspectMask, 1u);
        // Zero row length and height tell Vulkan that the buffer data is tightly packed to the
        // extent.
        EXPECT_EQ(regions[i].bufferRowLength, 0u);
        EXPECT_EQ(regions[i].bufferTextureHeight, 0u);
    }
}

// An uncompressed format counts a single texel as its block, and a packed one its whole word:
// A2B10G10R10 is 2+10+10+10 = 32 bits, so 4 bytes. A compressed format counts the whole block, 16
// bytes for ASTC 8x8 although it covers 64 texels.
TEST(TextureUploadLayout, BytesPerTexelBlock)
{
    struct Case
    {
        Format format;
        uint32_t bytes;
    };
    for (const Case& c : {Case{Format::R8_UNORM, 1},
                          Case{Format::R8G8_UNORM, 2},
                          Case{Format::R16_SFLOAT, 2},
                          Case{Format::B8G8R8_UNORM, 3},
                          Case{Format::R8G8B8A8_SRGB, 4},
                          Case{Format::A2B10G10R10_UNORM_PACK32, 4},
                          Case{Format::R16G16_SFLOAT, 4},
                          Case{Format::R32_SFLOAT, 4},
                          Case{Format::R16G16B16_UNORM, 6},
                          Case{Format::R16G16B16A16_SFLOAT, 8},
                          Case{Format::R32G32_SFLOAT, 8},
                          Case{Format::R32G32B32_SFLOAT, 12},
                          Case{Format::R32G32B32A32_SFLOAT, 16},
                          Case{Format::B10G11R11_UFLOAT_PACK32, 4},
                          Case{Format::R5G6B5_UNORM_PACK16, 2},
                          Case{Format::BC1_RGBA_UNORM_BLOCK, 8},
                          Case{Format::BC3_UNORM_BLOCK, 16},
                          Case{Format::BC4_UNORM_BLOCK, 8},
                          Case{Format::BC7_SRGB_BLOCK, 16},
                          Case{Format::ASTC_8x8_UNORM_BLOCK, 16}}) {
        SCOPED_TRACE(uint32_t(c.format));
        EXPECT_EQ(Render::bytesPerTexelBlock(c.format), c.bytes);
    }
}

TEST(TextureUploadLayout, BlockCompressedLevelsCountWholeBlocks)
{
    // 8x8 BC1: 2x2 blocks of 8 bytes, then 4x4 (one block), 2x2 and 1x1 (one block each).
    EXPECT_EQ(Render::textureLayerSize({8, 8, 1}, 4, Format::BC1_RGB_UNORM_BLOCK), 32u + 8u + 8u + 8u);
    const auto regions = Render::textureCopyRegions({8, 8, 1}, 4, 1, Format::BC1_RGB_UNORM_BLOCK);
    ASSERT_EQ(regions.size(), 4u);
    // Offsets advance by whole blocks, to 32 and then to 32+8+8 = 48 for the last level, while the
    // extent stays in texels: 1x1, not rounded up to 4x4.
    EXPECT_EQ(regions[1].bufferOffset, 32u);
    EXPECT_EQ(regions[3].bufferOffset, 48u);
    EXPECT_EQ(regions[3].textureExtent, (OxGpu::Extent3D{1, 1, 1}));
    // ASTC 10x5 on 20x20: 2x4 blocks of 16 bytes.
    EXPECT_EQ(Render::textureLayerSize({20, 20, 1}, 1, Format::ASTC_10x5_SRGB_BLOCK), 128u);
}

struct TransitionCase
{
    TextureLayout from;
    TextureLayout to;
    // The source pair names the work to wait for and the writes to make available, the destination
    // pair the work that waits and how it will access the image.
    uint64_t srcStages;
    uint64_t srcAccess;
    uint64_t dstStages;
    uint64_t dstAccess;
};

class LayoutTransition : public testing::TestWithParam<TransitionCase>
{
};

TEST_P(LayoutTransition, MasksOfTheSupportedPairs)
{
    const TransitionCase& c = GetParam();
    const OxGpu::Handle<OxGpu::Texture_t> texture{4, 2};
    const auto barrier = Render::layoutTransitionBarrier(texture, Format::R8G8B8A8_UNORM, c.from, c.to);
    EXPECT_EQ(barrier.srcStages, c.srcStages);
    EXPECT_EQ(barrier.srcMask, c.srcAccess);
    EXPECT_EQ(barrier.dstStages, c.dstStages);
    EXPECT_EQ(barrier.dstMask, c.dstAccess);
    EXPECT_EQ(barrier.oldLayout, c.from);
    EXPECT_EQ(barrier.newLayout, c.to);
    EXPECT_EQ(barrier.texture, texture);
    // Equal indices on both sides mean that no queue ownership is transferred.
    EXPECT_EQ(barrier.srcQueueTypeIndex, 0xFFFFFFFFu);
    EXPECT_EQ(barrier.dstQueueTypeIndex, 0xFFFFFFFFu);
    EXPECT_EQ(barrier.range.baseMipLevel, 0u);
    // Vulkan takes an all-ones count as all remaining levels or layers, so the barrier needs no
    // knowledge of the texture's size.
    EXPECT_EQ(barrier.range.levelCount, 0xFFFFFFFFu);
    EXPECT_EQ(barrier.range.layerCount, 0xFFFFFFFFu);
}

using L = TextureLayout;
// Every pair that starts from Undefined has a source access of 0, as there are no earlier contents
// to keep. The last row mirrors the one from TransferDstOptimal to ShaderReadOnlyOptimal: source
// and destination masks change places.
INSTANTIATE_TEST_SUITE_P(
    Table, LayoutTransition,
    testing::Values(
        TransitionCase{L::Undefined, L::TransferDstOptimal, 0x1, 0, 0x1000, 0x1000},
        TransitionCase{L::Undefined, L::TransferSrcOptimal, 0x1, 0, 0x1000, 0x800},
        TransitionCase{L::Undefined, L::DepthStencilAttachmentOptimal, 0x1, 0, 0x100, 0x600},
        TransitionCase{L::Undefined, L::ColorAttachmentOptimal, 0x1, 0, 0x400, 0x180},
        TransitionCase{L::TransferSrcOptimal, L::ColorAttachmentOptimal, 0x1, 0, 0x400, 0x180},
        TransitionCase{L::Undefined, L::ShaderReadOnlyOptimal, 0x1, 0, 0x80, 0x20},
        TransitionCase{L::TransferDstOptimal, L::ShaderReadOnlyOptimal, 0x1000, 0x1000, 0x80, 0x20},
        TransitionCase{L::TransferDstOptimal, L::General, 0x1000, 0x1000, 0x1000, 0x8000},
        TransitionCase{L::ColorAttachmentOptimal, L::ShaderReadOnlyOptimal, 0x400, 0x100, 0x80, 0x20},
        TransitionCase{L::ShaderReadOnlyOptimal, L::TransferDstOptimal, 0x80, 0x20, 0x1000, 0x1000}));

TEST(LayoutTransitionRefusal, UnsupportedPairsThrow)
{
    // ShaderReadOnlyOptimal to itself is refused too, so a caller has to skip the call when that
    // layout does not change.
    for (auto [from, to] : {std::pair{L::ColorAttachmentOptimal, L::TransferDstOptimal},
                            std::pair{L::ShaderReadOnlyOptimal, L::ShaderReadOnlyOptimal},
                            std::pair{L::PresentSrc, L::ColorAttachmentOptimal}}) {
        // Caught by hand so that the message can be compared as well; reaching ADD_FAILURE means
        // nothing was thrown.
        try {
            Render::layoutTransitionBarrier({1, 1}, Format::R8G8B8A8_UNORM, from, to);
            ADD_FAILURE() << "accepted " << uint32_t(from) << " -> " << uint32_t(to);
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "unsupported layout transition!");
        }
    }
}

TEST(LayoutTransitionAspect, DepthFormatsTakeDepthAndStencilAspectsInEveryLayout)
{
    // The source is fixed at Undefined, which the table above pairs with both target layouts used
    // here.
    const auto aspect = [](Format format, TextureLayout to) {
        return Render::layoutTransitionBarrier({1, 1}, format, L::Undefined, to).range.aspectMask;
    };
    EXPECT_EQ(aspect(Format::D32_SFLOAT, L::DepthStencilAttachmentOptimal), 2u);
    // Aspects add up: depth is 2 and stencil 4, so a combined format gives 6.
    EXPECT_EQ(aspect(Format::D24_UNORM_S8_UINT, L::DepthStencilAttachmentOptimal), 6u);
    EXPECT_EQ(aspect(Format::D32_SFLOAT_S8_UINT, L::DepthStencilAttachmentOptimal), 6u);
    EXPECT_EQ(aspect(Format::S8_UINT, L::DepthStencilAttachmentOptimal), 4u);
    EXPECT_EQ(aspect(Format::R8G8B8A8_UNORM, L::ShaderReadOnlyOptimal), 1u);
    // A depth image read by shaders keeps its depth aspects.
    EXPECT_EQ(aspect(Format::D32_SFLOAT, L::ShaderReadOnlyOptimal), 2u);
    EXPECT_EQ(aspect(Format::D24_UNORM_S8_UINT, L::ShaderReadOnlyOptimal), 6u);
}

TEST(TransformComponent, NearestTransformUpTheTree)
{
    Entity root;
    auto* grandparentTransform = root.addComponent(std::make_unique<SrtTransform>());
    // The parent has no transform of its own, so the search from the child has to climb past it to
    // the root.
    Entity* parent = root.addChild(std::make_unique<Entity>());
    Entity* child = parent->addChild(std::make_unique<Entity>());
    EXPECT_EQ(Render::transformComponent(child), grandparentTransform);
    EXPECT_EQ(Render::transformComponent(&root), grandparentTransform);

    auto* own = child->addComponent(std::make_unique<SrtTransform>());
    EXPECT_EQ(Render::transformComponent(child), own);

    // Both a tree without a transform and a null entity give null, not an error.
    Entity lonely;
    EXPECT_EQ(Render::transformComponent(&lonely), nullptr);
    EXPECT_EQ(Render::transformComponent(nullptr), nullptr);
}

// Vulkan allows a line width other than 1 only with the wide-lines feature enabled.
TEST(DrawableLineWidth, WideLinesOnlyWhereTheDeviceEnabledThem)
{
    OxGpu::AdapterFeatures wide;
    wide.wideLines = true;
    const OxGpu::AdapterFeatures narrow;
    struct Case
    {
        float requested;
        const OxGpu::AdapterFeatures& features;
        float drawn;
    };
    // Without the feature the result is 1 whatever was asked, also for 0.5, so lowering only the
    // widths above 1 would not be enough.
    for (const Case& c : {Case{2.0f, wide, 2.0f}, Case{2.0f, narrow, 1.0f}, Case{1.0f, narrow, 1.0f},
                          Case{1.0f, wide, 1.0f}, Case{0.5f, narrow, 1.0f}}) {
        EXPECT_EQ(Render::drawableLineWidth(c.requested, c.features), c.drawn)
            << "width " << c.requested << (c.features.wideLines ? " with" : " without") << " wide lines";
    }
}

} // namespace
