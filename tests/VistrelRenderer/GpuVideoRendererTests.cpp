#include "MarkerTestSupport.h"

#include <renderer/lumora/FrameQueue.h>
#include <renderer/lumora/VideoDecoder.h>
#include <renderer/lumora/VideoRenderer.h>

#include <OxGpu/Adapter.h>

#include <Lumora/gui/render/OffscreenRenderTarget.h>
#include <OxGpu/CommandRecorder.h>
#include <OxGpu/Fence.h>
#include <OxGpuUtils/ResourceDeleter.h>

#include <tests/OxGpu/DrawingTestSupport.h>
#include <tests/OxGpu/support/GpuTest.h>
#include <tests/OxGpu/support/LogCapture.h>
#include <tests/media/TestMedia.h>

extern "C" {
#include <libavutil/frame.h>
}

#include <spdlog/spdlog.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace OxGpu;
using tvk::lumora::VideoRenderer;
using Pixel = std::array<uint8_t, 4>;

namespace {

constexpr uint32_t targetWidth = 64;
constexpr uint32_t targetHeight = 32;
constexpr Pixel black{0, 0, 0, 255};
constexpr Pixel red{255, 0, 0, 255};
constexpr Pixel blue{0, 0, 255, 255};
// Lossy coding and 4:2:0 chroma leave a few units on flat colours.
constexpr int tolerance = 8;

struct Eyes
{
    OxGpuTest::Image left;
    OxGpuTest::Image right;
};

// Draws the video renderer into a two-layer offscreen target as the engine would: one frame slot
// after the other, each frame waited for before its slot comes round again.
class GpuVideoRenderer : public OxGpuTest::GpuTest
{
protected:
    void SetUp() override
    {
        GpuTest::SetUp();
        if (HasFatalFailure())
            return;
        deleter = std::make_unique<OxGpuUtils::ResourceDeleter>(&device(), 2);
        target = std::make_unique<Lumora::OffscreenRenderTarget>(&device(), deleter.get(), 0);
        target->create(targetWidth, targetHeight, 1.0f, 2,
                       uint32_t(Lumora::RenderTargetUsageFlags::TransferSource));

        makeDepth(SampleCountFlagBits::Samples1Bit);
        makeRenderer();
    }

    // A new renderer on the single-sample target, with the given clock, on the device's decisions.
    void makeRenderer(VideoRenderer::TimeSource clock = {})
    {
        renderer = std::make_unique<VideoRenderer>(std::move(clock));
        renderer->initialize(&device(), target.get(), 1, Lumora::Render::decideForDevice(device()));
    }

    void TearDown() override
    {
        renderer.reset();
        multisampled = {};
        depthView = {};
        depth = {};
        target.reset();
        deleter.reset();
    }

    void makeDepth(SampleCountFlagBits samples)
    {
        TextureOptions depthOptions;
        depthOptions.label = "test depth";
        depthOptions.format = target->depthFormat();
        depthOptions.extent = {targetWidth, targetHeight, 1};
        depthOptions.arrayLayers = 2;
        depthOptions.samples = samples;
        depthOptions.usage = Flags(TextureUsageFlagBits::DepthStencilAttachmentBit);
        depthOptions.memoryUsage = MemoryUsage::GpuOnly;
        depthView = {};
        depth = device().createTexture(depthOptions);
        TextureViewOptions viewOptions;
        viewOptions.viewType = ViewType::ViewType2DArray;
        depthView = depth.createView(viewOptions);
    }

    // One frame; the target is left ready to be copied from. With a multisampled colour texture
    // the pass draws into it and resolves into the target.
    void renderFrame(bool flipEyes = false)
    {
        const bool resolve = multisampled.texture.isValid();
        const auto videoDone = renderer->render(frame++ % 2, targetWidth, targetHeight, {},
                                                resolve ? multisampled.view.handle() : target->view(0),
                                                resolve ? target->view(0) : Handle<TextureView_t>{},
                                                depthView.handle(), flipEyes);
        CommandRecorder recorder = device().createCommandRecorder();
        TextureMemoryBarrierOptions toTransfer;
        toTransfer.srcStages = Flags64(PipelineStageFlagBit::ColorAttachmentOutputBit);
        toTransfer.srcMask = Flags64(AccessFlagBit::ColorAttachmentWriteBit);
        toTransfer.dstStages = Flags64(PipelineStageFlagBit::TransferBit);
        toTransfer.dstMask = Flags64(AccessFlagBit::TransferReadBit);
        toTransfer.oldLayout = TextureLayout::ColorAttachmentOptimal;
        toTransfer.newLayout = TextureLayout::TransferSrcOptimal;
        toTransfer.texture = target->texture(0)->handle();
        toTransfer.range = {Flags(TextureAspectFlagBits::ColorBit), 0, 1, 0, 2};
        recorder.textureMemoryBarrier(toTransfer);
        const CommandBuffer commands = recorder.finish();
        Fence fence = device().createFence();
        Queue queue = device().queues().front();
        queue.submit({{commands.handle()}, {videoDone}, {}, fence.handle()});
        fence.wait();
    }

    Eyes readEyes()
    {
        return {OxGpuTest::readBack(device(), *target->texture(0), targetWidth, targetHeight, 0),
                OxGpuTest::readBack(device(), *target->texture(0), targetWidth, targetHeight, 1)};
    }

    // Reads both eyes back and checks the centre of each.
    Eyes expectEyeCentres(const Pixel& left, const Pixel& right)
    {
        Eyes eyes = readEyes();
        expectPixel(eyes.left, targetWidth / 2, targetHeight / 2, left, "left");
        expectPixel(eyes.right, targetWidth / 2, targetHeight / 2, right, "right");
        return eyes;
    }

    // Renders frames until `done` holds after one, for at most 20 seconds.
    void renderUntil(const std::function<bool()>& done, bool flipEyes = false)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        do {
            renderFrame(flipEyes);
            if (done())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < deadline);
        ADD_FAILURE() << "gave up waiting";
    }

    void expectPixel(const OxGpuTest::Image& image, uint32_t x, uint32_t y, const Pixel& expected,
                     const std::string& what)
    {
        const Pixel actual = image.pixel(x, y);
        if (!OxGpuTest::near(actual, expected, tolerance)) {
            ADD_FAILURE() << what << " at (" << x << ", " << y << "): " << int(actual[0]) << ", "
                          << int(actual[1]) << ", " << int(actual[2]) << ", " << int(actual[3]);
            image.save(::testing::UnitTest::GetInstance()->current_test_info()->name() + std::string("-") +
                       what);
        }
    }

    RuntimeFolder runtimeFolder;
    std::unique_ptr<OxGpuUtils::ResourceDeleter> deleter;
    std::unique_ptr<Lumora::OffscreenRenderTarget> target;
    OxGpuTest::ColorTarget multisampled;
    Texture depth;
    TextureView depthView;
    std::unique_ptr<VideoRenderer> renderer;
    uint32_t frame = 0;
};

// Waits until the decoder has queued at least `count` pictures.
bool waitUntilQueued(tvk::lumora::FrameQueue& queue, std::size_t count = 1)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (queue.size(true) < count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

struct EyeCase
{
    const char* clip;
    bool sideBySide;
    bool flipEyes;
    Pixel left;
    Pixel right;
};

// Separate planes (or the device's own upload path), drawn through a stereo view path.
using UploadCase = std::tuple<bool, Lumora::Render::StereoViewPath>;

class GpuVideoUploadPath : public GpuVideoRenderer, public ::testing::WithParamInterface<UploadCase>
{
protected:
    bool separatePlanes() const { return std::get<0>(GetParam()); }

    // A renderer on the case's upload and view paths.
    void makePathRenderer()
    {
        const Lumora::Render::StereoViewPath viewPath = std::get<1>(GetParam());
        if (viewPath == Lumora::Render::StereoViewPath::Layered &&
            !device().hasEnabledExtension("VK_EXT_shader_viewport_index_layer"))
            GTEST_SKIP() << "the device cannot write the layer from the vertex stage";
        Lumora::Render::DeviceDecisions decisions = Lumora::Render::decideForDevice(device());
        decisions.stereoViewPath.value = viewPath;
        // As a GPU without sampler YCbCr conversion decides: the path lavapipe (a CPU device) does
        // not take.
        if (separatePlanes())
            decisions.videoConversion.value = Lumora::Render::VideoConversion::FragmentShader;
        renderer = std::make_unique<VideoRenderer>();
        renderer->initialize(&device(), target.get(), 1, decisions);
    }
};

TEST_P(GpuVideoUploadPath, EachEyeShowsItsHalfOfThePicture)
{
    // Full-range BT.709, limited-range BT.709, and limited-range BT.601 in 4:4:4 (converted to
    // 4:2:0 while decoding): a conversion that takes the wrong range or matrix misses by 20 and more.
    const EyeCase cases[] = {
        {"red.mp4", false, false, red, red},
        {"red-blue-sbs.mp4", true, false, red, blue},
        {"red-blue-sbs.mp4", true, true, blue, red},
        {"red-blue-sbs-444.mp4", true, false, red, blue},
    };
    for (const EyeCase& c : cases) {
        SCOPED_TRACE(std::string(c.clip) + (c.flipEyes ? " flipped" : ""));
        makePathRenderer();
        if (IsSkipped())
            return;
        std::vector<float> aspects;
        renderer->aspectRatio.connect([&](float aspect) { aspects.push_back(aspect); });
        renderer->sideBySide = c.sideBySide;
        renderer->path = VistrelTestMedia::path(c.clip);
        ASSERT_TRUE(renderer->isDecoding.get());

        renderUntil([&] { return renderer->pictureUploaded(); }, c.flipEyes);
        const Eyes eyes = expectEyeCentres(c.left, c.right);
        // Both square eye pictures fit the 2:1 view pillarboxed: black at the sides.
        expectPixel(eyes.left, 4, targetHeight / 2, black, "left-border");
        expectPixel(eyes.right, targetWidth - 5, targetHeight / 2, black, "right-border");
        ASSERT_FALSE(aspects.empty());
        EXPECT_FLOAT_EQ(aspects.front(), c.sideBySide ? 2.0f : 1.0f);
    }
}

TEST_P(GpuVideoUploadPath, PicturesAreConvertedWhileDecodingOnlyOnACpuDevice)
{
    if (!separatePlanes() && !Lumora::Render::decideForDevice(device()).cpuDevice)
        GTEST_SKIP() << "not a CPU device";
    makePathRenderer();
    if (IsSkipped())
        return;
    renderer->path = VistrelTestMedia::path("red-blue-sbs.mp4");
    renderUntil([&] { return renderer->pictureUploaded(); });
    // What is still queued: converted to RGBA for a CPU device, whose fragment stage runs on the
    // host; as the codec made it for a GPU, which converts in the shader.
    tvk::lumora::FrameQueue& queue = *renderer->decoder->frameQueue();
    ASSERT_TRUE(waitUntilQueued(queue));
    std::lock_guard lock(queue.mutex());
    EXPECT_EQ(queue.peek()->frame->format, separatePlanes() ? AV_PIX_FMT_YUV420P : AV_PIX_FMT_RGBA);
}

INSTANTIATE_TEST_SUITE_P(GpuPaths, GpuVideoUploadPath,
                         ::testing::Combine(::testing::Values(false, true),
                                            ::testing::Values(Lumora::Render::StereoViewPath::Multiview,
                                                              Lumora::Render::StereoViewPath::Layered)),
                         [](const ::testing::TestParamInfo<UploadCase>& info) {
                             return std::string(std::get<0>(info.param) ? "SeparatePlanes" : "DevicesOwn") +
                                    (std::get<1>(info.param) == Lumora::Render::StereoViewPath::Layered
                                         ? "Layered"
                                         : "Multiview");
                         });

TEST_F(GpuVideoRenderer, AMultisampledPassResolvesBothEyes)
{
    multisampled =
        OxGpuTest::makeColorTarget(device(), targetWidth, targetHeight, 2, SampleCountFlagBits::Samples4Bit);
    makeDepth(SampleCountFlagBits::Samples4Bit);
    renderer = std::make_unique<VideoRenderer>();
    renderer->initialize(&device(), target.get(), 4, Lumora::Render::decideForDevice(device()));
    renderer->sideBySide = true;
    renderer->path = VistrelTestMedia::path("red-blue-sbs.mp4");
    renderUntil([&] { return renderer->pictureUploaded(); });
    const Eyes eyes = expectEyeCentres(red, blue);
    expectPixel(eyes.left, 4, targetHeight / 2, black, "left-border");
}

TEST_F(GpuVideoRenderer, TheFirstPictureAfterASeekIsShownAtOnceEvenWhilePaused)
{
    // A clock that stands still: after the first picture nothing else falls due by itself.
    makeRenderer([] { return 0.0; });
    renderer->path = VistrelTestMedia::path("plain.mp4");
    renderUntil([&] { return renderer->pictureUploaded(); });
    renderFrame();
    EXPECT_FALSE(renderer->pictureUploaded());

    // 1.5 s ahead: due in 1.5 s by the clock, shown at once as a seek target.
    renderer->paused = true;
    renderer->seekPending = true;
    renderer->decoder->seek(1.5);
    renderFrame();
    EXPECT_TRUE(renderer->pictureUploaded());
    EXPECT_FALSE(renderer->seekPending);
    // The clock now stands at the seek picture: the next one is not due yet.
    renderFrame();
    EXPECT_FALSE(renderer->pictureUploaded());
}

TEST_F(GpuVideoRenderer, AVideoOpenedWhilePausedShowsItsFirstPictureAndHolds)
{
    double now = 0.0;
    makeRenderer([&] { return now; });
    renderer->paused = true;
    renderer->sideBySide = true;
    renderer->path = VistrelTestMedia::path("red-blue-sbs.mp4");
    renderUntil([&] { return renderer->pictureUploaded(); });
    expectEyeCentres(red, blue);
    for (int i = 0; i < 5; ++i) {
        now += 100.0;
        renderFrame();
        EXPECT_FALSE(renderer->pictureUploaded()) << "held at " << now << " ms";
    }
    EXPECT_EQ(renderer->currentTimestamp(), 0.0) << "the decoder holds after the first picture";
}

TEST_F(GpuVideoRenderer, PauseHoldsThePictureAtOnceAndPlayGoesOnFromIt)
{
    double now = 0.0;
    makeRenderer([&] { return now; });
    renderer->path = VistrelTestMedia::path("plain.mp4");
    renderUntil([&] { return renderer->pictureUploaded(); });
    // Play a few pictures at 25 a second, until the decoder has filled the queue ahead.
    for (int shown = 0; shown < 4;) {
        now += 40.0;
        renderUntil([&] { return renderer->pictureUploaded(); });
        ++shown;
    }
    ASSERT_TRUE(waitUntilQueued(*renderer->decoder->frameQueue(), tvk::lumora::FrameQueue::capacity));

    renderer->paused = true;
    for (int i = 0; i < 10; ++i) {
        now += 40.0;
        renderFrame();
        EXPECT_FALSE(renderer->pictureUploaded()) << "a queued picture played on in the pause, at " << now;
    }
    renderer->paused = false;
    // The picture after the held one is due one picture later, not after the pause's length.
    now += 40.0;
    renderFrame();
    EXPECT_TRUE(renderer->pictureUploaded()) << "play froze after the pause";
    now += 40.0;
    renderFrame();
    EXPECT_TRUE(renderer->pictureUploaded());
}

TEST_F(GpuVideoRenderer, AfterTheLastPictureSeeksAndPlayStartAgain)
{
    double now = 0.0;
    makeRenderer([&] { return now; });
    renderer->path = VistrelTestMedia::path("plain.mp4");
    const auto playToTheEnd = [&] {
        renderUntil([&] {
            now += 40.0;
            return renderer->decoder->hasReachedEnd() && renderer->decoder->frameQueue()->size(true) == 0;
        });
        renderFrame();
    };
    playToTheEnd();
    // The menu's player follows this: it stays usable at the end.
    EXPECT_TRUE(renderer->isDecoderRunning());
    EXPECT_NEAR(renderer->currentTimestamp(), 1.96, 0.001);

    renderer->seekPending = true;
    renderer->decoder->seek(0.5);
    renderFrame();
    EXPECT_TRUE(renderer->pictureUploaded()) << "a seek after the end was ignored";
    EXPECT_FALSE(renderer->decoder->hasReachedEnd());

    // Play pressed at the end starts from the first picture.
    playToTheEnd();
    renderer->paused = true;
    renderer->paused = false;
    renderFrame();
    EXPECT_TRUE(renderer->pictureUploaded()) << "play after the end did nothing";
    EXPECT_LT(renderer->currentTimestamp(), 0.5);
}

TEST_F(GpuVideoRenderer, AnotherFileOfAnotherSizeIsShownFromItsFirstPicture)
{
    std::vector<float> aspects;
    renderer->aspectRatio.connect([&](float aspect) { aspects.push_back(aspect); });
    // Two seconds of 128x72 played to the end: the picture on screen has a timestamp beyond the
    // whole of the next file.
    renderer->path = VistrelTestMedia::path("plain.mp4");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((!renderer->decoder->hasReachedEnd() || renderer->decoder->frameQueue()->size(true) > 0) &&
           std::chrono::steady_clock::now() < deadline) {
        renderFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(OxGpuTest::near(readEyes().left.pixel(targetWidth / 2, targetHeight / 2), black, tolerance));

    // 128x64 side by side: the texture is made anew and the clock starts again, so its pictures
    // are not taken for stale ones.
    renderer->sideBySide = true;
    renderer->path = VistrelTestMedia::path("red-blue-sbs.mp4");
    // Its first picture is uploaded in the frame that makes the texture for it.
    renderUntil([&] { return aspects.size() == 2; });
    expectEyeCentres(red, blue);
    EXPECT_EQ(aspects, (std::vector<float>{128.0f / 72.0f, 2.0f}));
}

TEST_F(GpuVideoRenderer, WithoutItsShadersTheFirstPictureThrowsEachTime)
{
    // Neither the working directory nor the test program's folder holds "lumora/shaders/".
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    OxGpuTest::LogCapture log;
    renderer->path = VistrelTestMedia::path("red.mp4");
    int failures = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (failures < 2 && std::chrono::steady_clock::now() < deadline) {
        try {
            renderFrame();
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Failed to open file");
            ++failures;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::filesystem::current_path(previous);
    EXPECT_EQ(failures, 2);
    // The shaders of the device's stereo view path.
    EXPECT_TRUE(log.contains(
        std::string("Failed to open file lumora/shaders/") +
        Lumora::Render::stereoViewPathFolder(Lumora::Render::decideForDevice(device()).stereoViewPath.value) +
        "video_quad.vert.spv"));
    EXPECT_FALSE(renderer->pictureUploaded());
}

TEST_F(GpuVideoRenderer, AFileThatCannotBeOpenedOnlyClears)
{
    OxGpuTest::LogCapture log(spdlog::get("video_renderer"));
    renderer->path = std::filesystem::path(OX_RUNTIME_DIR) / "no-such-video.mp4";
    EXPECT_FALSE(renderer->isDecoding.get());
    EXPECT_TRUE(log.contains("Unable to open video file"));
    EXPECT_EQ(renderer->currentTimestamp(), 0.0);
    for (int i = 0; i < 3; ++i)
        renderFrame();
    expectEyeCentres(black, black);
}

} // namespace

// On a CPU device pictures are converted to the size the eyes show them at: zooming in while
// paused decodes the picture on screen again at the larger size, and the video stays paused.
TEST_F(GpuVideoRenderer, ZoomingInWhilePausedDecodesThePictureAgainAtTheSizeShown)
{
    if (Lumora::Render::decideForDevice(device()).videoConversion.value !=
        Lumora::Render::VideoConversion::WhileDecoding)
        GTEST_SKIP() << "this device samples the pictures as decoded";
    makeRenderer([] { return 0.0; }); // a clock that stands still
    std::vector<float> madeFor;
    renderer->aspectRatio.connect([&](float ratio) { madeFor.push_back(ratio); });
    renderer->sideBySide = true;
    renderer->path = VistrelTestMedia::path("red-blue-sbs.mp4");
    renderUntil([&] { return renderer->pictureUploaded(); });
    renderer->paused = true;
    renderFrame();
    EXPECT_FALSE(renderer->pictureUploaded());
    ASSERT_EQ(madeFor.size(), 1u);
    const std::size_t shown = renderer->picturesShown();

    // 128x64 red beside blue in eyes of 64x32: drawn at a quarter of the view's area, then four
    // times larger.
    renderer->zoom = 4.0f;
    renderUntil([&] { return renderer->picturesShown() > shown; });
    EXPECT_FALSE(renderer->seekPending);
    ASSERT_EQ(madeFor.size(), 2u) << "the texture made again for the larger pictures";
    EXPECT_FLOAT_EQ(madeFor[1], madeFor[0]) << "the picture's shape kept";
    expectEyeCentres(red, blue);
    // Still paused: nothing more comes.
    const std::size_t afterZoom = renderer->picturesShown();
    for (int i = 0; i < 5; ++i)
        renderFrame();
    EXPECT_EQ(renderer->picturesShown(), afterZoom);
}
