/*
 * Checks, on a clock the test moves by hand, that VideoRenderer logs the length of a pause when it
 * ends.
 */
#include <renderer/lumora/VideoRenderer.h>

#include <tests/OxGpu/support/LogCapture.h>

#include <spdlog/spdlog.h>

#include <gtest/gtest.h>

using tvk::lumora::VideoRenderer;

namespace {

TEST(VideoRenderer, PausesAreLoggedWithTheirLength)
{
    double now = 0.0;
    VideoRenderer renderer([&] { return now; });
    OxGpuTest::LogCapture log(spdlog::default_logger());
    now = 1000.0;
    renderer.paused = true;
    now = 3000.0;
    renderer.paused = false;
    now = 4000.0;
    renderer.paused = true;
    now = 4500.0;
    renderer.paused = false;
    // 3000 - 1000 = 2000, and 4500 - 4000 = 500: the second pause counts from its own start.
    EXPECT_TRUE(log.contains(">>>>>>>>>>>>>>>>>>>> PAUSE DURATION: 2000 ms"));
    EXPECT_TRUE(log.contains(">>>>>>>>>>>>>>>>>>>> PAUSE DURATION: 500 ms"));
}

} // namespace
