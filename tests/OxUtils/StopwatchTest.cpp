#include <OxUtils/Stopwatch.h>

#include <gtest/gtest.h>

#include <thread>

TEST(Stopwatch, MeasuresAndRestarts)
{
    OxUtils::Stopwatch stopwatch;
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    EXPECT_GE(stopwatch.elapsedMilliseconds(), 3);
    EXPECT_GE(stopwatch.elapsedNanoseconds(), 3'000'000);

    const std::int64_t elapsed = stopwatch.restart();
    EXPECT_GE(elapsed, 3'000'000);
    EXPECT_LT(stopwatch.elapsedNanoseconds(), elapsed);

    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const std::int64_t beforeStart = stopwatch.elapsedNanoseconds();
    stopwatch.start();
    EXPECT_LT(stopwatch.elapsedNanoseconds(), beforeStart);
}
