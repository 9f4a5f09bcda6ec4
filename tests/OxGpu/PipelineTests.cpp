/*
 * Builds real graphics pipelines on the GPU and checks who owns the render pass behind them, how
 * its attachments are laid out, which bad options make creation fail, and that specialization
 * constants change what is drawn. Most tests start from the ready-made triangle parts and reuse
 * its shaders and layout in pipelines of their own. Handles are looked up in the resource manager
 * before and after an owner is dropped to see what was destroyed with it. The last test goes the
 * whole way: create, draw, wait, read back and compare a pixel.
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

class GpuGraphicsPipelines : public GpuTest
{
protected:
    // The device enables the swapchain extension, which needs the surface extension.
    GpuGraphicsPipelines() : GpuTest({VK_KHR_SURFACE_EXTENSION_NAME}) {}

    // Takes the vertex shader and layout from parts and the fragment shader from the caller, so
    // that a test can put in a stale or a different one. The options hold handles and own nothing:
    // the parts must stay alive until the pipeline is created. The render pass is left unset.
    GraphicsPipelineOptions optionsFor(const TrianglePipeline& parts, Handle<ShaderModule_t> fragment)
    {
        GraphicsPipelineOptions options;
        // The fragment stage is at index 1, and the specialization test relies on that when it
        // adds its constants.
        options.shaderStages = {{parts.vertex.handle(), ShaderStageFlagBits::VertexBit, "main", {}},
                                {fragment, ShaderStageFlagBits::FragmentBit, "main", {}}};
        options.layout = parts.layout.handle();
        // Two floats make a stride of 8 bytes, which is exactly the one R32G32 position below.
        options.vertex.buffers = {{0, 2 * sizeof(float), VertexRate::Vertex}};
        options.vertex.attributes = {{0, 0, Format::R32G32_SFLOAT, 0}};
        options.renderTargets = {colorTargetOptions()};
        // Without culling the triangle is drawn whatever its winding.
        options.primitive.cullMode = Flags(CullModeFlagBits::None);
        return options;
    }
};

TEST_F(GpuGraphicsPipelines, PipelineOwnsTheRenderPassItMadeForItself)
{
    TrianglePipeline triangle = makeTrianglePipeline(device(), "triangle.frag", 16);
    ASSERT_TRUE(triangle.pipeline.isValid());
    const VulkanGraphicsPipeline* record = manager().getGraphicsPipeline(triangle.pipeline.handle());
    ASSERT_NE(record, nullptr);
    // The handle is copied out first, since the record must not be read once its pipeline has been
    // deleted.
    const Handle<RenderPass_t> ownRenderPass = record->renderPassHandle;
    ASSERT_NE(manager().getRenderPass(ownRenderPass), nullptr);
    EXPECT_EQ(record->pipelineLayoutHandle, triangle.layout.handle());
    EXPECT_EQ(record->dynamicStates.front(), VK_DYNAMIC_STATE_VIEWPORT);

    // Assigning an empty pipeline releases the old one, and its render pass has to go with it.
    triangle.pipeline = GraphicsPipeline();
    EXPECT_EQ(manager().getRenderPass(ownRenderPass), nullptr);
}

TEST_F(GpuGraphicsPipelines, PipelineGivenARenderPassLeavesItAlone)
{
    TrianglePipeline parts = makeTrianglePipeline(device(), "triangle.frag", 16);
    // One single-sampled colour target and one view, like the pipeline below, because a pipeline
    // and its render pass must agree on formats and sample counts.
    const Handle<RenderPass_t> renderPass = manager().createImplicitRenderPassForPipeline(
        device().handle(), {colorTargetOptions()}, {}, SampleCountFlagBits::Samples1Bit, 1);
    ASSERT_TRUE(renderPass.isValid());
    // Handed to the device's cache so that the device destroys it.
    manager()
        .getDevice(device().handle())
        ->renderPasses.emplace(RenderPassKey{{}, std::nullopt, 99, 99}, renderPass);

    GraphicsPipelineOptions options = optionsFor(parts, parts.fragment.handle());
    options.renderPass = renderPass;
    GraphicsPipeline pipeline = device().createGraphicsPipeline(options);
    ASSERT_TRUE(pipeline.isValid());
    // The record names a render pass only if the pipeline has to destroy it, so a pass supplied by
    // the caller leaves this handle invalid.
    EXPECT_FALSE(manager().getGraphicsPipeline(pipeline.handle())->renderPassHandle.isValid());
    pipeline = GraphicsPipeline();
    EXPECT_NE(manager().getRenderPass(renderPass), nullptr);
}

TEST_F(GpuGraphicsPipelines, ImplicitRenderPassAttachmentsFollowTheRenderTargets)
{
    DepthStencilOptions depth;
    depth.format = Format::D32_SFLOAT;
    depth.resolveDepthStencil = true;
    std::vector<AttachmentDescription> attachments;
    const SubpassDescription subpass = manager().pipelineRenderPassDescription(
        attachments, {colorTargetOptions()}, depth, SampleCountFlagBits::Samples4Bit);
    // With four samples and a depth resolve, each target is followed by its resolve image: colour
    // at 0, its resolve at 1, depth at 2, its resolve at 3. The resolve images have one sample.
    ASSERT_EQ(attachments.size(), 4u);
    EXPECT_EQ(attachments[0].samples, SampleCountFlagBits::Samples4Bit);
    EXPECT_EQ(attachments[0].finalLayout, TextureLayout::ColorAttachmentOptimal);
    EXPECT_EQ(attachments[1].samples, SampleCountFlagBits::Samples1Bit);
    // The present layout goes to the single-sampled colour image. Here that is the resolve image;
    // in the single-sampled case at the end it is the colour attachment itself.
    EXPECT_EQ(attachments[1].finalLayout, TextureLayout::PresentSrc);
    EXPECT_EQ(attachments[2].finalLayout, TextureLayout::DepthStencilAttachmentOptimal);
    EXPECT_EQ(attachments[3].samples, SampleCountFlagBits::Samples1Bit);
    ASSERT_EQ(subpass.resolveAttachments.size(), 1u);
    EXPECT_EQ(subpass.resolveAttachments[0].attachment, 1u);
    ASSERT_TRUE(subpass.depthResolveAttachment.has_value());
    EXPECT_EQ(subpass.depthResolveAttachment->attachment, 3u);

    // The same description makes a render pass the driver accepts.
    const Handle<RenderPass_t> renderPass = manager().createImplicitRenderPassForPipeline(
        device().handle(), {colorTargetOptions()}, depth, SampleCountFlagBits::Samples4Bit, 1);
    ASSERT_TRUE(renderPass.isValid());
    // Handed to the device's cache so that the device destroys it.
    manager()
        .getDevice(device().handle())
        ->renderPasses.emplace(RenderPassKey{{}, std::nullopt, 98, 98}, renderPass);

    // Emptied so that the count below covers the second call alone.
    attachments.clear();
    manager().pipelineRenderPassDescription(attachments, {colorTargetOptions()}, {},
                                            SampleCountFlagBits::Samples1Bit);
    ASSERT_EQ(attachments.size(), 1u);
    EXPECT_EQ(attachments[0].finalLayout, TextureLayout::PresentSrc);
}

TEST_F(GpuGraphicsPipelines, DeletedShaderModuleFailsThePipeline)
{
    TrianglePipeline parts = makeTrianglePipeline(device(), "triangle.frag", 16);
    Handle<ShaderModule_t> deleted;
    {
        ShaderModule module = device().createShaderModule(readSpirv("triangle.frag"));
        // The module is deleted at the end of this scope, which leaves a handle that looks valid
        // but no longer resolves.
        deleted = module.handle();
    }
    LogCapture log;
    EXPECT_FALSE(device().createGraphicsPipeline(optionsFor(parts, deleted)).isValid());
    EXPECT_TRUE(log.contains("Failed to build shader stages info for Pipeline"));

    // The shaders are valid this time, so the missing layout is the one thing that can make
    // creation fail.
    GraphicsPipelineOptions withoutLayout = optionsFor(parts, parts.fragment.handle());
    withoutLayout.layout = {};
    EXPECT_FALSE(device().createGraphicsPipeline(withoutLayout).isValid());
    EXPECT_TRUE(log.contains("Invalid pipeline layout requested"));
}

TEST_F(GpuGraphicsPipelines, SpecializationConstantsReachTheShader)
{
    TrianglePipeline parts = makeTrianglePipeline(device(), "triangle.frag", 16);
    ShaderModule specialized = device().createShaderModule(readSpirv("specialized.frag"));
    GraphicsPipelineOptions options = optionsFor(parts, specialized.handle());
    // One constant each of float, bool and integer type. The expected pixel has 255, 255 and 128
    // in red, green and blue, in line with 1.0, true and 128.
    options.shaderStages[1].specializationConstants = {{0, 1.0f}, {1, true}, {2, int32_t(128)}};
    GraphicsPipeline pipeline = device().createGraphicsPipeline(options);
    ASSERT_TRUE(pipeline.isValid());

    ColorTarget target = makeColorTarget(device(), 32, 32);
    ColorAttachment attachment;
    attachment.view = target.view.handle();
    // The read-back needs the image in the transfer-source layout, so the render pass leaves it
    // there when it ends.
    attachment.finalLayout = TextureLayout::TransferSrcOptimal;
    RenderPassCommandRecorderOptions passOptions;
    passOptions.colorAttachments = {attachment};
    CommandRecorder recorder = device().createCommandRecorder();
    RenderPassCommandRecorder pass = recorder.beginRenderPass(passOptions);
    pass.setPipeline(pipeline.handle());
    pass.setVertexBuffer(0, parts.vertices.handle());
    pass.draw({3, 1, 0, 0});
    pass.end();
    // The pass must have ended before the recorder is finished. Waiting here means the drawing is
    // complete before the read-back submits its own commands.
    submitAndWait(device(), recorder.finish());

    const Image image = readBack(device(), target.texture, 32, 32);
    // The middle of the 32 by 32 target lies inside the triangle. The comparison uses the default
    // tolerance of 3 per channel.
    const auto centre = image.pixel(16, 16);
    EXPECT_TRUE(near(centre, {255, 255, 128, 255}))
        << int(centre[0]) << " " << int(centre[1]) << " " << int(centre[2]);
}

} // namespace
