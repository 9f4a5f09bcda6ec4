/*
 * Drives OxGpu's swapchain against a real X window: acquiring, clearing, presenting, resizing and
 * reading frames back. The fixture opens the window, wraps its Vulkan surface, makes a device
 * chosen for that surface and hands it to GpuTest, which tears it down. Tests build swapchains
 * with createSwapchain, make one view per image with viewsOf and mostly run frames through
 * presentFrame, which waits for the GPU before it returns. The last test keeps its own loop
 * instead, because it needs two frames pending at once. Views are indexed by the acquired image
 * index, so they have to be made again with each new swapchain.
 */
#include "DrawingTestSupport.h"

#include <tests/OxGpu/support/GpuTest.h>
#include <tests/OxGpu/support/LogCapture.h>
#include <tests/OxGpu/support/XcbTestWindow.h>

#include <OxGpu/CommandRecorder.h>
#include <OxGpu/Fence.h>
#include <OxGpu/GpuSemaphore.h>
#include <OxGpu/Surface.h>
#include <OxGpu/Swapchain.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <memory>
#include <thread>

using namespace OxGpu;
using namespace OxGpuTest;

namespace {

// An X window with a Vulkan surface and the default device for it. Needs an X display (Xvfb).
class WindowSwapchain : public GpuTest
{
protected:
    // The false leaves the device to SetUp: it has to be chosen for a surface, and the surface can
    // be created only once the instance exists.
    WindowSwapchain() : GpuTest({VK_KHR_SURFACE_EXTENSION_NAME, XcbTestWindow::surfaceExtension()}, false) {}

    // Runs before the fixture base tears down the device and the instance.
    ~WindowSwapchain() override
    {
        // The wrapper goes before the surface it refers to, and the surface before m_window, which
        // is destroyed after this body. The null check also covers a skipped SetUp, where there is
        // no instance for vkInstance() to return.
        m_surface = Surface();
        if (m_vkSurface != VK_NULL_HANDLE)
            vkDestroySurfaceKHR(vkInstance(), m_vkSurface, nullptr);
    }

    void SetUp() override
    {
        // Checked before the base SetUp, so without a display no Vulkan instance is created at
        // all.
        if (!m_window.available())
            GTEST_SKIP() << "no X display to open a window on";
        GpuTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so the failure has to
        // be looked for here before the instance is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_vkSurface = m_window.createSurface(vkInstance());
        ASSERT_NE(m_vkSurface, VK_NULL_HANDLE);
        // The surface stays ours, as the application's window keeps its own.
        m_surface = manager().wrapSurface(instance().handle(), m_vkSurface);
        ASSERT_TRUE(m_surface.isValid());
        AdapterAndDevice adapterAndDevice =
            instance().createDefaultDevice(m_surface, AdapterDeviceType::Default);
        ASSERT_TRUE(adapterAndDevice.device.isValid());
        // The helpers below ask adapter() about the surface, so it has to be the adapter the
        // device was made from.
        ASSERT_EQ(adapterAndDevice.adapter, adapter());
        adoptDevice(std::move(adapterAndDevice.device));
    }

    SurfaceCapabilities capabilities()
    {
        // Asked afresh on each call, which lets the resize test poll for the new extent.
        return adapter()->querySwapchainProperties(m_surface.handle()).capabilities;
    }

    Swapchain createSwapchain(Handle<Swapchain_t> oldSwapchain = {}, uint32_t layers = 1,
                              Flags usage = TextureUsageFlagBits::ColorAttachmentBit |
                                            TextureUsageFlagBits::TransferDstBit)
    {
        const AdapterSwapchainProperties properties = adapter()->querySwapchainProperties(m_surface.handle());
        SwapchainOptions options;
        options.label = "window swapchain";
        options.surface = m_surface.handle();
        // The first format offered is the fallback, so the list must not be empty. B8G8R8A8_UNORM
        // replaces it when offered, as the byte comparison in the last test needs an 8-bit UNORM
        // format.
        options.format = properties.formats.front().format;
        options.colorSpace = properties.formats.front().colorSpace;
        for (const SurfaceFormat& format : properties.formats) {
            if (format.format == Format::B8G8R8A8_UNORM)
                options.format = format.format;
        }
        // At least two images, but within the surface's limits; a maximum of 0 means there is no
        // upper limit. A minimum of 1 with maximum 0 gives 2, a minimum of 3 with maximum 8 gives
        // 3, and a maximum of 1 brings the count down to 1.
        options.minImageCount = std::max(properties.capabilities.minImageCount, 2u);
        if (properties.capabilities.maxImageCount != 0)
            options.minImageCount = std::min(options.minImageCount, properties.capabilities.maxImageCount);
        // The extent is the surface's current one, so a swapchain made after a resize gets the new
        // size.
        options.imageWidth = properties.capabilities.currentExtentWidth;
        options.imageHeight = properties.capabilities.currentExtentHeight;
        options.imageUsageFlags = usage;
        options.transform = static_cast<SurfaceTransformFlagBits>(properties.capabilities.currentTransform);
        // Fifo is the one mode Vulkan requires of every surface that can present, so it needs no
        // query.
        options.presentMode = PresentMode::Fifo;
        options.oldSwapchain = oldSwapchain;
        options.imageLayers = layers;
        return device().createSwapchain(options);
    }

    // Acquires an image (signalling a semaphore, or with none), clears it and presents it;
    // returns the two outcomes.
    std::pair<PresentResult, PresentResult> presentFrame(Swapchain& swapchain,
                                                         std::vector<TextureView>& views,
                                                         std::vector<SwapchainPresentInfo> extraInfos = {},
                                                         bool acquireWithSemaphore = true)
    {
        // Stays invalid when no semaphore is wanted; its handle is still passed to the
        // acquisition, and the submission below then waits on nothing.
        GpuSemaphore acquired;
        if (acquireWithSemaphore)
            acquired = device().createGpuSemaphore({"acquired"});
        GpuSemaphore rendered = device().createGpuSemaphore({"rendered"});
        uint32_t imageIndex = 0;
        const PresentResult acquisition = swapchain.getNextImageIndex(imageIndex, acquired.handle());
        // Without an image there is nothing to draw or present, so the acquisition's outcome
        // stands for both. An out-of-date swapchain therefore returns OutOfDate twice.
        if (acquisition != PresentResult::Success)
            return {acquisition, acquisition};

        CommandRecorder recorder = device().createCommandRecorder();
        ColorAttachment attachment;
        attachment.view = views.at(imageIndex).handle();
        attachment.clearValue = {{0.2f, 0.4f, 0.6f, 1.0f}};
        // The pass itself leaves the image in the layout presentation needs, so no barrier follows
        // it.
        attachment.finalLayout = TextureLayout::PresentSrc;
        RenderPassCommandRecorderOptions options;
        options.colorAttachments = {attachment};
        // Nothing is drawn: beginning the pass with a clear value is what fills the image.
        RenderPassCommandRecorder pass = recorder.beginRenderPass(options);
        pass.end();
        CommandBuffer commands = recorder.finish();
        Fence done = device().createFence();
        Queue queue = device().queues().front();
        // In order: command buffers, semaphores to wait for, semaphores to signal, and the fence.
        // Presentation waits for "rendered", so it cannot show the image before the clear is done.
        SubmitOptions submit{{commands.handle()}, {}, {rendered.handle()}, done.handle()};
        if (acquired.isValid())
            submit.waitSemaphores = {acquired.handle()};
        queue.submit(submit);

        PresentOptions present;
        present.waitSemaphores = {rendered.handle()};
        present.swapchainInfos = std::move(extraInfos);
        // The live swapchain goes last, after the caller's extra entries, so a stale entry is met
        // first.
        present.swapchainInfos.push_back({swapchain.handle(), imageIndex});
        const PresentResult presentation = queue.present(present);
        // The semaphores, fence and command buffer are locals that die on return, so the GPU must
        // be finished with them. The fence covers only the submission; the idle wait comes after
        // the presentation, which uses "rendered".
        done.wait();
        queue.waitUntilIdle();
        return {acquisition, presentation};
    }

    std::vector<TextureView> viewsOf(const Swapchain& swapchain)
    {
        // One view per image in the order of textures(), so the index from getNextImageIndex picks
        // the matching view.
        std::vector<TextureView> views;
        for (const Texture& texture : swapchain.textures())
            views.push_back(texture.createView());
        return views;
    }

    // Declared first and so destroyed last of these members. The tests compare image sizes with
    // this width.
    XcbTestWindow m_window{320, 240};
    // Owned by the fixture and destroyed in its destructor; m_surface only wraps it.
    VkSurfaceKHR m_vkSurface{VK_NULL_HANDLE};
    Surface m_surface;
};

TEST_F(WindowSwapchain, ImagesAreAcquiredAndPresentedInALoop)
{
    Swapchain swapchain = createSwapchain();
    ASSERT_TRUE(swapchain.isValid());
    ASSERT_GE(swapchain.textures().size(), 2u);
    for (const Texture& texture : swapchain.textures()) {
        const VulkanTexture* record = manager().getTexture(texture.handle());
        ASSERT_NE(record, nullptr);
        // The image's memory belongs to the swapchain, so the record holds no allocation of its
        // own.
        EXPECT_EQ(record->allocation, nullptr);
        EXPECT_EQ(record->arrayLayers, 1u);
        EXPECT_EQ(record->extent.width, 320u);
    }
    std::vector<TextureView> views = viewsOf(swapchain);
    for (int frame = 0; frame < 6; ++frame) {
        const auto [acquisition, presentation] = presentFrame(swapchain, views);
        EXPECT_EQ(acquisition, PresentResult::Success) << "frame " << frame;
        EXPECT_EQ(presentation, PresentResult::Success) << "frame " << frame;
        // The queue keeps one result per swapchain of its latest presentation, here just the one.
        const std::vector<PresentResult> perSwapchain =
            device().queues().front().lastPerSwapchainPresentResults();
        ASSERT_EQ(perSwapchain.size(), 1u);
        EXPECT_EQ(perSwapchain[0], PresentResult::Success);
    }
}

TEST_F(WindowSwapchain, TwoLayerSwapchainHasTwoLayerImages)
{
    // Layered images are optional for a surface, so the test is skipped where only single-layer
    // ones are offered.
    if (capabilities().maxImageArrayLayers < 2)
        GTEST_SKIP() << "the surface offers no two-layer (quad-buffered stereo) images";
    Swapchain swapchain = createSwapchain({}, 2);
    ASSERT_TRUE(swapchain.isValid());
    for (const Texture& texture : swapchain.textures())
        EXPECT_EQ(manager().getTexture(texture.handle())->arrayLayers, 2u);
}

TEST_F(WindowSwapchain, AcquisitionWithoutASemaphoreWaitsForTheImage)
{
    Swapchain swapchain = createSwapchain();
    std::vector<TextureView> views = viewsOf(swapchain);
    for (int frame = 0; frame < 3; ++frame) {
        // The submission has no semaphore to wait for, so the image must already be free to use
        // when getNextImageIndex returns.
        const auto [acquisition, presentation] = presentFrame(swapchain, views, {}, false);
        EXPECT_EQ(acquisition, PresentResult::Success);
        EXPECT_EQ(presentation, PresentResult::Success);
    }
}

TEST_F(WindowSwapchain, RecreatedAfterAResizeAndTheOldImagesAreReleased)
{
    Swapchain swapchain = createSwapchain();
    ASSERT_TRUE(swapchain.isValid());
    std::vector<TextureView> views = viewsOf(swapchain);
    // A first frame, so that the swapchain being replaced has already been used.
    presentFrame(swapchain, views);

    m_window.resize(400, 300);
    // The window system applies the resize in its own time, so the extent is polled for up to 100
    // times 10 ms, about a second, before the assertion decides.
    for (int attempt = 0; attempt < 100 && capabilities().currentExtentWidth != 400; ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(capabilities().currentExtentWidth, 400u);
    // The old swapchain either still presents (suboptimal counts as success) or is out of date.
    const auto [acquisition, presentation] = presentFrame(swapchain, views);
    EXPECT_TRUE(acquisition == PresentResult::Success || acquisition == PresentResult::OutOfDate);
    EXPECT_TRUE(presentation == PresentResult::Success || presentation == PresentResult::OutOfDate);

    // Handles are noted now because the move below replaces the swapchain's textures, and the
    // check needs the old ones.
    std::vector<Handle<Texture_t>> oldImages;
    for (const Texture& texture : swapchain.textures())
        oldImages.push_back(texture.handle());
    // The views refer to the old images, so they go before those images are released.
    views.clear();
    // The old swapchain must still be alive while its handle is passed as oldSwapchain. So the new
    // one is built in a separate variable, and only the move assignment releases the old.
    Swapchain recreated = createSwapchain(swapchain.handle());
    ASSERT_TRUE(recreated.isValid());
    swapchain = std::move(recreated);
    // A lookup by an old handle has to find nothing, rather than one of the new images.
    for (Handle<Texture_t> image : oldImages)
        EXPECT_EQ(manager().getTexture(image), nullptr);
    ASSERT_FALSE(swapchain.textures().empty());
    EXPECT_EQ(manager().getTexture(swapchain.textures().front().handle())->extent.width, 400u);

    views = viewsOf(swapchain);
    for (int frame = 0; frame < 3; ++frame) {
        const auto [newAcquisition, newPresentation] = presentFrame(swapchain, views);
        EXPECT_EQ(newAcquisition, PresentResult::Success);
        EXPECT_EQ(newPresentation, PresentResult::Success);
    }
}

TEST_F(WindowSwapchain, StaleSwapchainsAreLeftOutOfAPresentation)
{
    Handle<Swapchain_t> stale;
    {
        // Destroyed at the end of this block, so the saved handle no longer names a swapchain.
        Swapchain gone = createSwapchain();
        stale = gone.handle();
    }
    Swapchain swapchain = createSwapchain();
    std::vector<TextureView> views = viewsOf(swapchain);
    const auto [acquisition, presentation] = presentFrame(swapchain, views, {{stale, 0}});
    EXPECT_EQ(acquisition, PresentResult::Success);
    EXPECT_EQ(presentation, PresentResult::Success);
    const std::vector<PresentResult> perSwapchain =
        device().queues().front().lastPerSwapchainPresentResults();
    // Two entries were handed in but one result comes back: the stale one is dropped, not reported
    // as a failure.
    ASSERT_EQ(perSwapchain.size(), 1u);
    EXPECT_EQ(perSwapchain[0], PresentResult::Success);

    // Nothing left to present: no call reaches Vulkan, and the queue says so.
    LogCapture log;
    Queue queue = device().queues().front();
    EXPECT_EQ(queue.present({{}, {{stale, 0}}}), PresentResult::Success);
    EXPECT_TRUE(queue.lastPerSwapchainPresentResults().empty());
    EXPECT_TRUE(log.contains("No valid swapchain to present"));
}

// The render core's frame loop in small: two frame slots, each with its fence, its command
// buffer and a copy of what it drew; a slot is reused only once its fence says its frame is done.
TEST_F(WindowSwapchain, TwoFramesInFlightEachShowTheirOwnClearColour)
{
    // Copying out of an image needs the transfer source usage, which a surface need not support.
    if ((capabilities().supportedUsageFlags & Flags(TextureUsageFlagBits::TransferSrcBit)) == 0)
        GTEST_SKIP() << "the surface's images cannot be copied from";
    Swapchain swapchain = createSwapchain(
        {}, 1, TextureUsageFlagBits::ColorAttachmentBit | TextureUsageFlagBits::TransferSrcBit);
    ASSERT_TRUE(swapchain.isValid());
    const VulkanTexture* image = manager().getTexture(swapchain.textures().front().handle());
    const Format format = image->format;
    if (format != Format::B8G8R8A8_UNORM && format != Format::R8G8B8A8_UNORM)
        GTEST_SKIP() << "no 8-bit UNORM surface format to compare bytes in";
    const uint32_t width = image->extent.width;
    const uint32_t height = image->extent.height;
    std::vector<TextureView> views = viewsOf(swapchain);
    // One semaphore per image, not per slot: a slot's fence tells that the submission finished,
    // not that presentation is done with its semaphore. Acquiring the same image again means its
    // earlier presentation has let go of it.
    std::vector<GpuSemaphore> rendered;
    for (std::size_t i = 0; i < views.size(); ++i)
        rendered.push_back(device().createGpuSemaphore({"rendered"}));

    // Colours of 0 and 1 only, so the bytes are exact in either channel order.
    auto colourOf = [](int frame) {
        // Bits 0, 1 and 2 of the frame number become red, green and blue. Frame 5, binary 101,
        // gives red 1, green 0, blue 1, and frames 0 to 7 all differ, so a picture from the wrong
        // frame shows up.
        return std::array<float, 4>{float(frame & 1), float((frame >> 1) & 1), float((frame >> 2) & 1), 1};
    };
    // Gives the bytes in memory order. Frame 1, pure red, is 0, 0, 255, 255 in B8G8R8A8 and 255,
    // 0, 0, 255 in R8G8B8A8.
    auto bytesOf = [format](const std::array<float, 4>& colour) {
        const auto byte = [](float value) { return uint8_t(value * 255); };
        return format == Format::B8G8R8A8_UNORM
                   ? std::array<uint8_t, 4>{byte(colour[2]), byte(colour[1]), byte(colour[0]), 255}
                   : std::array<uint8_t, 4>{byte(colour[0]), byte(colour[1]), byte(colour[2]), 255};
    };

    struct Slot
    {
        Fence done;
        GpuSemaphore acquired;
        CommandBuffer commands;
        std::unique_ptr<ReadBackTexture> copy;
        // The frame whose colour the copy should hold; -1 until the slot is first used, which
        // makes checkSlot pass over it.
        int frame{-1};
    };
    std::array<Slot, 2> slots;
    for (Slot& slot : slots) {
        // The loop waits on the fence before the slot's first submission, so it has to start out
        // signalled or that wait would never end.
        slot.done = device().createFence({"frame done", true});
        slot.acquired = device().createGpuSemaphore({"acquired"});
    }
    Queue queue = device().queues().front();
    int checked = 0;
    // Call it only after the slot's fence has been waited for, as the copy is not complete before.
    // It samples two opposite corners and the centre: (0, 0), (160, 120) and (319, 239) for a 320
    // by 240 image.
    auto checkSlot = [&](Slot& slot) {
        if (slot.frame < 0)
            return;
        const Image picture = slot.copy->image();
        for (const auto [x, y] : {std::pair{0u, 0u}, {width / 2, height / 2}, {width - 1, height - 1}}) {
            EXPECT_EQ(picture.pixel(x, y), bytesOf(colourOf(slot.frame)))
                << "frame " << slot.frame << " at (" << x << ", " << y << ")";
        }
        ++checked;
    };

    constexpr int frames = 8;
    for (int frame = 0; frame < frames; ++frame) {
        Slot& slot = slots[frame % 2];
        // Frame 2 waits here for frame 0, frame 3 for frame 1, so at most two are pending. The old
        // copy is checked before it is replaced, and the fence is reset because a submission needs
        // an unsignalled one. The command buffer may be dropped only now that the GPU has finished
        // with it.
        slot.done.wait();
        checkSlot(slot);
        slot.done.reset();
        slot.commands = {};

        uint32_t imageIndex = 0;
        ASSERT_EQ(swapchain.getNextImageIndex(imageIndex, slot.acquired.handle()), PresentResult::Success);
        const Texture& target = swapchain.textures().at(imageIndex);
        CommandRecorder recorder = device().createCommandRecorder();
        ColorAttachment attachment;
        attachment.view = views.at(imageIndex).handle();
        const std::array<float, 4> colour = colourOf(frame);
        attachment.clearValue = {{colour[0], colour[1], colour[2], colour[3]}};
        // The copy comes next, so the pass ends in the layout to copy from; the barrier after the
        // copy moves the image on to PresentSrc.
        attachment.finalLayout = TextureLayout::TransferSrcOptimal;
        RenderPassCommandRecorderOptions options;
        options.colorAttachments = {attachment};
        RenderPassCommandRecorder pass = recorder.beginRenderPass(options);
        ASSERT_TRUE(pass.isValid());
        pass.end();
        slot.copy = std::make_unique<ReadBackTexture>(device(), width, height, format);
        slot.copy->record(recorder, target);
        TextureMemoryBarrierOptions toPresent;
        // The layout change must wait for the copy. No later stage here has to wait for it, since
        // presentation is held back by the semaphore the submission signals.
        toPresent.srcStages = Flags64(PipelineStageFlagBit::TransferBit);
        toPresent.dstStages = Flags64(PipelineStageFlagBit::BottomOfPipeBit);
        toPresent.oldLayout = TextureLayout::TransferSrcOptimal;
        toPresent.newLayout = TextureLayout::PresentSrc;
        toPresent.texture = target.handle();
        toPresent.range = {Flags(TextureAspectFlagBits::ColorBit), 0, 1, 0, 1};
        recorder.textureMemoryBarrier(toPresent);
        slot.commands = recorder.finish();
        slot.frame = frame;

        queue.submit({{slot.commands.handle()},
                      {slot.acquired.handle()},
                      {rendered.at(imageIndex).handle()},
                      slot.done.handle()});
        PresentOptions present;
        present.waitSemaphores = {rendered.at(imageIndex).handle()};
        present.swapchainInfos = {{swapchain.handle(), imageIndex}};
        EXPECT_EQ(queue.present(present), PresentResult::Success) << "frame " << frame;
    }
    // The loop checked frames 0 to 5 as their slots came round again; frames 6 and 7 are still in
    // the slots.
    for (Slot& slot : slots) {
        slot.done.wait();
        checkSlot(slot);
    }
    // Shows that no frame slipped by unchecked.
    EXPECT_EQ(checked, frames);
    // The fences do not cover presentation, which may still be using the semaphores about to be
    // destroyed.
    queue.waitUntilIdle();
}

} // namespace
