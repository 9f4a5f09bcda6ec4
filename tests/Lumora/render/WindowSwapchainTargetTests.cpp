/*
 * Makes, resizes, presents to and releases swapchain targets on a real X window, and checks the
 * order of the signals sent on the way. The fixture builds its objects as a chain: the base's
 * instance, the window's surface, the device that comes with that surface, then the manager that
 * takes the device's address. Two signal handlers log into events, which the first test compares
 * with the complete expected sequence. presentOnce drives one frame on a target and leaves the
 * device idle, so a swapchain can be replaced straight after it.
 */
#include "TestWindowSurface.h"

#include <Lumora/gui/render/SwapchainManager.h>

#include <OxGpu/CommandRecorder.h>
#include <OxGpu/Fence.h>
#include <OxGpu/Surface.h>

#include <tests/OxGpu/support/GpuTest.h>
#include <tests/OxGpu/support/XcbTestWindow.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Lumora;

namespace {

// A real X window (Xvfb) with its surface, the default device for it and a swapchain manager.
class WindowSwapchainTargets : public OxGpuTest::GpuTest
{
protected:
    WindowSwapchainTargets()
        : GpuTest({VK_KHR_SURFACE_EXTENSION_NAME, OxGpuTest::XcbTestWindow::surfaceExtension()}, false)
    {
    }

    // Members go in reverse order of declaration, which would take m_surface before swapchains.
    // The reset turns that round, because Vulkan wants a surface to outlive its swapchains.
    ~WindowSwapchainTargets() override { swapchains.reset(); }

    void SetUp() override
    {
        if (!window.available())
            GTEST_SKIP() << "no X display to open a window on";
        GpuTest::SetUp();
        // A skip or a failed assertion in the base returns from the base's SetUp alone, so it has
        // to be checked again here.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_surface = std::make_unique<TestWindowSurface>(window, vkInstance(), manager(), instance());
        ASSERT_TRUE(m_surface->isValid());
        // The device moves into the fixture before the manager is made, since the manager is given
        // the address of device().
        adoptDevice(std::move(m_surface->device));
        swapchains = std::make_unique<SwapchainManager>(&device());
        // Connected before the first swapchain exists, so the log is complete. The pointers are
        // stored for comparison and not followed.
        swapchains->swapchainCreated.connect([this](SwapchainRenderTarget* t) {
            events.push_back({"created", t});
        });
        swapchains->swapchainAboutToBeReleased.connect([this](SwapchainRenderTarget* t) {
            events.push_back({"released", t});
        });
    }

    OxGpu::Handle<OxGpu::Surface_t> surface() const { return m_surface->surface.handle(); }

    // Acquires an image, clears it and presents it; the outcome of the present.
    OxGpu::PresentResult presentOnce(SwapchainRenderTarget& target)
    {
        uint32_t image = 0;
        const OxGpu::PresentResult acquired =
            target.acquireNextImage(image, target.imageAvailableSemaphore(0));
        if (acquired != OxGpu::PresentResult::Success)
            return acquired;
        OxGpu::CommandRecorder recorder = device().createCommandRecorder();
        OxGpu::ColorAttachment attachment;
        attachment.view = target.view(image);
        attachment.clearValue = {{0.1f, 0.2f, 0.3f, 1.0f}};
        // An image has to be in this layout when it is presented.
        attachment.finalLayout = OxGpu::TextureLayout::PresentSrc;
        OxGpu::RenderPassCommandRecorderOptions pass;
        pass.colorAttachments = {attachment};
        // The pass draws nothing; beginning and ending it is enough for the clear.
        recorder.beginRenderPass(pass).end();
        OxGpu::CommandBuffer commands = recorder.finish();
        OxGpu::GpuSemaphore rendered = device().createGpuSemaphore();
        OxGpu::Fence done = device().createFence();
        OxGpu::Queue queue = device().queues().front();
        queue.submit(
            {{commands.handle()}, {target.imageAvailableSemaphore(0)}, {rendered.handle()}, done.handle()});
        OxGpu::Queue present = target.presentQueue();
        present.present({{rendered.handle()}, {{target.swapchain().handle(), image}}});
        done.wait();
        // The fence covers the submission but not the present. Waiting for the whole device lets
        // the local semaphore and command buffer be destroyed on return, and lets the next call
        // use semaphore 0 again.
        device().waitUntilIdle();
        return present.lastPerSwapchainPresentResults().at(0);
    }

    OxGpuTest::XcbTestWindow window{160, 120};
    std::unique_ptr<SwapchainManager> swapchains;
    std::vector<std::pair<std::string, SwapchainRenderTarget*>> events;

private:
    std::unique_ptr<TestWindowSurface> m_surface;
};

TEST_F(WindowSwapchainTargets, OneLayerTargetMadeResizedAndReleased)
{
    SwapchainRenderTarget* target = swapchains->createSwapchain(surface(), 160, 120, 1.0f, 1, 1);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(swapchains->findSwapchain(surface()), target);
    EXPECT_EQ(target->type(), RenderTarget::Type::Swapchain);
    EXPECT_EQ(target->width(), 160u);
    EXPECT_EQ(target->height(), 120u);
    EXPECT_EQ(target->rotation(), 0u);
    EXPECT_EQ(target->usageFlags(), 1u);
    EXPECT_TRUE(target->wasPresented());
    EXPECT_TRUE(target->presentQueue().handle().isValid());
    ASSERT_GT(target->viewCount(), 0u);
    EXPECT_EQ(target->viewCount(), uint32_t(target->swapchain().textures().size()));
    EXPECT_EQ(target->texture(0), &target->swapchain().textures()[0]);
    EXPECT_NE(target->colorFormat(), OxGpu::Format::UNDEFINED);
    EXPECT_NO_THROW(target->depthFormat());
    EXPECT_EQ(presentOnce(*target), OxGpu::PresentResult::Success);

    // The window changes first: on X the surface's extent follows the window, and the new
    // swapchain has to match it.
    window.resize(200, 90);
    EXPECT_EQ(swapchains->recreate(target, 200, 90, 2.0f, 1, 0), target);
    EXPECT_EQ(target->width(), 200u);
    EXPECT_EQ(target->height(), 90u);
    EXPECT_EQ(target->scale(), 2.0f);
    EXPECT_EQ(presentOnce(*target), OxGpu::PresentResult::Success);

    // Without area nothing is recreated, and the frame loop is told to leave the target alone.
    EXPECT_EQ(swapchains->recreate(target, 0, 90, 1.0f, 1, 0), target);
    EXPECT_TRUE(target->isWaitingForSize());
    EXPECT_EQ(target->width(), 200u);
    EXPECT_TRUE(target->swapchain().isValid());
    // The size equals the current one, yet this still recreates the swapchain, as the third
    // "created" event below shows.
    swapchains->recreate(target, 200, 90, 1.0f, 1, 0);
    EXPECT_FALSE(target->isWaitingForSize());

    device().waitUntilIdle();
    swapchains->remove(target);
    EXPECT_TRUE(swapchains->swapchains().empty());
    EXPECT_EQ(swapchains->findSwapchain(surface()), nullptr);
    // A recreate with area logs a release and then a creation for the same target pointer: one
    // pair for 200x90 at scale 2, none for width 0, one pair for the return to scale 1. The first
    // creation and the final remove enclose them, which makes six events.
    const std::vector<std::pair<std::string, SwapchainRenderTarget*>> expected{
        {"created", target},  {"released", target}, {"created", target},
        {"released", target}, {"created", target},  {"released", target}};
    EXPECT_EQ(events, expected);
}

TEST_F(WindowSwapchainTargets, TwoLayerTargetWhereTheSurfaceOffersLayers)
{
    const OxGpu::SurfaceCapabilities caps = adapter()->querySwapchainProperties(surface()).capabilities;
    if (caps.maxImageArrayLayers < 2)
        GTEST_SKIP() << "the surface offers " << caps.maxImageArrayLayers
                     << " image layer(s): no stereo swapchain";
    SwapchainRenderTarget* target = swapchains->createSwapchain(surface(), 160, 120, 1.0f, 2, 0);
    EXPECT_EQ(target->layers(), 2u);
}

} // namespace
