#include <OxUtils/Stopwatch.h>

#include <gtest/gtest.h>

#include <thread>

TEST(Stopwatch, MeasuresAndRestarts)
{
    // The sleeps are long enough that a busy machine's scheduling delays cannot reorder the checks.
    OxUtils::Stopwatch stopwatch;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_GE(stopwatch.elapsedMilliseconds(), 30);
    EXPECT_GE(stopwatch.elapsedNanoseconds(), 30'000'000);

    const std::int64_t elapsed = stopwatch.restart();
    EXPECT_GE(elapsed, 30'000'000);
    EXPECT_LT(stopwatch.elapsedNanoseconds(), elapsed);

    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const std::int64_t beforeStart = stopwatch.elapsedNanoseconds();
    stopwatch.start();
    EXPECT_LT(stopwatch.elapsedNanoseconds(), beforeStart);
}
