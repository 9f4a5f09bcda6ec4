/*
 * These tests check how offscreen and swapchain render targets are created, resized and refused.
 * The offscreen fixture records the manager's created and released signals in order, and compares
 * what a target reports with the texture the GPU backend really holds. Replaced images go to a
 * resource deleter, where they wait until frames in flight are done with them. The swapchain test
 * covers the failing path, in which neither a swapchain nor a signal may result.
 */
#include <Lumora/gui/render/OffscreenRenderAreaManager.h>
#include <Lumora/gui/render/SwapchainManager.h>

#include <OxGpu/vulkan/VulkanResourceManager.h>
#include <OxGpuUtils/ResourceDeleter.h>

#include <tests/OxGpu/support/GpuTest.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Lumora;

namespace {

class GpuRenderTargets : public OxGpuTest::GpuTest
{
protected:
    // The manager is given a plain pointer to the deleter, so the deleter is made first. The
    // signals are connected before any target exists, so no event is missed.
    void SetUp() override
    {
        GpuTest::SetUp();
        if (HasFatalFailure())
            return;
        deleter = std::make_unique<OxGpuUtils::ResourceDeleter>(&device(), 2);
        offscreen = std::make_unique<OffscreenRenderAreaManager>(&device(), deleter.get());
        offscreen->renderAreaCreated.connect([this](OffscreenRenderTarget* t) {
            events.push_back({"created", t});
        });
        offscreen->renderAreaAboutToBeReleased.connect([this](OffscreenRenderTarget* t) {
            events.push_back({"released", t});
        });
    }
    void TearDown() override
    {
        // The manager goes before the deleter it points to.
        offscreen.reset();
        deleter.reset();
    }

    // Asks the backend's record for the size instead of the target, which can report another one.
    // An extent of zeros means that the backend has no such texture.
    OxGpu::Extent3D extentOf(const OxGpu::Texture* texture)
    {
        const OxGpu::VulkanTexture* record = manager().getTexture(texture->handle());
        return record ? record->extent : OxGpu::Extent3D{0, 0, 0};
    }

    std::unique_ptr<OxGpuUtils::ResourceDeleter> deleter;
    std::unique_ptr<OffscreenRenderAreaManager> offscreen;
    // Pairs each signal with its target, in the order of arrival.
    std::vector<std::pair<std::string, OffscreenRenderTarget*>> events;
};

// Follows one target through creation, a resize, two ignored resizes and its removal. The target
// object stays the same throughout; its images are what gets replaced.
TEST_F(GpuRenderTargets, CreatedResizedAndRemovedWithAlternatingSignals)
{
    OffscreenRenderTarget* target = offscreen->create(1, 64, 32, 1.5f, 2, 1);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->type(), RenderTarget::Type::Offscreen);
    EXPECT_EQ(target->width(), 64u);
    // The scale of 1.5 is stored but not applied: the height stays 32, and the texture below is 64
    // by 32.
    EXPECT_EQ(target->renderHeight(), 32u);
    EXPECT_EQ(target->scale(), 1.5f);
    EXPECT_EQ(target->layers(), 2u);
    // Usage 1 was asked for and 4 is added to it: 1 | 4 = 5.
    EXPECT_EQ(target->usageFlags(), 5u);
    EXPECT_EQ(target->colorFormat(), OxGpu::Format::R8G8B8A8_UNORM);
    EXPECT_EQ(target->depthFormat(), OxGpu::Format::D24_UNORM_S8_UINT);
    EXPECT_EQ(target->viewCount(), 1u);
    EXPECT_TRUE(target->view(0).isValid());
    // An index past the single view yields that view, so a caller may pass an image index without
    // checking the count.
    EXPECT_EQ(target->view(5), target->view(0));
    EXPECT_EQ(extentOf(target->texture(0)), (OxGpu::Extent3D{64, 32, 1}));
    EXPECT_EQ(offscreen->find(1), target);
    EXPECT_EQ(offscreen->find(0), nullptr);

    // Taken before the resize, as the target has a new texture afterwards.
    const auto oldTexture = target->texture(0)->handle();
    EXPECT_EQ(offscreen->recreate(target, 100, 50, 1.0f, 1, 0), target);
    EXPECT_EQ(target->width(), 100u);
    EXPECT_EQ(extentOf(target->texture(0)), (OxGpu::Extent3D{100, 50, 1}));
    ASSERT_EQ(deleter->frames().size(), 1u) << "the old texture waits for the frames in flight";
    // The old texture is handed over intact, not destroyed on the spot, and its one view goes with
    // it.
    EXPECT_EQ(deleter->frames()[0].textures.at(0).handle(), oldTexture);
    EXPECT_EQ(deleter->frames()[0].textureViews.size(), 1u);

    // A window without area: ignored, the target keeps its images.
    EXPECT_EQ(offscreen->recreate(target, 0, 50, 1.0f, 1, 0), target);
    // Either side being zero is enough for the request to be ignored; the call still returns the
    // target.
    EXPECT_EQ(offscreen->recreate(target, 100, 0, 1.0f, 1, 0), target);
    EXPECT_EQ(target->width(), 100u);
    EXPECT_TRUE(target->view(0).isValid());

    // A target the manager did not create: removing it must neither signal nor disturb the one
    // that is registered.
    OffscreenRenderTarget stranger(&device(), deleter.get(), 9);
    offscreen->remove(&stranger);
    offscreen->remove(target);
    EXPECT_TRUE(offscreen->renderAreas().empty());

    // The middle pair comes from the resize, which signals a release and then a creation. The two
    // ignored resizes and the stranger add no entries. The pointer is just compared here, not
    // followed, since the target has been removed.
    const std::vector<std::pair<std::string, OffscreenRenderTarget*>> expected{
        {"created", target}, {"released", target}, {"created", target}, {"released", target}};
    EXPECT_EQ(events, expected);
}

// At creation a zero side is accepted, unlike in a resize. The target goes on reporting 0, while
// the texture gets a side of 1, because Vulkan does not allow an image with a zero extent.
TEST_F(GpuRenderTargets, ZeroWidthKeepsTheExtentButMakesAOnePixelTexture)
{
    OffscreenRenderTarget* target = offscreen->create(0, 0, 16, 1.0f, 1, 6);
    EXPECT_EQ(target->width(), 0u);
    EXPECT_EQ(target->height(), 16u);
    // 6 already contains the added 4, so it stays 6.
    EXPECT_EQ(target->usageFlags(), 6u);
    EXPECT_EQ(extentOf(target->texture(0)), (OxGpu::Extent3D{1, 16, 1}));
}

// A surface that no queue can present to (here: one that does not exist) is refused before
// anything is created.
TEST_F(GpuRenderTargets, SwapchainWithoutAPresentQueueIsRefused)
{
    SwapchainRenderTarget target(&device());
    target.setSurface({7, 3});
    // Caught by hand rather than with EXPECT_THROW, so that the message can be compared too.
    try {
        target.create(64, 64, 1.0f, 1, 0);
        ADD_FAILURE() << "a swapchain without a present queue was made";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Failed to create Vulkan swapchain: no queue can present to the surface!");
    }
    // The failed create leaves the target without swapchain, views or queue.
    EXPECT_FALSE(target.swapchain().isValid());
    EXPECT_EQ(target.viewCount(), 0u);
    EXPECT_FALSE(target.presentQueue().handle().isValid());
    // The two semaphores do not depend on create having succeeded.
    EXPECT_TRUE(target.imageAvailableSemaphore(0).isValid());
    EXPECT_TRUE(target.imageAvailableSemaphore(1).isValid());

    SwapchainManager swapchains(&device());
    int created = 0;
    swapchains.swapchainCreated.connect([&](SwapchainRenderTarget*) { ++created; });
    // The manager lets the exception through to its caller, and must do so before it lists the
    // target or emits the signal.
    EXPECT_THROW(swapchains.createSwapchain({7, 3}, 64, 64, 1.0f, 1, 0), std::runtime_error);
    EXPECT_TRUE(swapchains.swapchains().empty());
    EXPECT_EQ(created, 0);
}

} // namespace
