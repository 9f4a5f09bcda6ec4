/*
 * Creates the per-target attachments of the stereo forward algorithm on a real device and inspects
 * the images that result. The parameterised attachment test runs init on an offscreen target,
 * compares usage, extent, layers and format, then records a pass with the null pipeline so that
 * the pieces are also used together. The other tests fill in a record by hand and call one
 * creation step on it, to look at the colour usage or the stencil flag alone. Records hold GPU
 * objects, so they are released while the renderer's device still exists.
 */
#include "../render/RendererFixture.h"
#include "StereoForwardTestSupport.h"

#include <Lumora/gui/render/OffscreenRenderAreaManager.h>
#include <Lumora/gui/render/OffscreenRenderTarget.h>
#include <Lumora/gui/render/stereo_forward/RenderTargetData.h>

#include <OxGpu/Adapter.h>
#include <OxGpu/RenderPassCommandRecorder.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <gtest/gtest.h>

using namespace Lumora;
using Record = StereoForwardAlgorithm::RenderTargetData;

namespace {

// Vulkan's image usage bits as plain numbers, to be compared with the usage stored for a created
// texture.
constexpr OxGpu::Flags colorAttachment = 0x10;
constexpr OxGpu::Flags sampled = 0x4;
constexpr OxGpu::Flags depthAttachment = 0x20;

struct StencilCase
{
    OxGpu::Format format;
    bool stencil;
};

// Serves TEST_F as well as TEST_P. A TEST_F body must not call GetParam, since a parameter is set
// for TEST_P alone.
class GpuRenderTargetDataImages : public RendererFixture, public ::testing::WithParamInterface<StencilCase>
{
};

struct AttachmentCase
{
    uint32_t samples;
    uint32_t layers;
    uint32_t width; // 0: the images are one pixel wide
    uint32_t usageFlags;
    // With one sample the depth image itself is sampled later, so it carries both bits. With
    // several, the resolve image takes the sampled bit and this one is an attachment only.
    OxGpu::Flags depthUsage;
    OxGpu::Flags msaaColorUsage; // 0: no multisampled images
};

class GpuRenderTargetData : public RendererFixture, public ::testing::WithParamInterface<AttachmentCase>
{
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        if (HasFatalFailure())
            return;
        targets =
            std::make_unique<OffscreenRenderAreaManager>(renderer->device(), renderer->resourceDeleter());
    }
    // Goes from user to owner: the record refers to a target, the targets were made with the
    // renderer's device. The release also runs after a skipped test and after one that released
    // the record itself, so it has to accept an empty record.
    void TearDown() override
    {
        record.release();
        targets.reset();
        RendererFixture::TearDown();
    }

    const OxGpu::VulkanTexture* texture(const OxGpu::Texture& t) { return manager().getTexture(t.handle()); }

    // A pass over the record's attachments drawing with its null pipeline: the validation layer
    // checks that images, views, sample counts and view count fit together.
    void drawNothing(RenderTarget& target)
    {
        submit([&](OxGpu::CommandRecorder& recorder) {
            OxGpu::ColorAttachment color;
            // With several samples the pass draws into the record's own image and resolves into
            // the target; with one sample it draws into the target directly.
            if (record.samples > 1) {
                color.view = record.msaaColorView.handle();
                color.resolveView = target.view(0);
            } else {
                color.view = target.view(0);
            }
            color.finalLayout = OxGpu::TextureLayout::ColorAttachmentOptimal;
            OxGpu::RenderPassCommandRecorderOptions pass;
            pass.colorAttachments = {color};
            pass.depthStencilAttachment.view = record.depthView.handle();
            pass.depthStencilAttachment.stencilLoadOperation = OxGpu::AttachmentLoadOperation::DontCare;
            pass.depthStencilAttachment.stencilStoreOperation = OxGpu::AttachmentStoreOperation::DontCare;
            // Sample count and view count have to agree with those the null pipeline was built
            // for. Two layers give two views, so one draw reaches both layers.
            pass.samples = OxGpu::SampleCountFlagBits(record.samples);
            pass.viewCount = target.layers();
            OxGpu::RenderPassCommandRecorder recording = recorder.beginRenderPass(pass);
            recording.setPipeline(record.nullPipeline.handle());
            const auto [width, height] = record.renderExtent();
            // A target of width 0 has images one pixel wide, and Vulkan requires a viewport width
            // above zero, so the width is raised to 1 here too.
            recording.setViewport({0, 0, float(std::max(width, 1u)), float(height), 0, 1});
            recording.draw({3, 1, 0, 0});
            recording.end();
        });
    }

    std::unique_ptr<OffscreenRenderAreaManager> targets;
    Record record;
};

TEST_P(GpuRenderTargetData, MakesTheAttachmentsOfItsSampleCountAndLayers)
{
    const AttachmentCase& c = GetParam();
    // The limit is a bit mask in which each bit's value is its sample count, so 4 samples are
    // tested with 4 directly. One sample needs no test, as every device offers it.
    if (c.samples > 1 &&
        !(renderer->device()->adapter()->properties().limits.framebufferColorSampleCounts & c.samples))
        GTEST_SKIP() << c.samples << " samples are not offered by this device";
    OffscreenRenderTarget* target = targets->create(0, c.width, 4, 1.0f, c.layers, c.usageFlags);
    ASSERT_NE(target, nullptr);

    record.init(renderer->device(), target, c.samples, c.layers);

    EXPECT_EQ(record.target, target);
    EXPECT_EQ(record.samples, c.samples);
    EXPECT_EQ(record.depthFormat, target->depthFormat());
    // For width 0 this is 1x4x1: the images keep a valid size although the target has no area.
    const OxGpu::Extent3D extent{std::max(c.width, 1u), 4, 1};
    const OxGpu::VulkanTexture* depth = texture(record.depthTexture);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(depth->usage, c.depthUsage);
    EXPECT_EQ(depth->extent, extent);
    EXPECT_EQ(depth->arrayLayers, c.layers);
    EXPECT_EQ(depth->format, target->depthFormat());
    EXPECT_TRUE(record.depthView.isValid());
    if (c.msaaColorUsage) {
        const OxGpu::VulkanTexture* color = texture(record.msaaColorTexture);
        const OxGpu::VulkanTexture* resolve = texture(record.depthResolveTexture);
        ASSERT_NE(color, nullptr);
        ASSERT_NE(resolve, nullptr);
        EXPECT_EQ(color->usage, c.msaaColorUsage);
        // A resolve needs the same format on both sides, so the multisampled image follows the
        // target's.
        EXPECT_EQ(color->format, target->colorFormat());
        EXPECT_EQ(color->arrayLayers, c.layers);
        EXPECT_EQ(resolve->usage, depthAttachment | sampled);
        EXPECT_EQ(resolve->extent, extent);
        EXPECT_EQ(resolve->arrayLayers, c.layers);
        EXPECT_TRUE(record.msaaColorView.isValid());
        EXPECT_TRUE(record.depthResolveView.isValid());
    } else {
        EXPECT_FALSE(record.msaaColorTexture.isValid());
        EXPECT_FALSE(record.msaaColorView.isValid());
        EXPECT_FALSE(record.depthResolveTexture.isValid());
        EXPECT_FALSE(record.depthResolveView.isValid());
    }
    // Fatal on failure, because drawNothing binds this pipeline.
    ASSERT_TRUE(record.nullPipeline.isValid());
    EXPECT_TRUE(record.nullPipelineLayout.isValid());

    drawNothing(*target);

    // Released explicitly to see the handles turn invalid; the target belongs to the manager and
    // stays.
    record.release();
    EXPECT_FALSE(record.nullPipeline.isValid());
    EXPECT_FALSE(record.depthTexture.isValid());
    EXPECT_FALSE(record.depthView.isValid());
    EXPECT_FALSE(record.msaaColorTexture.isValid());
    EXPECT_FALSE(record.depthResolveTexture.isValid());
}

constexpr uint32_t transferSource = uint32_t(RenderTargetUsageFlags::TransferSource);
constexpr uint32_t sampledTarget = uint32_t(RenderTargetUsageFlags::Sampled);

INSTANTIATE_TEST_SUITE_P(
    GpuAttachments, GpuRenderTargetData,
    // Offscreen targets are always sampled, so their multisampled colour images are too.
    ::testing::Values(AttachmentCase{1, 1, 8, transferSource, depthAttachment | sampled, 0},
                      AttachmentCase{4, 1, 8, transferSource, depthAttachment, colorAttachment | sampled},
                      // Two layers: array views and a two-view null pipeline.
                      AttachmentCase{1, 2, 8, transferSource, depthAttachment | sampled, 0},
                      AttachmentCase{4, 2, 8, transferSource | sampledTarget, depthAttachment,
                                     colorAttachment | sampled},
                      AttachmentCase{1, 1, 0, transferSource, depthAttachment | sampled, 0}));

TEST_F(GpuRenderTargetDataImages, AMultisampledColourImageIsSampledOnlyWhenTheTargetIs)
{
    if (!(renderer->device()->adapter()->properties().limits.framebufferColorSampleCounts & 4))
        GTEST_SKIP() << "4 samples are not offered by this device";
    // Usage 0 should give 0x10, the attachment bit alone, and the sampled target 0x14, with 0x4
    // added.
    for (const uint32_t usage : {0u, sampledTarget}) {
        FakeRenderTarget target;
        target.setExtent(4, 4);
        target.setUsageFlags(usage);
        Record record;
        // Sets device, target and sample count by hand in place of init, so that this one step can
        // run on a fake target.
        record.device = renderer->device();
        record.target = &target;
        record.samples = 4;

        record.createMsaaColorTexture();

        const OxGpu::VulkanTexture* color = manager().getTexture(record.msaaColorTexture.handle());
        ASSERT_NE(color, nullptr);
        EXPECT_EQ(color->usage, usage ? colorAttachment | sampled : colorAttachment) << usage;
        // Released in each round, before the fake target it points to goes out of scope.
        record.release();
    }
}

TEST_P(GpuRenderTargetDataImages, NotesWhetherTheDepthFormatHasStencil)
{
    const StencilCase& c = GetParam();
    constexpr uint32_t depthStencilAttachmentFeature = 0x200;
    // Vulkan does not oblige a device to support each of these formats as a depth attachment; the
    // combined 24-bit and 32-bit stencil formats in particular are alternatives. An absent one is
    // skipped.
    if (!(renderer->device()->adapter()->formatProperties(c.format).optimalTilingFeatures &
          depthStencilAttachmentFeature))
        GTEST_SKIP() << "format " << uint32_t(c.format) << " cannot be a depth attachment here";
    FakeRenderTarget target;
    target.setExtent(4, 4);
    target.depth = c.format;
    Record record;
    record.device = renderer->device();
    record.target = &target;

    record.createDepthTextures();

    EXPECT_EQ(record.depthFormat, c.format);
    EXPECT_EQ(record.depthHasStencil, c.stencil);
    EXPECT_TRUE(record.depthTexture.isValid());
    record.release();
}

INSTANTIATE_TEST_SUITE_P(GpuFormats, GpuRenderTargetDataImages,
                         ::testing::Values(StencilCase{OxGpu::Format::D32_SFLOAT, false},
                                           StencilCase{OxGpu::Format::D16_UNORM, false},
                                           StencilCase{OxGpu::Format::D16_UNORM_S8_UINT, true},
                                           StencilCase{OxGpu::Format::D24_UNORM_S8_UINT, true},
                                           StencilCase{OxGpu::Format::D32_SFLOAT_S8_UINT, true}));

} // namespace
