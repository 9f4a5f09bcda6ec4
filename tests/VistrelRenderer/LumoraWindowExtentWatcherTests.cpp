#include "MarkerTestSupport.h"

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
