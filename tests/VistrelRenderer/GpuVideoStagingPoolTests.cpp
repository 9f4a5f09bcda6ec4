/*
 * Walks one two-buffer staging pool through its whole cycle by FFmpeg reference counts: a buffer
 * goes out with take(), stays out while a reference to it lives, and returns when the last is
 * dropped. The steps build on each other, so their order matters.
 */
#include <renderer/lumora/VideoStagingPool.h>

#include <tests/OxGpu/support/GpuTest.h>

extern "C" {
#include <libavutil/buffer.h>
}

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using tvk::lumora::VideoStagingPool;

namespace {

using GpuVideoStagingPool = OxGpuTest::GpuTest;

TEST_F(GpuVideoStagingPool, HandsOutEachBufferOnceUntilItsLastReferenceIsDropped)
{
    // 4097 is refused while both buffers are still free, so this null comes from the size and not
    // from an empty pool.
    VideoStagingPool pool(device(), 4096, 2);
    EXPECT_EQ(pool.take(4097), nullptr) << "larger than the buffers";

    std::array<AVBufferRef*, 2> taken{pool.take(100), pool.take(4096)};
    ASSERT_NE(taken[0], nullptr);
    ASSERT_NE(taken[1], nullptr);
    EXPECT_NE(taken[0]->data, taken[1]->data);
    EXPECT_EQ(pool.take(100), nullptr) << "every buffer is out";

    // The decoder writes through the mapping; the upload copies from the buffer behind it.
    std::memset(taken[0]->data, 0x5a, 4096);
    const OxGpu::Buffer* staging = pool.stagingBuffer(taken[0]);
    ASSERT_NE(staging, nullptr);
    EXPECT_TRUE(staging->isValid());
    EXPECT_NE(staging, pool.stagingBuffer(taken[1]));

    // A second reference (the frame slot's) keeps the buffer out after the picture's is gone.
    AVBufferRef* slot = av_buffer_ref(taken[0]);
    av_buffer_unref(&taken[0]);
    EXPECT_EQ(pool.take(100), nullptr);
    av_buffer_unref(&slot);
    AVBufferRef* again = pool.take(100);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(pool.stagingBuffer(again), staging) << "the buffer given back is handed out again";

    // FFmpeg allocated this one itself, so the lookup has no staging buffer to give for it.
    AVBufferRef* foreign = av_buffer_alloc(100);
    EXPECT_EQ(pool.stagingBuffer(foreign), nullptr);
    EXPECT_EQ(pool.stagingBuffer(nullptr), nullptr);
    av_buffer_unref(&foreign);
    av_buffer_unref(&again);
    av_buffer_unref(&taken[1]);
}

} // namespace
