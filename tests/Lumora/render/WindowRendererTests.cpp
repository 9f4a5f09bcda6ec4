#include "RenderAspectFixture.h"
#include "TestWindowSurface.h"

#include <Lumora/gui/render/SwapchainManager.h>
#include <Lumora/gui/render/SwapchainRenderTarget.h>

#include <tests/OxGpu/support/XcbTestWindow.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

using namespace Lumora;

namespace {

// Frames presented into a real X window (Xvfb) whose size a watcher reports.
class WindowRenderer : public RenderAspectFixture
{
protected:
    WindowRenderer()
        : RenderAspectFixture({VK_KHR_SURFACE_EXTENSION_NAME, OxGpuTest::XcbTestWindow::surfaceExtension()},
                              false)
    {
    }

    ~WindowRenderer() override { engine.reset(); }

    void SetUp() override
    {
        if (!window.available())
            GTEST_SKIP() << "no X display to open a window on";
        OxUtils::loggerFactory = [this](const std::string&, int) { return log.logger(); };
        GpuTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_surface = std::make_unique<TestWindowSurface>(window, vkInstance(), manager(), instance());
        ASSERT_TRUE(m_surface->isValid());
        startEngine(std::move(m_surface->device));

        entry.surface = m_surface->surface.handle();
        entry.extentWatcher = extent;
        install({entry});
        algorithm->calls.clear();
    }

    SwapchainRenderTarget* target() const { return renderer->firstSwapchainTarget(); }

    int count(const std::string& call) const
    {
        return int(std::count(algorithm->calls.begin(), algorithm->calls.end(), call));
    }

    OxGpuTest::XcbTestWindow window{64, 48};
    RenderTargetRef entry;
    std::shared_ptr<FixedExtent> extent = std::make_shared<FixedExtent>(64, 48);

private:
    std::unique_ptr<TestWindowSurface> m_surface;
};

TEST_F(WindowRenderer, EachFrameWaitsForItsImageAndIsPresented)
{
    frames(12);
    ASSERT_EQ(algorithm->submissions, 12u);
    for (uint32_t i = 0; i < 12; ++i) {
        ASSERT_EQ(algorithm->submittedWaits[i].size(), 1u) << "frame " << i;
        EXPECT_EQ(algorithm->submittedWaits[i][0], target()->imageAvailableSemaphore(i % 2)) << "frame " << i;
    }
    EXPECT_TRUE(target()->wasPresented());
    EXPECT_EQ(log.text().find("Skipping"), std::string::npos);
}

// The X11 surface keeps reporting success after a resize: the watched size must drive it.
TEST_F(WindowRenderer, AResizedWindowGetsANewSwapchain)
{
    frames(3);
    window.resize(96, 64);
    extent->w = 96;
    extent->h = 64;
    frames(3);
    EXPECT_EQ(algorithm->submissions, 6u);
    EXPECT_EQ(target()->width(), 96u);
    EXPECT_EQ(target()->height(), 64u);
    EXPECT_EQ(count("releaseRenderTargetResources"), 1);
    EXPECT_EQ(count("createRenderTargetResources"), 1);
}

// A window without area is left out: nothing acquired, waited on or presented until it has a
// size again.
TEST_F(WindowRenderer, AWindowWithoutAreaPausesTheFrames)
{
    frames(2);
    extent->w = 0;
    frames(4);
    EXPECT_EQ(algorithm->submissions, 2u);
    EXPECT_TRUE(target()->isWaitingForSize());

    extent->w = 64;
    frames(4);
    EXPECT_EQ(algorithm->submissions, 6u);
    EXPECT_FALSE(target()->isWaitingForSize());
    EXPECT_TRUE(target()->wasPresented());
}

// A frame the algorithm is not ready for keeps its image: the next frame waits on it and
// presents it, without acquiring another.
TEST_F(WindowRenderer, AnUnsubmittedFrameKeepsItsImageForTheNext)
{
    frame();
    algorithm->ready = false;
    frames(3);
    EXPECT_EQ(algorithm->submissions, 1u);
    EXPECT_FALSE(target()->wasPresented());

    algorithm->ready = true;
    frames(2);
    EXPECT_EQ(algorithm->submissions, 3u);
    EXPECT_EQ(algorithm->submittedWaits[1], std::vector{target()->imageAvailableSemaphore(1)});
    EXPECT_TRUE(target()->wasPresented());
}

// From offscreen frames to a window: the last offscreen frame's semaphore, which nothing
// presented, is waited on by the first frame in the window, so it is not signalled twice.
TEST_F(WindowRenderer, TheLastOffscreenFrameIsWaitedOnWhenAWindowTakesOver)
{
    algorithm->renderTargets = {ClearingAlgorithm::offscreenEntry(extent)};
    frames(3);
    algorithm->renderTargets = {entry};
    frames(3);
    ASSERT_EQ(algorithm->submissions, 6u);
    EXPECT_EQ(algorithm->submittedWaits[3],
              (std::vector{target()->imageAvailableSemaphore(1), algorithm->renderFinishedSemaphore(0)}));
    EXPECT_EQ(algorithm->submittedWaits[4], std::vector{target()->imageAvailableSemaphore(0)});
}

// A window target made while a frame is updated holds no image yet: that frame is not
// submitted, and the next one acquires and draws.
TEST_F(WindowRenderer, ATargetMadeDuringTheUpdateWaitsForTheNextFrame)
{
    algorithm->renderTargets = {ClearingAlgorithm::offscreenEntry(extent)};
    frames(2);
    bool switched = false;
    algorithm->onUpdateFrame = [this, &switched](uint32_t) {
        if (!std::exchange(switched, true))
            algorithm->renderTargets = {entry};
    };
    renderer->requestFrameRefresh();
    frame();
    EXPECT_EQ(algorithm->submissions, 2u);
    frames(2);
    EXPECT_EQ(algorithm->submissions, 4u);
    EXPECT_TRUE(target()->wasPresented());
}

} // namespace
