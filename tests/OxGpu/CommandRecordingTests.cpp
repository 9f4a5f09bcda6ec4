/*
 * Records command buffers, runs them on the device and checks the result by reading pixels back.
 * Most drawing tests follow one path: begin a pass that clears a small target, bind a pipeline and
 * its inputs, draw, end the pass, finish the recorder, submit and wait, then compare a few pixels.
 * Order matters throughout, since the pass must end before the recorder finishes and pixels may be
 * read only after the wait. Other tests look into the manager's records or the log to check stale
 * handles, shared command pools, reused command buffers and the barrier used without
 * synchronization2.
 */
#include "DrawingTestSupport.h"

#include <tests/OxGpu/support/GpuTest.h>
#include <tests/OxGpu/support/LogCapture.h>

#include <OxGpu/BindGroup.h>
#include <OxGpu/BindGroupLayout.h>
#include <OxGpu/CommandRecorder.h>
#include <OxGpu/Fence.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <gtest/gtest.h>

using namespace OxGpu;
using namespace OxGpuTest;

namespace {

// Expected RGBA bytes; a float channel of 1 in a clear or push constant arrives as 255 in the
// 8-bit target.
const std::array<uint8_t, 4> red{255, 0, 0, 255};
const std::array<uint8_t, 4> green{0, 255, 0, 255};
const std::array<uint8_t, 4> blue{0, 0, 255, 255};

class GpuCommandRecording : public GpuTest
{
protected:
    // The device enables the swapchain extension, which needs the surface extension.
    GpuCommandRecording() : GpuTest({VK_KHR_SURFACE_EXTENSION_NAME}) {}

    // Options for a pass with one colour attachment. The view is stored as a handle, so its owner
    // must outlive the recording. For multiview, viewCount has to agree with the pipeline's view
    // count and the target's layers.
    static RenderPassCommandRecorderOptions clearTo(const TextureView& view, std::array<float, 4> color,
                                                    uint32_t viewCount = 1)
    {
        ColorAttachment attachment;
        attachment.view = view.handle();
        attachment.clearValue = {{color[0], color[1], color[2], color[3]}};
        // The pass itself moves the target to the layout a copy reads from, so the readback needs
        // no layout change after it.
        attachment.finalLayout = TextureLayout::TransferSrcOptimal;
        RenderPassCommandRecorderOptions options;
        options.colorAttachments = {attachment};
        options.viewCount = viewCount;
        return options;
    }

    // Compares with near() rather than for equality, and does not stop the test, so one run
    // reports all the wrong pixels. The image is saved under name on a mismatch; checks sharing a
    // name refer to the same picture.
    static void expectPixel(const Image& image, uint32_t x, uint32_t y,
                            const std::array<uint8_t, 4>& expected, const std::string& name)
    {
        const auto actual = image.pixel(x, y);
        EXPECT_TRUE(near(actual, expected))
            << "pixel (" << x << ", " << y << ") is " << int(actual[0]) << " " << int(actual[1]) << " "
            << int(actual[2]) << " " << int(actual[3]);
        if (!near(actual, expected))
            image.save(name);
    }
};

TEST_F(GpuCommandRecording, ClearsDrawsATriangleAndCopiesItOut)
{
    ColorTarget target = makeColorTarget(device(), 64, 64);
    TrianglePipeline triangle = makeTrianglePipeline(device(), "triangle.frag", 16);
    ASSERT_TRUE(triangle.pipeline.isValid());

    CommandRecorder recorder = device().createCommandRecorder();
    RenderPassCommandRecorder pass = recorder.beginRenderPass(clearTo(target.view, {0, 0, 1, 1}));
    ASSERT_TRUE(pass.isValid());
    // Set before the first pipeline: the pipeline binding replaces it with the render area.
    pass.setViewport({0, 0, 1, 1, 0, 1});
    // The 1 by 1 viewport set above would keep the triangle away from the centre, so a red centre
    // later proves that it was replaced.
    pass.setPipeline(triangle.pipeline.handle());
    pass.setVertexBuffer(0, triangle.vertices.handle());
    const float color[4] = {1, 0, 0, 1};
    // Offset 0 and 16 bytes, four floats, matching the 16 the pipeline was made with.
    pass.pushConstant({0, 16, Flags(ShaderStageFlagBits::FragmentBit)}, color);
    pass.draw({3, 1, 0, 0});
    pass.end();
    // Ending invalidates the recorder object, and the draw and second end() that follow must do
    // nothing rather than reach the command buffer.
    EXPECT_FALSE(pass.isValid());
    pass.draw({3, 1, 0, 0}); // after the end: recorded nowhere
    pass.end();
    // Copied out in the same command buffer, right after the render pass.
    ReadBackTexture readBackTexture(device(), 64, 64);
    // Has to come after pass.end(), as Vulkan forbids copies inside a render pass, and before
    // finish(), which closes the command buffer.
    readBackTexture.record(recorder, target.texture);
    CommandBuffer commands = recorder.finish();
    ASSERT_TRUE(commands.isValid());
    submitAndWait(device(), commands);

    // The pixels exist only once the submission has completed, hence after submitAndWait.
    const Image image = readBackTexture.image();
    // The triangle covers the centre but neither of the two corners, which keep the blue clear.
    expectPixel(image, 32, 32, red, "triangle");
    expectPixel(image, 0, 0, blue, "triangle");
    expectPixel(image, 63, 63, blue, "triangle");
}

TEST_F(GpuCommandRecording, IndexedDrawReadsItsColourThroughTheBoundPipelinesLayout)
{
    BindGroupLayoutOptions bindGroupLayoutOptions;
    bindGroupLayoutOptions.bindings = {
        {0, 1, ResourceBindingType::UniformBuffer, Flags(ShaderStageFlagBits::FragmentBit), 0, {}}};
    BindGroupLayout bindGroupLayout = device().createBindGroupLayout(bindGroupLayoutOptions);
    // Declares the bind group layout but no push constants, so the colour can come from the
    // uniform buffer alone.
    PipelineLayout layout = device().createPipelineLayout({"uniform colour", {bindGroupLayout.handle()}, {}});
    // Supplies just the vertex shader and the vertex buffer; its own pipeline is not bound here.
    TrianglePipeline parts = makeTrianglePipeline(device(), "triangle.frag", 16);
    ShaderModule fragment = device().createShaderModule(readSpirv("uniform.frag"));
    GraphicsPipelineOptions options;
    options.shaderStages = {{parts.vertex.handle(), ShaderStageFlagBits::VertexBit, "main", {}},
                            {fragment.handle(), ShaderStageFlagBits::FragmentBit, "main", {}}};
    options.layout = layout.handle();
    // The stride is 8 bytes, two floats per vertex, matching the single R32G32 attribute at offset
    // 0.
    options.vertex.buffers = {{0, 2 * sizeof(float), VertexRate::Vertex}};
    options.vertex.attributes = {{0, 0, Format::R32G32_SFLOAT, 0}};
    options.renderTargets = {colorTargetOptions()};
    // The indices 2, 1, 0 reverse the triangle's winding, so with culling on it could vanish
    // depending on the front face.
    options.primitive.cullMode = Flags(CullModeFlagBits::None);
    GraphicsPipeline pipeline = device().createGraphicsPipeline(options);
    ASSERT_TRUE(pipeline.isValid());

    const float uniformColor[4] = {0, 1, 0, 1};
    BufferOptions uniformOptions;
    uniformOptions.size = sizeof(uniformColor);
    uniformOptions.usage = Flags(BufferUsageFlagBits::UniformBufferBit);
    uniformOptions.memoryUsage = MemoryUsage::CpuToGpu;
    Buffer uniform = device().createBuffer(uniformOptions, uniformColor);
    BindGroupOptions bindGroupOptions;
    bindGroupOptions.layout = bindGroupLayout.handle();
    bindGroupOptions.resources = {{0, UniformBufferBinding{uniform.handle()}, 0}};
    BindGroup bindGroup = device().createBindGroup(bindGroupOptions);
    ASSERT_TRUE(bindGroup.isValid());

    const uint32_t indices[] = {2, 1, 0};
    BufferOptions indexOptions;
    indexOptions.size = sizeof(indices);
    indexOptions.usage = Flags(BufferUsageFlagBits::IndexBufferBit);
    indexOptions.memoryUsage = MemoryUsage::CpuToGpu;
    Buffer indexBuffer = device().createBuffer(indexOptions, indices);

    ColorTarget target = makeColorTarget(device(), 64, 64);
    CommandRecorder recorder = device().createCommandRecorder();
    RenderPassCommandRecorder pass = recorder.beginRenderPass(clearTo(target.view, {0, 0, 1, 1}));
    // Has to precede setBindGroup, which takes its layout from the pipeline bound at that moment.
    pass.setPipeline(pipeline.handle());
    pass.setBindGroup(0, bindGroup.handle()); // no layout given: the bound pipeline's
    pass.setVertexBuffer(0, parts.vertices.handle());
    // The index type must match the uint32_t array; a narrower type would split each index in two.
    pass.setIndexBuffer(indexBuffer.handle(), 0, IndexType::Uint32);
    pass.drawIndexed({3, 1, 0, 0, 0});
    pass.end();
    submitAndWait(device(), recorder.finish());

    const Image image = readBack(device(), target.texture, 64, 64);
    // Green appears nowhere but in the uniform buffer, so it proves that the bind group was bound
    // with the right layout.
    expectPixel(image, 32, 32, green, "indexed");
    expectPixel(image, 0, 0, blue, "indexed");
}

TEST_F(GpuCommandRecording, ARectangleClearedInsideThePassKeepsTheRestAsThePassLeftIt)
{
    ColorTarget target = makeColorTarget(device(), 64, 64);
    CommandRecorder recorder = device().createCommandRecorder();
    RenderPassCommandRecorder pass = recorder.beginRenderPass(clearTo(target.view, {0, 0, 1, 1}));
    // The rectangle is x, y, width, height: columns 8 to 31 and rows 16 to 47. No pipeline is
    // needed to clear inside a pass.
    pass.clearColorRect(0, {{0, 1, 0, 1}}, {8, 16, 24, 32});
    // Vulkan does not allow a clear rectangle of zero width, so the recorder has to drop it; pixel
    // (40, 40) stays blue.
    pass.clearColorRect(0, {{1, 0, 0, 1}}, {40, 40, 0, 8}); // empty: nothing
    pass.end();
    submitAndWait(device(), recorder.finish());

    const Image image = readBack(device(), target.texture, 64, 64);
    // The first two pixels are opposite corners inside the rectangle; the next three lie one step
    // outside: 8 + 24 = 32 to the right, 16 + 32 = 48 below and 7 to the left.
    expectPixel(image, 8, 16, green, "clear-rect");
    expectPixel(image, 31, 47, green, "clear-rect");
    expectPixel(image, 32, 47, blue, "clear-rect");
    expectPixel(image, 31, 48, blue, "clear-rect");
    expectPixel(image, 7, 16, blue, "clear-rect");
    expectPixel(image, 40, 40, blue, "clear-rect");
}

TEST_F(GpuCommandRecording, ViewportSetAfterTheFirstPipelineSurvivesTheSecond)
{
    ColorTarget target = makeColorTarget(device(), 64, 64);
    TrianglePipeline first = makeTrianglePipeline(device(), "triangle.frag", 16);
    TrianglePipeline second = makeTrianglePipeline(device(), "triangle.frag", 16);

    CommandRecorder recorder = device().createCommandRecorder();
    RenderPassCommandRecorder pass = recorder.beginRenderPass(clearTo(target.view, {0, 0, 1, 1}));
    pass.setPipeline(first.pipeline.handle());
    // Comes after the first pipeline on purpose: that binding sets the viewport to the render area
    // and would overwrite an earlier one.
    pass.setViewport({0, 0, 32, 64, 0, 1}); // left half only
    // Binding another pipeline must leave the viewport alone; resetting it would stretch the
    // triangle over the full width again.
    pass.setPipeline(second.pipeline.handle());
    pass.setVertexBuffer(0, second.vertices.handle());
    const float color[4] = {1, 0, 0, 1};
    pass.pushConstant({0, 16, Flags(ShaderStageFlagBits::FragmentBit)}, color);
    pass.draw({3, 1, 0, 0});
    pass.end();
    CommandBuffer commands = recorder.finish();
    submitAndWait(device(), commands);

    const Image image = readBack(device(), target.texture, 64, 64);
    // Column 16 is the middle of the 32-wide viewport and is drawn; column 32 is the first one
    // outside and keeps the clear colour.
    expectPixel(image, 16, 32, red, "second-pipeline");
    expectPixel(image, 32, 32, blue, "second-pipeline");
}

TEST_F(GpuCommandRecording, MultiviewPassDrawsEachViewIntoItsOwnLayer)
{
    if (!adapter()->features().multiview)
        GTEST_SKIP() << "the adapter has no multiview";
    // Two layers, one for each view; the pipeline and the pass below are given the same count of
    // 2.
    ColorTarget target = makeColorTarget(device(), 64, 64, 2);
    TrianglePipeline triangle = makeTrianglePipeline(device(), "multiview.frag", 32, 2);
    ASSERT_TRUE(triangle.pipeline.isValid());

    CommandRecorder recorder = device().createCommandRecorder();
    RenderPassCommandRecorder pass = recorder.beginRenderPass(clearTo(target.view, {0, 0, 1, 1}, 2));
    ASSERT_TRUE(pass.isValid());
    pass.setPipeline(triangle.pipeline.handle());
    pass.setVertexBuffer(0, triangle.vertices.handle());
    // Two RGBA colours, 32 bytes in all: view 0 is expected in red and view 1 in green.
    const float colors[8] = {1, 0, 0, 1, 0, 1, 0, 1};
    pass.pushConstant({0, 32, Flags(ShaderStageFlagBits::FragmentBit)}, colors);
    // Recorded once; multiview repeats the draw for both views.
    pass.draw({3, 1, 0, 0});
    pass.end();
    CommandBuffer commands = recorder.finish();
    submitAndWait(device(), commands);

    // The last argument picks the layer to read. Both layers must also show blue outside the
    // triangle, as the clear applies to each view.
    const Image view0 = readBack(device(), target.texture, 64, 64, 0);
    const Image view1 = readBack(device(), target.texture, 64, 64, 1);
    expectPixel(view0, 32, 32, red, "multiview-0");
    expectPixel(view0, 0, 0, blue, "multiview-0");
    expectPixel(view1, 32, 32, green, "multiview-1");
    expectPixel(view1, 63, 0, blue, "multiview-1");
}

TEST_F(GpuCommandRecording, MultisampledPassResolvesIntoItsResolveView)
{
    // The limit is a bit mask in which the bit of value 4 stands for 4 samples.
    if ((adapter()->properties().limits.framebufferColorSampleCounts & 0x4) == 0)
        GTEST_SKIP() << "the adapter cannot render with 4 samples";
    // Target, pipeline and pass all have to use the same sample count; the resolve target keeps
    // one sample.
    ColorTarget multisampled = makeColorTarget(device(), 64, 64, 1, SampleCountFlagBits::Samples4Bit);
    ColorTarget resolved = makeColorTarget(device(), 64, 64);
    TrianglePipeline triangle =
        makeTrianglePipeline(device(), "triangle.frag", 16, 1, SampleCountFlagBits::Samples4Bit);
    ASSERT_TRUE(triangle.pipeline.isValid());

    RenderPassCommandRecorderOptions options = clearTo(multisampled.view, {0, 0, 1, 1});
    options.colorAttachments[0].resolveView = resolved.view.handle();
    // The samples may be thrown away after the resolve, because the test reads just the resolved
    // texture.
    options.colorAttachments[0].storeOperation = AttachmentStoreOperation::DontCare;
    options.samples = SampleCountFlagBits::Samples4Bit;

    CommandRecorder recorder = device().createCommandRecorder();
    RenderPassCommandRecorder pass = recorder.beginRenderPass(options);
    ASSERT_TRUE(pass.isValid());
    pass.setPipeline(triangle.pipeline.handle());
    pass.setVertexBuffer(0, triangle.vertices.handle());
    const float color[4] = {1, 0, 0, 1};
    pass.pushConstant({0, 16, Flags(ShaderStageFlagBits::FragmentBit)}, color);
    pass.draw({3, 1, 0, 0});
    pass.end();
    CommandBuffer commands = recorder.finish();
    submitAndWait(device(), commands);

    const Image image = readBack(device(), resolved.texture, 64, 64);
    expectPixel(image, 32, 32, red, "resolved");
    expectPixel(image, 0, 63, blue, "resolved");
}

// With one sample a resolve view is ignored; it must not take a clear value of its own, which
// would hand the next attachment its neighbour's colour.
TEST_F(GpuCommandRecording, UnusedResolveViewLeavesTheNextAttachmentsClearColour)
{
    ColorTarget first = makeColorTarget(device(), 16, 16);
    ColorTarget second = makeColorTarget(device(), 16, 16);
    ColorTarget ignored = makeColorTarget(device(), 16, 16);
    RenderPassCommandRecorderOptions options = clearTo(first.view, {1, 0, 0, 1});
    // options.samples is left as clearTo made it, so there is nothing to resolve and this view
    // must go unused.
    options.colorAttachments[0].resolveView = ignored.view.handle();
    // Borrows clearTo to build the second attachment, with green as its own clear value.
    options.colorAttachments.push_back(clearTo(second.view, {0, 1, 0, 1}).colorAttachments[0]);

    CommandRecorder recorder = device().createCommandRecorder();
    RenderPassCommandRecorder pass = recorder.beginRenderPass(options);
    ASSERT_TRUE(pass.isValid());
    // Nothing is drawn: the colours come from the clears at the start of the pass.
    pass.end();
    submitAndWait(device(), recorder.finish());

    expectPixel(readBack(device(), first.texture, 16, 16), 8, 8, red, "first-attachment");
    // Vulkan matches clear values to attachments by index. An extra value for the resolve view
    // would make the list red, extra, green, and the second attachment would read the extra one.
    expectPixel(readBack(device(), second.texture, 16, 16), 8, 8, green, "second-attachment");
}

TEST_F(GpuCommandRecording, StaleHandlesAreLoggedAndLeftOut)
{
    ColorTarget target = makeColorTarget(device(), 64, 64);
    Handle<GraphicsPipeline_t> stalePipeline;
    Handle<Buffer_t> staleBuffer;
    {
        // The block's end destroys the pipeline and buffer, while the handles copied out of it
        // stay behind and no longer refer to anything.
        TrianglePipeline gone = makeTrianglePipeline(device(), "triangle.frag", 16);
        stalePipeline = gone.pipeline.handle();
        staleBuffer = gone.vertices.handle();
    }
    LogCapture log;
    CommandRecorder recorder = device().createCommandRecorder();
    // From here on each call gets at least one handle that does not resolve, or depends on a
    // pipeline that was refused. It should log and record nothing, leaving the command buffer fit
    // to submit.
    recorder.copyBuffer({staleBuffer, 0, staleBuffer, 0, 4});
    // An invented handle; no texture in this test has it.
    const Handle<Texture_t> staleTexture{5, 9};
    BufferToTextureCopy upload;
    upload.srcBuffer = staleBuffer;
    upload.dstTexture = target.texture.handle();
    recorder.copyBufferToTexture(upload);
    TextureToTextureCopy copy;
    copy.srcTexture = staleTexture;
    copy.dstTexture = target.texture.handle();
    recorder.copyTextureToTexture(copy);
    TextureBlitOptions blit;
    // The source is good and the destination stale, the reverse of the copy above, so both sides
    // get checked.
    blit.srcTexture = target.texture.handle();
    blit.dstTexture = staleTexture;
    recorder.blitTexture(blit);
    TextureMemoryBarrierOptions barrier;
    barrier.texture = staleTexture;
    recorder.textureMemoryBarrier(barrier);
    RenderPassCommandRecorder pass = recorder.beginRenderPass(clearTo(target.view, {0, 0, 1, 1}));
    pass.setPipeline(stalePipeline);
    pass.setVertexBuffer(0, staleBuffer);
    pass.setIndexBuffer(staleBuffer);
    const float color[4] = {1, 0, 0, 1};
    // The data is fine, but setPipeline was refused, so there is no pipeline layout to push it
    // with.
    pass.pushConstant({0, 16, Flags(ShaderStageFlagBits::FragmentBit)}, color);
    pass.setBindGroup(0, Handle<BindGroup_t>{3, 7});
    pass.draw({3, 1, 0, 0});
    pass.drawIndexed({3, 1, 0, 0, 0});
    pass.end();
    CommandBuffer commands = recorder.finish();
    // A refused call that had been recorded with a null object would show up here, on submission.
    submitAndWait(device(), commands);

    EXPECT_TRUE(log.contains("Invalid source or destination buffer"));
    EXPECT_TRUE(log.contains("Invalid source buffer or destination texture"));
    EXPECT_TRUE(log.contains("Invalid source or destination texture"));
    // Two, because the texture copy and the blit share this message.
    EXPECT_EQ(log.count("Invalid source or destination texture"), 2);
    // Not a part of the longer texture messages above, so it has to come from the barrier.
    EXPECT_TRUE(log.contains("Invalid texture"));
    EXPECT_TRUE(log.contains("Invalid graphics pipeline"));
    EXPECT_TRUE(log.contains("Invalid vertex buffer"));
    EXPECT_TRUE(log.contains("Invalid index buffer"));
    EXPECT_TRUE(log.contains("No pipeline layout or no data for the push constants"));
    EXPECT_TRUE(log.contains("Invalid bind group or no pipeline layout to bind it with"));
    EXPECT_TRUE(log.contains("No valid graphics pipeline bound"));
    // The clear still happened.
    const Image image = readBack(device(), target.texture, 64, 64);
    expectPixel(image, 32, 32, blue, "stale");
}

TEST_F(GpuCommandRecording, RecorderForAQueueTheDeviceLacksIsNull)
{
    LogCapture log;
    CommandRecorderOptions options;
    // A handle that belongs to none of the device's queues.
    options.queue = Handle<Queue_t>{97, 3};
    CommandRecorder recorder = device().createCommandRecorder(options);
    EXPECT_FALSE(recorder.isValid());
    EXPECT_TRUE(log.contains("Cannot find requested queue for device"));
    // Finishing a null recorder must give a null command buffer rather than crash.
    EXPECT_FALSE(recorder.finish().isValid());
}

TEST_F(GpuCommandRecording, RecordersOfOneQueueFamilyShareItsCommandPool)
{
    CommandRecorder first = device().createCommandRecorder();
    // Names the device's first queue explicitly, while the first recorder leaves the choice to the
    // default; both must reach the same pool.
    CommandRecorder second = device().createCommandRecorder({device().queues().front().handle()});
    const VulkanCommandRecorder* a = manager().getCommandRecorder(first.handle());
    const VulkanCommandRecorder* b = manager().getCommandRecorder(second.handle());
    ASSERT_TRUE(a && b);
    EXPECT_NE(a->commandPool, VK_NULL_HANDLE);
    // One pool but two command buffers. Vulkan requires access to a pool to be synchronised, so
    // recorders of one family are not independent of each other across threads.
    EXPECT_EQ(a->commandPool, b->commandPool);
    EXPECT_NE(a->commandBuffer, b->commandBuffer);
    CommandBuffer firstCommands = first.finish();
    CommandBuffer secondCommands = second.finish();
}

// A destroyed command buffer is recorded again by the next recorder of its level: allocating one
// per recording makes the driver, and the synchronisation validation, keep state for each.
TEST_F(GpuCommandRecording, DestroyedCommandBuffersAreRecordedAgain)
{
    ColorTarget target = makeColorTarget(device(), 8, 8);
    VkCommandBuffer first = VK_NULL_HANDLE;
    // The command buffer of the first round is destroyed at the end of the loop body, which makes
    // it available to the second round.
    for (const std::array<uint8_t, 4>& color : {red, blue}) {
        CommandRecorder recorder = device().createCommandRecorder();
        const VkCommandBuffer used = manager().getCommandRecorder(recorder.handle())->commandBuffer;
        // The first round merely notes the buffer, so the comparison below has meaning from the
        // second round on.
        if (first == VK_NULL_HANDLE)
            first = used;
        EXPECT_EQ(used, first);
        // Turns bytes back into floats, 255 / 255 = 1; green is fixed at 0 as neither colour has
        // any.
        recorder.beginRenderPass(clearTo(target.view, {color[0] / 255.0f, 0, color[2] / 255.0f, 1})).end();
        CommandBuffer commands = recorder.finish();
        submitAndWait(device(), commands);
        // Blue in the second round shows that the reused buffer holds the new recording and not
        // the old red one.
        expectPixel(readBack(device(), target.texture, 8, 8), 4, 4, color, "recordedAgain");
    }

    CommandRecorderOptions secondary;
    secondary.level = CommandBufferLevel::Secondary;
    CommandRecorder other = device().createCommandRecorder(secondary);
    ASSERT_TRUE(other.isValid());
    // By now the primary buffer is free again, so it would be handed out here if reuse ignored the
    // level.
    EXPECT_NE(manager().getCommandRecorder(other.handle())->commandBuffer, first);
    CommandBuffer otherCommands = other.finish();
}

TEST_F(GpuCommandRecording, MemoryBarrierWithoutSynchronization2NarrowsItsMasks)
{
    // The device record's entry point is the seam: without it the classic barrier is recorded.
    VulkanDevice* record = manager().getDevice(device().handle());
    ASSERT_NE(record, nullptr);
    // Keeps the entry point so that it can be put back after the submission.
    const auto barrier2 = std::exchange(record->vkCmdPipelineBarrier2KHR, nullptr);

    LogCapture log;
    CommandRecorder recorder = device().createCommandRecorder();
    MemoryBarrierOptions options;
    options.srcStages = Flags64(PipelineStageFlagBit::TransferBit);
    options.dstStages = Flags64(PipelineStageFlagBit::FragmentShaderBit);
    // The second barrier asks for a sampled read, which exists only among the 64-bit access flags
    // of synchronization2. The classic barrier's 32-bit mask cannot hold it, so it is reported,
    // while the first barrier's flags fit.
    options.memoryBarriers = {
        {Flags64(AccessFlagBit::TransferWriteBit), Flags64(AccessFlagBit::ShaderReadBit)},
        {Flags64(AccessFlagBit::TransferWriteBit), Flags64(AccessFlagBit::ShaderSampledReadBit)}};
    recorder.memoryBarrier(options);
    CommandBuffer commands = recorder.finish();
    submitAndWait(device(), commands);
    // The record is looked up again instead of relying on the pointer taken before the recording.
    record = manager().getDevice(device().handle());
    record->vkCmdPipelineBarrier2KHR = barrier2;

    EXPECT_TRUE(
        log.contains("The requested AccessFlags are not supported without the VK_KHR_Synchronization2 "
                     "extension."));
}

} // namespace
