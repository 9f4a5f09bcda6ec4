/*
 * Checks a bounded queue of decoded pictures that hands them out by timestamp and makes a producer
 * wait while it is full. Tests push from the main thread or, where the push must block, from a
 * second thread, and then let it go on with a pop, an abort or a clear. Each picture carries a
 * generation, which clear raises so that late pictures from before a seek are refused. Callers of
 * peek and pop hold the queue's mutex themselves.
 */
#include <renderer/lumora/FrameQueue.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>

using tvk::lumora::FrameQueue;
using namespace std::chrono_literals;

namespace {

// A real picture with pixel memory, so a frame the queue forgets to free shows under ASan.
FrameQueue::Entry picture(double timestamp, std::uint64_t generation = 0)
{
    // No test frees this frame, not even after a refused push: that is left to the queue.
    AVFrame* frame = av_frame_alloc();
    frame->format = AV_PIX_FMT_GRAY8;
    frame->width = 4;
    frame->height = 2;
    // Format, width and height have to be set before this call, which sizes the pixel memory from
    // them.
    EXPECT_EQ(av_frame_get_buffer(frame, 0), 0);
    // Marks the pixels with the timestamp, so a test can tell pictures apart by their memory: 0.5
    // gives 5. Only timestamps below 25.6 fit into the byte.
    frame->data[0][0] = static_cast<std::uint8_t>(timestamp * 10);
    // 4 x 2 pixels of one byte each make 8 bytes in the first plane; the other three are unused.
    return {frame, {8, 0, 0, 0}, timestamp, generation};
}

// Empties the queue under one lock and keeps just the timestamps, because a popped picture is only
// readable until the next pop. An empty queue ends the loop without waiting.
std::vector<double> popAll(FrameQueue& queue)
{
    std::vector<double> timestamps;
    std::lock_guard lock(queue.mutex());
    while (auto entry = queue.pop())
        timestamps.push_back(entry->timestamp);
    return timestamps;
}

} // namespace

TEST(FrameQueue, HandsOutTheEarliestPictureFirstWhateverThePushOrder)
{
    FrameQueue queue;
    // 0.1 occurs twice: equal timestamps must both be kept.
    for (double timestamp : {0.3, 0.1, 0.4, 0.2, 0.1})
        ASSERT_TRUE(queue.push(picture(timestamp)));
    EXPECT_EQ(queue.size(true), 5u);
    {
        // The inner scope gives the lock back before popAll takes it. While it is held, size is
        // called with false; without it, with true.
        std::lock_guard lock(queue.mutex());
        ASSERT_TRUE(queue.peek());
        EXPECT_EQ(queue.peek()->timestamp, 0.1);
        EXPECT_EQ(queue.size(false), 5u) << "peek leaves the picture queued";
    }
    EXPECT_EQ(popAll(queue), (std::vector<double>{0.1, 0.1, 0.2, 0.3, 0.4}));
    std::lock_guard lock(queue.mutex());
    EXPECT_FALSE(queue.peek());
    EXPECT_FALSE(queue.pop());
}

TEST(FrameQueue, PoppedPictureStaysReadableUntilTheNextPop)
{
    FrameQueue queue;
    queue.push(picture(0.5));
    queue.push(picture(0.7));
    std::lock_guard lock(queue.mutex());
    auto first = queue.pop();
    ASSERT_TRUE(first);
    // Read before the second pop, after which the first picture's memory may no longer be used.
    EXPECT_EQ(first->frame->data[0][0], 5);
    EXPECT_EQ(first->planeSizes[0], 8u);
    auto second = queue.pop();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->frame->data[0][0], 7);
}

TEST(FrameQueue, FullQueueMakesPushWaitUntilAPop)
{
    FrameQueue queue;
    for (std::size_t i = 0; i < FrameQueue::capacity; ++i)
        ASSERT_TRUE(queue.push(picture(0.1 * static_cast<double>(i))));
    // The push needs its own thread since it blocks. The future is declared after the queue, so
    // its destructor waits for that thread while the queue still exists.
    auto ninth = std::async(std::launch::async, [&] { return queue.push(picture(5.0)); });
    EXPECT_EQ(ninth.wait_for(50ms), std::future_status::timeout) << "push must wait while eight are queued";
    {
        std::lock_guard lock(queue.mutex());
        queue.pop();
    }
    // Five seconds is only an upper bound; the push should return soon after the pop.
    ASSERT_EQ(ninth.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(ninth.get());
    // Eight less one popped plus the one that waited: full again.
    EXPECT_EQ(queue.size(true), FrameQueue::capacity);
}

TEST(FrameQueue, AbortEndsAWaitingPushAndRefusesLaterOnes)
{
    FrameQueue queue;
    for (std::size_t i = 0; i < FrameQueue::capacity; ++i)
        ASSERT_TRUE(queue.push(picture(0.1 * static_cast<double>(i))));
    auto waiting = std::async(std::launch::async, [&] { return queue.push(picture(5.0)); });
    EXPECT_EQ(waiting.wait_for(20ms), std::future_status::timeout);
    queue.abort();
    ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(waiting.get());
    EXPECT_FALSE(queue.push(picture(6.0)));
    // Abort drops nothing: the eight queued pictures remain, and neither refused one was added.
    EXPECT_EQ(queue.size(true), FrameQueue::capacity);
}

TEST(FrameQueue, ClearDropsEverythingAndRefusesPicturesOfOlderGenerations)
{
    FrameQueue queue;
    queue.push(picture(1.0));
    queue.push(picture(1.1));
    // Empties the queue and makes 1 the current generation, so a picture still marked 0 is refused
    // below and one marked 1 is accepted.
    queue.clear(1);
    EXPECT_EQ(queue.size(true), 0u);
    EXPECT_FALSE(queue.push(picture(1.2, 0))) << "a picture decoded before the seek";
    EXPECT_TRUE(queue.push(picture(3.0, 1)));
    EXPECT_EQ(popAll(queue), std::vector<double>{3.0});
}

TEST(FrameQueue, ClearReleasesAPushWaitingOnAFullQueue)
{
    FrameQueue queue;
    for (std::size_t i = 0; i < FrameQueue::capacity; ++i)
        ASSERT_TRUE(queue.push(picture(0.1 * static_cast<double>(i))));
    auto stale = std::async(std::launch::async, [&] { return queue.push(picture(5.0, 0)); });
    EXPECT_EQ(stale.wait_for(20ms), std::future_status::timeout);
    // Clearing makes room, yet the woken push must not use it: its picture has generation 0 and
    // has become outdated while it waited.
    queue.clear(1);
    ASSERT_EQ(stale.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(stale.get()) << "the waiting picture belongs to the generation before the clear";
    EXPECT_EQ(queue.size(true), 0u);
}
