/*
 * Destroys a device while objects made from it are still alive, then uses and releases them. Each
 * test creates its objects, drops the device through the fixture and only then starts capturing
 * the log, so the number of matching messages equals the number of operations tried since. The
 * counts within a test are running totals, not per step.
 */
#include "DrawingTestSupport.h"

#include <tests/OxGpu/support/GpuTest.h>
#include <tests/OxGpu/support/LogCapture.h>

#include <OxGpu/CommandRecorder.h>
#include <OxGpu/Fence.h>
#include <OxGpu/Sampler.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <gtest/gtest.h>

using namespace OxGpu;
using namespace OxGpuTest;

namespace {

// Matched as text in the captured log, so it has to follow the wording the library logs.
constexpr const char* deviceGone = "The resource's device was destroyed before it; nothing is done";

// Objects that outlive their device: each later operation on them logs one error and touches
// nothing of the device (which would be a use after free of its allocator or VkDevice).
class GpuDestroyOrder : public GpuTest
{
protected:
    // Destroying a device with live children is what these tests are about; the validation
    // layer's report of exactly that is expected, any other error still fails the test.
    GpuDestroyOrder() { tolerateValidationError("VUID-vkDestroyDevice-device-00378"); }

    // Adopting an empty device makes the fixture let go of the one it holds, which destroys it.
    void destroyDevice() { adoptDevice(Device()); }

    Buffer makeBuffer()
    {
        BufferOptions options;
        options.size = 64;
        options.usage = Flags(BufferUsageFlagBits::UniformBufferBit);
        // The tests map this buffer, so its memory has to be reachable by the CPU.
        options.memoryUsage = MemoryUsage::CpuToGpu;
        return device().createBuffer(options);
    }

    Texture makeTexture()
    {
        TextureOptions options;
        options.format = colorFormat;
        options.extent = {4, 4, 1};
        // Linear tiling with CPU-readable memory is what makes map() meaningful for a texture.
        options.tiling = TextureTiling::Linear;
        options.usage = Flags(TextureUsageFlagBits::TransferDstBit);
        options.memoryUsage = MemoryUsage::GpuToCpu;
        return device().createTexture(options);
    }
};

TEST_F(GpuDestroyOrder, BuffersAndTexturesMappedOrNotAreReleasedWithOneErrorEach)
{
    Buffer mappedBuffer = makeBuffer();
    Buffer buffer = makeBuffer();
    Texture mappedTexture = makeTexture();
    Texture texture = makeTexture();
    // Mapped while the device still exists, so that the unmap calls further down have a real
    // mapping to undo.
    ASSERT_NE(mappedBuffer.map(), nullptr);
    ASSERT_NE(mappedTexture.map(), nullptr);
    const Handle<Buffer_t> bufferHandle = buffer.handle();
    const Handle<Texture_t> textureHandle = texture.handle();

    destroyDevice();
    LogCapture log;
    EXPECT_EQ(buffer.map(), nullptr);
    EXPECT_EQ(texture.map(), nullptr);
    EXPECT_EQ(log.count(deviceGone), 2);

    // These two were mapped before the destruction. Two refused maps plus two unmaps make 4
    // messages.
    mappedBuffer.unmap();
    mappedTexture.unmap();
    EXPECT_EQ(log.count(deviceGone), 4);

    // Only the pair that was never mapped is released here, so the total goes from 4 to 6. The
    // mapped pair is released at the end of the scope, after the last count.
    buffer = {};
    texture = {};
    EXPECT_EQ(log.count(deviceGone), 6);
    // The records are freed even though nothing is done on the device, so stale handles no longer
    // resolve.
    EXPECT_EQ(manager().getBuffer(bufferHandle), nullptr);
    EXPECT_EQ(manager().getTexture(textureHandle), nullptr);
}

TEST_F(GpuDestroyOrder, EveryOtherKindIsReleasedWithOneError)
{
    ColorTarget target = makeColorTarget(device(), 4, 4);
    Sampler sampler = device().createSampler();
    ShaderModule shader = device().createShaderModule(readSpirv("triangle.vert"));
    Fence fence = device().createFence();
    ASSERT_TRUE(sampler.isValid() && shader.isValid() && fence.isValid());

    destroyDevice();
    LogCapture log;
    fence.wait();
    fence.reset();
    EXPECT_EQ(log.count(deviceGone), 2);
    fence = {};
    sampler = {};
    shader = {};
    // Two fence calls and four releases make 6. Only the view is dropped here; target.texture
    // lives on until the scope ends and is not part of the count.
    target.view = {};
    EXPECT_EQ(log.count(deviceGone), 6);
}

TEST_F(GpuDestroyOrder, QueueCopiedFromTheDeviceDoesNothingAfterIt)
{
    // A copy, because the device's own queue list cannot be used once the device is gone.
    Queue queue = device().queues().front();
    destroyDevice();

    LogCapture log;
    queue.submit({});
    queue.waitUntilIdle();
    // Present reports the loss to its caller as well as logging it, so a frame loop can react to
    // the result.
    EXPECT_EQ(queue.present({}), PresentResult::DeviceLost);
    EXPECT_EQ(log.count(deviceGone), 3);
}

TEST_F(GpuDestroyOrder, RecordersWhoseCommandBufferWentWithTheDeviceRecordNothing)
{
    ColorTarget target = makeColorTarget(device(), 4, 4);
    CommandRecorder recorder = device().createCommandRecorder();
    RenderPassCommandRecorderOptions options;
    ColorAttachment attachment;
    attachment.view = target.view.handle();
    attachment.finalLayout = TextureLayout::TransferSrcOptimal;
    options.colorAttachments = {attachment};
    RenderPassCommandRecorder pass = recorder.beginRenderPass(options);
    // The pass has to be open before the device goes; otherwise the calls below would test an
    // invalid recorder instead of an orphaned one.
    ASSERT_TRUE(pass.isValid());
    destroyDevice();

    LogCapture log;
    pass.draw({3, 1, 0, 0});
    pass.end();
    recorder.memoryBarrier({});
    EXPECT_FALSE(recorder.beginRenderPass(options).isValid());
    EXPECT_FALSE(recorder.finish().isValid());
    // One message each for draw, end, memoryBarrier, beginRenderPass and finish.
    EXPECT_EQ(log.count(deviceGone), 5);
}

} // namespace
