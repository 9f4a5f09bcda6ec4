#include "MarkerTestSupport.h"

#include <renderer/lumora/EyeExtentWatcher.h>
#include <renderer/lumora/LumoraWindowExtentWatcher.h>

#include <gtest/gtest.h>

#include <memory>

TEST(LumoraWindowExtentWatcher, ReportsSurfacePixelsUnscaledOnAHighDensityScreen)
{
    FakeWindow window{2560, 1440};
    window.pixelRatio = 2.0f;
    std::shared_ptr<Lumora::WindowExtentWatcher> watcher =
        std::make_shared<tvk::lumora::LumoraWindowExtentWatcher>(&window);
    EXPECT_EQ(watcher->width(), 2560u);
    EXPECT_EQ(watcher->height(), 1440u);
    EXPECT_EQ(watcher->scaleFactor(), 1.0f);

    // It asks the window each time, so a resize shows at once.
    window.pixelWidth = 800;
    window.pixelHeight = 0;
    EXPECT_EQ(watcher->width(), 800u);
    EXPECT_EQ(watcher->height(), 0u);
}

// Halved, the eyes are half the window each way, at least a pixel, and none without a window.
TEST(EyeExtentWatcher, HalvedFollowsTheWindowAtHalfItsSize)
{
    struct Case
    {
        uint32_t width, height;
        bool halved;
        uint32_t eyeWidth, eyeHeight;
    };
    for (const Case& c : {Case{1920, 1080, false, 1920, 1080}, Case{1920, 1080, true, 960, 540},
                          Case{1001, 3, true, 500, 1}, Case{1, 1, true, 1, 1}, Case{800, 0, true, 400, 0}}) {
        FakeWindow window{c.width, c.height};
        tvk::lumora::EyeExtentWatcher watcher(&window);
        watcher.setHalved(c.halved);
        EXPECT_EQ(watcher.width(), c.eyeWidth) << c.width << "x" << c.height << (c.halved ? " halved" : "");
        EXPECT_EQ(watcher.height(), c.eyeHeight) << c.width << "x" << c.height << (c.halved ? " halved" : "");
    }
}
