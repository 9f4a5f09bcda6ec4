/*
 * Records render passes on a live Vulkan device and checks what the resource manager caches,
 * shares and refuses. Most tests describe passes in RenderPassCommandRecorderOptions, run them
 * through record(), and then read the renderPasses and framebuffers maps of the device record,
 * whose sizes and keys show what was reused and what was derived. Others call the manager directly
 * to hash options, to begin a pass from raw begin options or to create a render pass from a full
 * description. The expected counts are exact, so they rest on a test starting with empty caches.
 */
#include "DrawingTestSupport.h"

#include <tests/OxGpu/support/GpuTest.h>
#include <tests/OxGpu/support/LogCapture.h>

#include <OxGpu/CommandRecorder.h>
#include <OxGpu/Fence.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <gtest/gtest.h>

using namespace OxGpu;
using namespace OxGpuTest;

namespace {

class GpuRenderPasses : public GpuTest
{
protected:
    // The device enables the swapchain extension, which needs the surface extension.
    GpuRenderPasses() : GpuTest({VK_KHR_SURFACE_EXTENSION_NAME}) {}

    // Looks the record up again by handle on each call and dereferences it unchecked, so the
    // device has to be alive. The reference is mutable, and the last test uses that to add to the
    // render pass cache.
    VulkanDevice& deviceRecord() { return *manager().getDevice(device().handle()); }

    // Fills in only the view and the final layout; everything else keeps its default. Tests then
    // change single fields of the result, so two attachments differ exactly where a test says so.
    static ColorAttachment attachmentFor(const TextureView& view)
    {
        ColorAttachment attachment;
        attachment.view = view.handle();
        attachment.finalLayout = TextureLayout::ColorAttachmentOptimal;
        return attachment;
    }

    // Begins and ends one pass per option set in one recording, then submits it and waits.
    void record(const std::vector<RenderPassCommandRecorderOptions>& passes)
    {
        CommandRecorder recorder = device().createCommandRecorder();
        for (const RenderPassCommandRecorderOptions& options : passes) {
            RenderPassCommandRecorder pass = recorder.beginRenderPass(options);
            // A failed ASSERT leaves only this helper, not the calling test. The recording is then
            // never submitted, and the test goes on to its own cache checks.
            ASSERT_TRUE(pass.isValid());
            // Vulkan does not allow render passes to nest, so each one ends before the next
            // begins, and the last one ends before finish().
            pass.end();
        }
        // Waiting here means the GPU is done with the framebuffers when record() returns, so a
        // test may release a view straight afterwards.
        submitAndWait(device(), recorder.finish());
    }
};

TEST_F(GpuRenderPasses, EqualAttachmentsShareOneRenderPassWhateverTheirClearValuesAndSubpassLayouts)
{
    ColorTarget target = makeColorTarget(device(), 16, 16);
    RenderPassCommandRecorderOptions first;
    first.colorAttachments = {attachmentFor(target.view)};
    first.colorAttachments[0].clearValue = {{1, 0, 0, 1}};
    RenderPassCommandRecorderOptions second = first;
    // The clear value and the layout used inside the subpass are the only differences from the
    // first pass. Neither may be part of the cache key, so two recorded passes leave one entry.
    second.colorAttachments[0].clearValue = {{0, 1, 0, 1}};
    second.colorAttachments[0].layout = TextureLayout::General;
    record({first, second});
    EXPECT_EQ(deviceRecord().renderPasses.size(), 1u);

    RenderPassCommandRecorderOptions otherFinalLayout = first;
    // The final layout does belong to the key. The earlier entry stays cached, so the count goes
    // from 1 to 2.
    otherFinalLayout.colorAttachments[0].finalLayout = TextureLayout::TransferSrcOptimal;
    record({otherFinalLayout});
    EXPECT_EQ(deviceRecord().renderPasses.size(), 2u);
}

TEST_F(GpuRenderPasses, RecorderOptionsHashReadsTheFormatsBehindTheViews)
{
    ColorTarget color = makeColorTarget(device(), 16, 16);
    ColorTarget resolve = makeColorTarget(device(), 16, 16);
    TextureOptions depthOptions;
    depthOptions.format = Format::D32_SFLOAT;
    depthOptions.extent = {16, 16, 1};
    depthOptions.usage = Flags(TextureUsageFlagBits::DepthStencilAttachmentBit);
    depthOptions.memoryUsage = MemoryUsage::GpuOnly;
    Texture depth = device().createTexture(depthOptions);
    TextureView depthView = depth.createView();

    // The options hold view handles and no formats, which is why the hash function also takes the
    // manager: it has to look up the format behind each view. Any change to the hashed fields,
    // their order or the combining step changes the constant below.
    RenderPassCommandRecorderOptions options;
    options.colorAttachments = {attachmentFor(color.view)};
    options.colorAttachments[0].resolveView = resolve.view.handle();
    options.colorAttachments[0].finalLayout = TextureLayout::TransferSrcOptimal;
    options.depthStencilAttachment.view = depthView.handle();
    // D32_SFLOAT has no stencil part, so there is nothing to load or store for it.
    options.depthStencilAttachment.stencilLoadOperation = AttachmentLoadOperation::DontCare;
    options.depthStencilAttachment.stencilStoreOperation = AttachmentStoreOperation::DontCare;
    // Worked out by hand: formats 37 (with a resolve of 37) and 126, FNV-1a and the combine step.
    EXPECT_EQ(hashRenderPassCommandRecorderOptions(options, manager()), 0x1f7991f774f29bf0ull);
}

TEST_F(GpuRenderPasses, DeletingAViewDropsOnlyTheFramebuffersThatNameIt)
{
    ColorTarget a = makeColorTarget(device(), 16, 16);
    ColorTarget b = makeColorTarget(device(), 16, 16);
    RenderPassCommandRecorderOptions onA;
    onA.colorAttachments = {attachmentFor(a.view)};
    RenderPassCommandRecorderOptions onB;
    onB.colorAttachments = {attachmentFor(b.view)};
    // The third pass repeats the first, so it has to find the framebuffer made for view a. Three
    // passes therefore leave two framebuffers, and one render pass, because both targets have
    // equal attachment descriptions.
    record({onA, onB, onA});
    EXPECT_EQ(deviceRecord().renderPasses.size(), 1u);
    ASSERT_EQ(deviceRecord().framebuffers.size(), 2u);

    // Copied while both views exist, to identify the surviving framebuffer by the one view it
    // should name.
    const Handle<TextureView_t> remaining = b.view.handle();
    // Assigning an empty view releases the old one. A framebuffer that names a destroyed view can
    // no longer be used, so its cache entry has to go with it, while the entry for b stays.
    a.view = TextureView();
    ASSERT_EQ(deviceRecord().framebuffers.size(), 1u);
    const FramebufferOptions& key = deviceRecord().framebuffers.begin()->first;
    EXPECT_EQ(key.attachments, std::vector<Handle<TextureView_t>>{remaining});
}

TEST_F(GpuRenderPasses, SizeAndLayersComeFromTheFirstColourAttachment)
{
    // Width 24, height 8, 3 layers and 1 view are all different, so a mix-up between the key's
    // fields would show. The options themselves set no framebuffer size.
    ColorTarget target = makeColorTarget(device(), 24, 8, 3);
    RenderPassCommandRecorderOptions options;
    options.colorAttachments = {attachmentFor(target.view)};
    record({options});
    ASSERT_EQ(deviceRecord().framebuffers.size(), 1u);
    const FramebufferOptions& key = deviceRecord().framebuffers.begin()->first;
    EXPECT_EQ(key.width, 24u);
    EXPECT_EQ(key.height, 8u);
    EXPECT_EQ(key.layers, 3u);
    EXPECT_EQ(key.viewCount, 1u);
}

TEST_F(GpuRenderPasses, MultiviewFramebufferHasOneLayer)
{
    // Multiview is an optional device feature, so the test is skipped rather than failed where it
    // is absent.
    if (!adapter()->features().multiview)
        GTEST_SKIP() << "the adapter has no multiview";
    ColorTarget target = makeColorTarget(device(), 16, 16, 2);
    RenderPassCommandRecorderOptions options;
    options.colorAttachments = {attachmentFor(target.view)};
    // With multiview, Vulkan requires a framebuffer layer count of 1, and the views select the
    // layers of the attachment instead. The target has two layers, yet the key must say 1 layer
    // and 2 views rather than copy the 2 from the texture.
    options.viewCount = 2;
    record({options});
    ASSERT_EQ(deviceRecord().framebuffers.size(), 1u);
    const FramebufferOptions& key = deviceRecord().framebuffers.begin()->first;
    EXPECT_EQ(key.layers, 1u);
    EXPECT_EQ(key.viewCount, 2u);
}

TEST_F(GpuRenderPasses, DepthOnlyPassTakesItsSizeFromTheOptions)
{
    TextureOptions depthOptions;
    depthOptions.format = Format::D32_SFLOAT;
    depthOptions.extent = {16, 16, 1};
    depthOptions.usage = Flags(TextureUsageFlagBits::DepthStencilAttachmentBit);
    depthOptions.memoryUsage = MemoryUsage::GpuOnly;
    Texture depth = device().createTexture(depthOptions);
    TextureView depthView = depth.createView();

    RenderPassCommandRecorderOptions options;
    options.depthStencilAttachment.view = depthView.handle();
    options.depthStencilAttachment.stencilLoadOperation = AttachmentLoadOperation::DontCare;
    options.depthStencilAttachment.stencilStoreOperation = AttachmentStoreOperation::DontCare;
    // Without a colour attachment there is no view to derive the size from, so the caller has to
    // give width, height and layers.
    options.framebufferWidth = 16;
    options.framebufferHeight = 16;
    options.framebufferArrayLayers = 1;
    record({options});
    ASSERT_EQ(deviceRecord().framebuffers.size(), 1u);
    EXPECT_EQ(deviceRecord().framebuffers.begin()->first.width, 16u);
}

TEST_F(GpuRenderPasses, ResolveViewWithoutMultisamplingIsLeftOutOfFramebufferAndClearValues)
{
    ColorTarget target = makeColorTarget(device(), 16, 16);
    ColorTarget unused = makeColorTarget(device(), 16, 16);
    RenderPassCommandRecorderOptions options;
    options.colorAttachments = {attachmentFor(target.view)};
    // The pass keeps its default sample count, so there is nothing to resolve. The view is
    // ignored: one attachment is expected in the framebuffer key, not two.
    options.colorAttachments[0].resolveView = unused.view.handle();
    // Created before the recording, whose messages it is searched for below. A render pass,
    // framebuffer and clear value list of unequal lengths would be reported there.
    LogCapture log;
    record({options});
    EXPECT_FALSE(log.contains("Mismatch between RenderPass"));
    const FramebufferOptions& key = deviceRecord().framebuffers.begin()->first;
    EXPECT_EQ(key.attachments.size(), 1u);
}

TEST_F(GpuRenderPasses, MultisampledPassMayResolveOnlySomeColourAttachments)
{
    // Bit 0x4 of a Vulkan sample count mask stands for 4 samples.
    if ((adapter()->properties().limits.framebufferColorSampleCounts & 0x4) == 0)
        GTEST_SKIP() << "the adapter cannot render with 4 samples";
    ColorTarget first = makeColorTarget(device(), 16, 16, 1, SampleCountFlagBits::Samples4Bit);
    ColorTarget second = makeColorTarget(device(), 16, 16, 1, SampleCountFlagBits::Samples4Bit);
    ColorTarget resolved = makeColorTarget(device(), 16, 16);
    RenderPassCommandRecorderOptions options;
    options.colorAttachments = {attachmentFor(first.view), attachmentFor(second.view)};
    // Only the first colour attachment gets a resolve target. Vulkan reads one resolve reference
    // per colour attachment, so the second needs an entry marked unused, which adds no attachment
    // of its own: 2 colour plus 1 resolve gives the 3 expected below.
    options.colorAttachments[0].resolveView = resolved.view.handle();
    options.samples = SampleCountFlagBits::Samples4Bit;
    // Validation rejects a resolve list shorter than the colour list.
    record({options});
    ASSERT_EQ(deviceRecord().renderPasses.size(), 1u);
    const VulkanRenderPass* renderPass = manager().getRenderPass(deviceRecord().renderPasses.begin()->second);
    // Checked with ASSERT because the next line dereferences the pointer.
    ASSERT_NE(renderPass, nullptr);
    EXPECT_EQ(renderPass->attachments.size(), 3u);
}

TEST_F(GpuRenderPasses, BeginWithBothOrNeitherOperationFails)
{
    ColorTarget target = makeColorTarget(device(), 16, 16);
    RenderPassCommandRecorderOptions options;
    options.colorAttachments = {attachmentFor(target.view)};
    // Run once only to put a matching render pass into the cache. Its handle is then reused, so
    // the refusals below come from the operations and not from the pass.
    record({options});
    const Handle<RenderPass_t> renderPass = deviceRecord().renderPasses.begin()->second;

    CommandRecorder recorder = device().createCommandRecorder();
    LogCapture log;
    RenderPassBeginOptions neither;
    neither.renderPass = renderPass;
    // The two empty optionals are the colour and the depth operation. An attachment must carry
    // exactly one of them, since that choice tells which kind of attachment it is.
    neither.attachments = {{target.view.handle(), {}, std::nullopt, std::nullopt}};
    EXPECT_FALSE(
        manager().createRenderPassCommandRecorder(device().handle(), recorder.handle(), neither).isValid());
    RenderPassBeginOptions both = neither;
    both.attachments[0].colorOperation = ColorOperation{};
    both.attachments[0].depthStencilOperation = DepthStencilOperation{};
    EXPECT_FALSE(
        manager().createRenderPassCommandRecorder(device().handle(), recorder.handle(), both).isValid());
    EXPECT_TRUE(
        log.contains("Both or none of the color and depth operations are defined!color has value is false "
                     "while depth has value is false"));
    EXPECT_TRUE(log.contains("color has value is true while depth has value is true"));

    RenderPassBeginOptions stale = neither;
    // This handle names no live render pass. The copied attachment still has no operation, so the
    // message expected below also shows that the lookup is reported even when the attachments are
    // wrong.
    stale.renderPass = Handle<RenderPass_t>{40, 9};
    EXPECT_FALSE(
        manager().createRenderPassCommandRecorder(device().handle(), recorder.handle(), stale).isValid());
    EXPECT_TRUE(log.contains("Unable to find render pass"));
    // The refused calls must not have opened a pass, since a command buffer cannot be ended inside
    // one.
    CommandBuffer commands = recorder.finish();
}

TEST_F(GpuRenderPasses, UnspecifiedDepthLayoutsTakeTheirAttachmentsFinalLayouts)
{
    RenderPassOptions options;
    AttachmentDescription color;
    color.samples = SampleCountFlagBits::Samples4Bit;
    AttachmentDescription depth;
    depth.format = Format::D32_SFLOAT;
    depth.samples = SampleCountFlagBits::Samples4Bit;
    depth.finalLayout = TextureLayout::DepthStencilAttachmentOptimal;
    AttachmentDescription depthResolve = depth;
    depthResolve.samples = SampleCountFlagBits::Samples1Bit;
    depthResolve.finalLayout = TextureLayout::DepthStencilReadOnlyOptimal;
    // The order matters, because the subpass refers to attachments by index: 0 is colour, 1 is
    // multisampled depth and 2 is the single-sampled depth resolve target.
    options.attachments = {color, depth, depthResolve};
    SubpassDescription subpass;
    subpass.colorAttachments = {{0, TextureLayout::MaxEnum, 0}};
    // MaxEnum marks the layout as unspecified, so creation has to take it from attachment 1, just
    // as the resolve reference below takes its own from attachment 2.
    subpass.depthAttachment = AttachmentReference{1, TextureLayout::MaxEnum, 0};
    subpass.depthResolveAttachment = AttachmentReference{2, TextureLayout::MaxEnum, 0};
    subpass.depthResolveMode = ResolveModeFlagBits::SampleZero;
    options.subpasses = {subpass};
    options.subpassDependencies.assign(defaultSubpassDependencies.begin(), defaultSubpassDependencies.end());
    // Bit 0x1 is Vulkan's sample-zero resolve mode, the one chosen above. The check comes before
    // creation, so an adapter without it never sees the description.
    if ((adapter()->properties().depthResolveProperties.supportedDepthResolveModes & 0x1) == 0)
        GTEST_SKIP() << "the adapter cannot resolve depth";

    // Validation checks the derived layouts: a depth reference in the read-only layout of the
    // resolve attachment's, or in the colour layout, would be rejected.
    const Handle<RenderPass_t> renderPass = manager().createRenderPass(device().handle(), options);
    ASSERT_TRUE(renderPass.isValid());
    // Deriving the reference layouts must leave the stored attachment descriptions as they were
    // given.
    EXPECT_EQ(manager().getRenderPass(renderPass)->attachments, options.attachments);
    // Handed to the device's cache so that the device destroys it.
    deviceRecord().renderPasses.emplace(RenderPassKey{{}, std::nullopt, 99, 99}, renderPass);
}

} // namespace
