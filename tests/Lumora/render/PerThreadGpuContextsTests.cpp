/*
 * Checks a registry that gives each thread its own staging context and resource deleter.
 * Registering makes the pair and ties the staging context to the deleter; the lookups then find
 * the calling thread's pair, or null if it has none. The registry also lists the pairs in order of
 * registration, so that one thread can move them all through a frame with setFrameIndex and
 * endFrame. At the end of a frame, filled staging buffers pass to the deleter, which holds them
 * until both frame slots have gone by.
 */
#include <Lumora/gui/TaskExecutor.h>
#include <Lumora/gui/render/PerThreadGpuContexts.h>
#include <Lumora/gui/render/RenderUtils.h>
#include <Lumora/gui/render/StagingContext.h>

#include <OxGpuUtils/ResourceDeleter.h>

#include <tests/OxGpu/support/GpuTest.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace Lumora;

namespace {

// Registration without a device: the per-thread objects are made but never touch one. Every
// test ends with destroyAll, which drops what the test thread registered.
class PerThreadContexts : public testing::Test
{
protected:
    // Some tests have already called destroyAll themselves, so a second call on an empty registry
    // has to be harmless.
    ~PerThreadContexts() override { contexts.destroyAll(); }

    PerThreadGpuContexts contexts{nullptr};
};

TEST_F(PerThreadContexts, AThreadThatNeverRegisteredHasNone)
{
    contexts.registerCurrentThread();
    // Both start as true, so the test fails if the thread never stores its answers.
    bool otherHasStaging = true;
    bool otherHasDeleter = true;
    std::thread([&] {
        otherHasStaging = contexts.currentStagingContext() != nullptr;
        otherHasDeleter = contexts.currentResourceDeleter() != nullptr;
    }).join();
    // The join orders the thread's writes before these reads, so plain bools are enough.
    EXPECT_FALSE(otherHasStaging);
    EXPECT_FALSE(otherHasDeleter);
    EXPECT_NE(contexts.currentStagingContext(), nullptr);
}

TEST_F(PerThreadContexts, TheFirstThreadRegistersIntoSlotZero)
{
    contexts.registerCurrentThread();
    ASSERT_EQ(contexts.deleters().size(), 1u);
    ASSERT_EQ(contexts.stagingContexts().size(), 1u);
    // The two lists run in parallel: the same index in both belongs to the same thread.
    EXPECT_EQ(contexts.deleters()[0], contexts.currentResourceDeleter());
    EXPECT_EQ(contexts.stagingContexts()[0], contexts.currentStagingContext());
    EXPECT_EQ(contexts.currentStagingContext()->deleter(), contexts.currentResourceDeleter());
    EXPECT_EQ(contexts.currentStagingContext()->frameIndex(), 0u);
}

// Two renderers on one thread: each has its own objects for it, and registering with the second
// leaves the first one's alone.
TEST_F(PerThreadContexts, EachRegistryKeepsItsOwnObjectsForAThread)
{
    contexts.registerCurrentThread();
    StagingContext* first = contexts.currentStagingContext();
    PerThreadGpuContexts other(nullptr);
    // The same thread counts as unregistered here, since a lookup depends on the registry as well
    // as on the thread.
    EXPECT_EQ(other.currentStagingContext(), nullptr);
    EXPECT_EQ(other.currentResourceDeleter(), nullptr);

    other.registerCurrentThread();
    ASSERT_NE(other.currentStagingContext(), nullptr);
    EXPECT_NE(other.currentStagingContext(), first);
    EXPECT_NE(other.currentResourceDeleter(), contexts.currentResourceDeleter());
    EXPECT_EQ(contexts.currentStagingContext(), first);
    EXPECT_EQ(contexts.stagingContexts(), std::vector<StagingContext*>{first});
    // The fixture cleans up its own registry only, so this one is emptied by hand. The first
    // registry's objects must survive that.
    other.destroyAll();
    EXPECT_EQ(contexts.currentStagingContext(), first);
}

// A second thread gets a slot of its own instead of taking over the first one's; its objects stay
// with the registry after the thread ends, so the frame calls never reach destroyed ones.
TEST_F(PerThreadContexts, EveryThreadHasASlotOfItsOwnThatOutlivesIt)
{
    contexts.registerCurrentThread();
    StagingContext* own = contexts.currentStagingContext();
    StagingContext* other = nullptr;
    std::thread([&] {
        contexts.registerCurrentThread();
        other = contexts.currentStagingContext();
    }).join();
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, own);
    // Slots follow the order of registration, and the ended thread keeps slot 1.
    EXPECT_EQ(contexts.stagingContexts(), (std::vector<StagingContext*>{own, other}));
    EXPECT_EQ(contexts.currentStagingContext(), own);

    contexts.setFrameIndex(1);
    contexts.endFrame();
    EXPECT_EQ(own->frameIndex(), 1u);
    EXPECT_EQ(other->frameIndex(), 1u);
}

TEST_F(PerThreadContexts, TheExecutorsWorkerRegistersLikeAnyThread)
{
    TaskExecutor executor(1);
    OxGpuUtils::ResourceDeleter* workerDeleter = nullptr;
    executor
        .async([&] {
            // This runs on the executor's single worker, and get() waits for it, so the registry
            // can be read afterwards without a race.
            contexts.registerCurrentThread();
            workerDeleter = contexts.currentResourceDeleter();
        })
        .get();
    ASSERT_NE(workerDeleter, nullptr);
    ASSERT_EQ(contexts.deleters().size(), 1u);
    EXPECT_EQ(contexts.deleters()[0], workerDeleter);
    // The test thread merely queued the work. The one slot belongs to the worker, so a lookup from
    // here finds nothing.
    EXPECT_EQ(contexts.currentResourceDeleter(), nullptr);
}

TEST_F(PerThreadContexts, FrameCallsReachEveryRegisteredObject)
{
    contexts.registerCurrentThread();
    // The pair changes frame at different moments: setFrameIndex(1) moves the staging context to 1
    // at once, while the deleter still reads 0 and reaches 1 with endFrame.
    contexts.setFrameIndex(1);
    EXPECT_EQ(contexts.currentStagingContext()->frameIndex(), 1u);
    EXPECT_EQ(contexts.currentResourceDeleter()->currentFrameIndex(), 0u);
    contexts.endFrame();
    EXPECT_EQ(contexts.currentResourceDeleter()->currentFrameIndex(), 1u);
    contexts.setFrameIndex(0);
    EXPECT_EQ(contexts.currentStagingContext()->frameIndex(), 0u);
}

TEST_F(PerThreadContexts, FrameCallsWithoutRegistrationDoNothing)
{
    // All three calls have to accept an empty registry, because a renderer can be torn down before
    // any thread has registered.
    contexts.setFrameIndex(1);
    contexts.endFrame();
    contexts.destroyAll();
    EXPECT_TRUE(contexts.deleters().empty());
    EXPECT_TRUE(contexts.stagingContexts().empty());
    EXPECT_EQ(contexts.currentStagingContext(), nullptr);
}

TEST_F(PerThreadContexts, DestroyAllDropsTheCallingThreadsObjects)
{
    contexts.registerCurrentThread();
    contexts.destroyAll();
    EXPECT_TRUE(contexts.deleters().empty());
    EXPECT_TRUE(contexts.stagingContexts().empty());
    // Emptying the lists is not enough: the thread's own lookup must be reset too, or it would
    // return pointers to destroyed objects.
    EXPECT_EQ(contexts.currentStagingContext(), nullptr);
    EXPECT_EQ(contexts.currentResourceDeleter(), nullptr);
}

class GpuPerThreadContexts : public OxGpuTest::GpuTest
{
};

// The GUI thread's objects must not outlive the renderer's device: after destroyAll the thread
// holds nothing, and a later registry on another device starts clean.
TEST_F(GpuPerThreadContexts, StagingRetiredThroughTheFrameAndDroppedWithTheDevice)
{
    // The registry gets the device's address and the fixture keeps ownership, so everything made
    // from the device has to be gone before the fixture lets go of it.
    PerThreadGpuContexts contexts(&device());
    contexts.registerCurrentThread();
    StagingContext* staging = contexts.currentStagingContext();
    OxGpuUtils::ResourceDeleter* deleter = contexts.currentResourceDeleter();
    ASSERT_NE(staging, nullptr);

    // Exactly one staging buffer's worth: it fills the first buffer, so the 16 bytes after it need
    // another.
    const std::vector<uint8_t> full(StagingContext::stagingBufferSize, 7);
    staging->allocate(full.data(), full.size());
    staging->allocate(full.data(), 16); // a second buffer of frame 0
    ASSERT_EQ(staging->stagingBuffers().size(), 2u);
    // Noted now, to recognise the buffer once it has moved to the deleter.
    const auto retired = staging->stagingBuffers()[0].buffer.handle();

    contexts.endFrame();
    // The full buffer is handed over and the partly used second one stays with the staging
    // context.
    ASSERT_EQ(staging->stagingBuffers().size(), 1u);
    ASSERT_EQ(deleter->frames().size(), 1u);
    ASSERT_EQ(deleter->frames()[0].buffers.size(), 1u);
    EXPECT_EQ(deleter->frames()[0].buffers[0].handle(), retired);

    // Destroyed once both frame slots have completed after the frame that retired it.
    for (unsigned frameIndex : {1u, 0u}) {
        contexts.setFrameIndex(frameIndex);
        EXPECT_EQ(deleter->frames().size(), 1u);
        contexts.endFrame();
    }
    // Retired at the end of slot 0's frame, the buffer is kept through the frames of slots 1 and 0
    // and is gone when slot 1 comes round again.
    contexts.setFrameIndex(1);
    EXPECT_TRUE(deleter->frames().empty());

    // Gives destroyAll a staging context with fresh data in it, not an idle one.
    staging->allocate(full.data(), 16);
    contexts.destroyAll();
    EXPECT_EQ(contexts.currentStagingContext(), nullptr);
    EXPECT_EQ(contexts.currentResourceDeleter(), nullptr);
    device().waitUntilIdle();
    // Putting an empty device in its place ends the real one; a staging buffer that destroyAll had
    // missed would still be alive at this point.
    adoptDevice(OxGpu::Device());

    // The earlier registry is still in scope, yet the same thread can register here without
    // meeting anything left over from it.
    PerThreadGpuContexts next(nullptr);
    next.registerCurrentThread();
    EXPECT_NE(next.currentStagingContext(), nullptr);
    next.destroyAll();
}

TEST_F(GpuPerThreadContexts, RegisteringAgainFlushesTheOldStagingBuffersBeforeReplacingTheDeleter)
{
    PerThreadGpuContexts contexts(&device());
    contexts.registerCurrentThread();
    const uint8_t bytes[16] = {};
    const auto staged = contexts.currentStagingContext()->allocate(bytes, sizeof bytes);
    // The manager finds no buffer for a handle once that buffer is destroyed, so the handle alone
    // tells whether the staging buffer is still alive.
    ASSERT_NE(manager().getBuffer(staged.buffer), nullptr);

    // The old staging context refers to the old deleter, so its buffers have to be passed on
    // before that deleter goes. They are then destroyed within this call, without waiting for
    // later frames.
    contexts.registerCurrentThread();
    EXPECT_EQ(manager().getBuffer(staged.buffer), nullptr) << "the old staging buffer outlived its deleter";
    // The thread keeps its slot: registering again replaces the pair in place, so the count stays
    // at 1.
    ASSERT_EQ(contexts.stagingContexts().size(), 1u);
    EXPECT_EQ(contexts.stagingContexts()[0], contexts.currentStagingContext());
    EXPECT_EQ(contexts.deleters()[0], contexts.currentResourceDeleter());
    EXPECT_EQ(contexts.currentStagingContext()->deleter(), contexts.currentResourceDeleter());
    EXPECT_TRUE(contexts.currentStagingContext()->stagingBuffers().empty());
    contexts.destroyAll();
}

} // namespace
