/*
 * Checks fences, semaphores and command recorders by submitting empty command buffers to the
 * device's first queue. Fences let the host wait for a submission, and a semaphore orders one
 * submission after another. The recorder tests check that finish() ends the recording and gives
 * the command buffer away, leaving the recorder invalid.
 */
#include "DrawingTestSupport.h"

#include <OxGpu/CommandRecorder.h>
#include <OxGpu/Fence.h>
#include <OxGpu/GpuSemaphore.h>

#include <tests/OxGpu/support/GpuTest.h>

#include <gtest/gtest.h>

using namespace OxGpu;
using namespace OxGpuTest;

namespace {

class GpuSynchronization : public GpuTest
{
protected:
    // The device enables the swapchain extension, which needs the surface extension.
    GpuSynchronization() : GpuTest({VK_KHR_SURFACE_EXTENSION_NAME}) {}

    // Asks Vulkan directly, without waiting: VK_SUCCESS means signalled and VK_NOT_READY means not
    // signalled.
    VkResult status(const Fence& fence)
    {
        return vkGetFenceStatus(manager().getDevice(device().handle())->device,
                                manager().getFence(fence.handle())->fence);
    }
};

TEST_F(GpuSynchronization, SignalledFenceIsResetAndSignalledAgainBySubmission)
{
    // The true asks for a fence that starts out signalled, so the first wait() needs no
    // submission.
    Fence fence = device().createFence({"frame fence", true, 0});
    ASSERT_TRUE(fence.isValid());
    EXPECT_EQ(status(fence), VK_SUCCESS);
    fence.wait(); // returns at once
    // Vulkan requires an unsignalled fence at submission, so the reset has to come before the
    // submit below.
    fence.reset();
    EXPECT_EQ(status(fence), VK_NOT_READY);

    CommandRecorder recorder = device().createCommandRecorder();
    CommandBuffer commands = recorder.finish();
    Queue queue = device().queues().front();
    queue.submit({{commands.handle()}, {}, {}, fence.handle()});
    fence.wait();
    EXPECT_EQ(status(fence), VK_SUCCESS);
}

TEST_F(GpuSynchronization, NullFenceIgnoresWaitAndReset)
{
    Fence fence;
    // A default fence has no Vulkan object behind it, so both calls must return without blocking.
    fence.wait();
    fence.reset();
    EXPECT_FALSE(fence.isValid());
}

TEST_F(GpuSynchronization, SemaphoreSignalledByOneSubmissionIsWaitedByTheNext)
{
    GpuSemaphore semaphore = device().createGpuSemaphore({"between submissions", 0});
    ASSERT_TRUE(semaphore.isValid());
    Queue queue = device().queues().front();
    CommandRecorder first = device().createCommandRecorder();
    CommandBuffer firstCommands = first.finish();
    queue.submit({{firstCommands.handle()}, {}, {semaphore.handle()}, {}});
    CommandRecorder second = device().createCommandRecorder();
    CommandBuffer secondCommands = second.finish();
    Fence done = device().createFence();
    // The second submission waits for the semaphore that the first one signals, so this one fence
    // covers both, and the command buffers can be released after the wait.
    queue.submit({{secondCommands.handle()}, {semaphore.handle()}, {}, done.handle()});
    done.wait();
}

TEST_F(GpuSynchronization, SecondaryRecorderBeginsWithoutARenderPass)
{
    // A secondary buffer normally inherits a render pass; here none is given, and beginning must
    // still work.
    CommandRecorder recorder = device().createCommandRecorder({{}, CommandBufferLevel::Secondary});
    ASSERT_TRUE(recorder.isValid());
    EXPECT_EQ(recorder.level(), CommandBufferLevel::Secondary);
    CommandBuffer commands = recorder.finish();
    EXPECT_TRUE(commands.isValid());
}

TEST_F(GpuSynchronization, FinishedRecorderHandsOutItsBufferOnce)
{
    CommandRecorder recorder = device().createCommandRecorder();
    CommandBuffer commands = recorder.finish();
    EXPECT_TRUE(commands.isValid());
    EXPECT_FALSE(recorder.isValid());
    // Recording into the ended buffer would be invalid; nothing reaches it.
    recorder.memoryBarrier(
        {Flags64(PipelineStageFlagBit::TransferBit),
         Flags64(PipelineStageFlagBit::TransferBit),
         {{Flags64(AccessFlagBit::TransferWriteBit), Flags64(AccessFlagBit::TransferReadBit)}}});
    // The first finish() already gave the buffer away, so a second one returns an invalid command
    // buffer, while the first result can still be submitted.
    EXPECT_FALSE(recorder.finish().isValid());
    submitAndWait(device(), commands);
}

} // namespace
