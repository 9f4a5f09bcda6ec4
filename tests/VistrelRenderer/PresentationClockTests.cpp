#include <renderer/lumora/PresentationClock.h>

#include <gtest/gtest.h>

#include <deque>
#include <vector>

using tvk::lumora::PresentationClock;
using Step = PresentationClock::Step;

namespace {

// One presentation step as the video renderer takes it over its queue: drops what the clock
// drops, then shows the next picture or leaves it waiting.
struct Presented
{
    std::vector<double> dropped;
    double shown = -1.0; // -1: nothing
    bool reportedLate = false;
    double dueMs = 0.0;
};

Presented present(PresentationClock& clock, std::deque<double>& queue, double nowMs)
{
    Presented result;
    while (!queue.empty()) {
        const PresentationClock::Decision decision = clock.decide(queue.front(), queue.size(), nowMs);
        result.dueMs = decision.dueMs;
        if (decision.step == Step::Wait)
            break;
        if (decision.step == Step::Show) {
            result.shown = queue.front();
            result.reportedLate = decision.reportLate;
            clock.shown(queue.front());
            queue.pop_front();
            break;
        }
        result.dropped.push_back(queue.front());
        queue.pop_front();
    }
    return result;
}

TEST(PresentationClock, FirstPictureIsDueAtOnceWhateverItsTimestamp)
{
    PresentationClock clock;
    EXPECT_FALSE(clock.isReferenced());
    clock.referenceFirstPicture(5000.0, 100.0);
    EXPECT_TRUE(clock.isReferenced());
    std::deque<double> queue{5000.0, 5040.0};
    const Presented p = present(clock, queue, 100.0);
    EXPECT_EQ(p.shown, 5000.0);
    EXPECT_TRUE(p.dropped.empty());
    EXPECT_EQ(queue.size(), 1u);
}

struct DueCase
{
    double nowMs;
    std::size_t queued;
    Step expected;
};

TEST(PresentationClock, DueTimesAgainstTheThresholds)
{
    // Referenced at pts 0 shown at clock 0: a picture of pts 1000 is due at clock 1000.
    const DueCase cases[] = {
        {1000.0 - 16.0, 1, Step::Show},  // due in 16 ms
        {1000.0 - 17.0, 1, Step::Wait},  // due in 17 ms: the picture on screen stays
        {1000.0 + 60.0, 2, Step::Show},  // exactly 60 ms late is not dropped
        {1000.0 + 61.0, 2, Step::Drop},  // later than 60 ms with another one queued
        {1000.0 + 500.0, 1, Step::Show}, // the last queued picture is never dropped for lateness
    };
    for (const DueCase& c : cases) {
        PresentationClock clock;
        clock.referenceFirstPicture(0.0, 0.0);
        EXPECT_EQ(clock.decide(1000.0, c.queued, c.nowMs).step, c.expected)
            << "now " << c.nowMs << ", " << c.queued << " queued";
    }
}

TEST(PresentationClock, LatePicturesAreDroppedWhileALaterOneIsQueued)
{
    PresentationClock clock;
    clock.referenceFirstPicture(0.0, 0.0);
    std::deque<double> queue{800.0, 870.0, 930.0}; // 200, 130 and 70 ms late at 1000
    const Presented p = present(clock, queue, 1000.0);
    EXPECT_EQ(p.dropped, (std::vector<double>{800.0, 870.0}));
    EXPECT_EQ(p.shown, 930.0);
    EXPECT_FALSE(p.reportedLate);
    EXPECT_TRUE(queue.empty());
}

TEST(PresentationClock, ASingleVeryLatePictureIsShownAndReported)
{
    PresentationClock clock;
    clock.referenceFirstPicture(0.0, 0.0);
    std::deque<double> queue{850.0};
    const Presented p = present(clock, queue, 1000.0);
    EXPECT_EQ(p.shown, 850.0);
    EXPECT_TRUE(p.reportedLate);
    EXPECT_DOUBLE_EQ(p.dueMs, -150.0);
}

TEST(PresentationClock, PicturesOlderThanTheOneShownAreDropped)
{
    PresentationClock clock;
    clock.referenceFirstPicture(0.0, 0.0);
    clock.shown(500.0);
    std::deque<double> queue{400.0};
    const Presented p = present(clock, queue, 0.0);
    EXPECT_EQ(p.dropped, (std::vector<double>{400.0}));
    EXPECT_EQ(p.shown, -1.0);
}

TEST(PresentationClock, PausesAreTakenOffTheClockAndAddUp)
{
    PresentationClock clock;
    clock.referenceFirstPicture(0.0, 0.0);
    clock.pauseStarted(1000.0);
    EXPECT_DOUBLE_EQ(clock.pauseEnded(3000.0), 2000.0);
    EXPECT_DOUBLE_EQ(clock.now(3000.0), 1000.0);
    // The next picture after the pause waits until it is due on the set-back clock.
    EXPECT_EQ(clock.decide(1100.0, 1, clock.now(3000.0)).step, Step::Wait);
    EXPECT_EQ(clock.decide(1100.0, 1, clock.now(3090.0)).step, Step::Show);

    clock.pauseStarted(4000.0);
    EXPECT_DOUBLE_EQ(clock.pauseEnded(4500.0), 500.0);
    EXPECT_DOUBLE_EQ(clock.pausedTotalMs(), 2500.0);
}

TEST(PresentationClock, ASeekPictureRestartsTheClockAndAPauseRunningThroughIt)
{
    PresentationClock clock;
    clock.referenceFirstPicture(0.0, 0.0);
    clock.pauseStarted(1000.0);
    clock.pauseEnded(3000.0);
    clock.pauseStarted(6000.0);

    clock.referenceSeekPicture(10000.0, 7000.0, true);
    EXPECT_DOUBLE_EQ(clock.pausedTotalMs(), 0.0);
    EXPECT_DOUBLE_EQ(clock.lastShownPtsMs(), 10000.0);
    EXPECT_EQ(clock.decide(10040.0, 1, clock.now(8000.0)).step, Step::Wait) << "still paused";
    // The pause counts from the seek picture, not from its own start.
    EXPECT_DOUBLE_EQ(clock.pauseEnded(9000.0), 2000.0);
    // Pictures before the target that are still queued are behind the one shown.
    EXPECT_EQ(clock.decide(9960.0, 2, clock.now(9000.0)).step, Step::Drop);
    EXPECT_EQ(clock.decide(10040.0, 1, clock.now(9030.0)).step, Step::Show);
}

TEST(PresentationClock, APauseHoldsThePictureOnScreenAndTheClockWithIt)
{
    PresentationClock clock;
    clock.referenceFirstPicture(0.0, 0.0);
    clock.shown(1000.0);
    clock.pauseStarted(1010.0);
    // Pictures queued before the pause wait, late or not, and the clock stands still.
    std::deque<double> queue{1040.0, 1080.0, 1120.0};
    EXPECT_EQ(present(clock, queue, clock.now(3000.0)).shown, -1.0);
    EXPECT_EQ(queue.size(), 3u);
    EXPECT_DOUBLE_EQ(clock.now(3000.0), 1010.0);
    // Play goes on from the held picture: the next one is due 30 ms after the pause ends.
    clock.pauseEnded(3000.0);
    EXPECT_EQ(present(clock, queue, clock.now(3010.0)).shown, -1.0);
    const Presented next = present(clock, queue, clock.now(3030.0));
    EXPECT_EQ(next.shown, 1040.0);
    EXPECT_TRUE(next.dropped.empty());
}

TEST(PresentationClock, AVideoOpenedInAPauseShowsItsFirstPictureOnly)
{
    PresentationClock clock;
    clock.pauseStarted(0.0);
    clock.referenceFirstPicture(0.0, clock.now(250.0));
    std::deque<double> queue{0.0, 40.0};
    EXPECT_EQ(present(clock, queue, clock.now(250.0)).shown, 0.0);
    EXPECT_EQ(present(clock, queue, clock.now(900.0)).shown, -1.0);
    clock.pauseEnded(1000.0);
    EXPECT_EQ(present(clock, queue, clock.now(1040.0)).shown, 40.0);
}

TEST(PresentationClock, AResetForgetsTheReferenceAndThePauses)
{
    PresentationClock clock;
    clock.referenceFirstPicture(360.0, 400.0);
    clock.shown(360.0);
    clock.pauseStarted(500.0);
    clock.pauseEnded(700.0);
    clock.reset();
    EXPECT_FALSE(clock.isReferenced());
    EXPECT_DOUBLE_EQ(clock.pausedTotalMs(), 0.0);
    // The next file's first picture is not taken for a stale one.
    EXPECT_NE(clock.decide(0.0, 1, 0.0).step, Step::Drop);
}

} // namespace
