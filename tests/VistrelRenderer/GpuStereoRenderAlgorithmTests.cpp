#include "AppStereoScene.h"
#include "BrokenPictures.h"
#include "MarkerTestSupport.h"
#include "Screenshot.h"

#include <renderer/lumora/LumoraWindowExtentWatcher.h>
#include <renderer/lumora/StereoImage.h>
#include <renderer/lumora/StereoRenderAlgorithm.h>
#include <renderer/lumora/VideoRenderer.h>

#include <app/StereoCamera.h>

#include <Lumora/gui/Texture2D.h>
#include <Lumora/gui/overlays/imgui/Overlay.h>
#include <Lumora/gui/render/PresentModeSelector.h>
#include <Lumora/gui/render/RenderTargetRef.h>

#include <tests/Lumora/support/StereoScene.h>
#include <tests/media/TestMedia.h>

#include <gtest/gtest.h>
#include <imgui.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using Lumora::RenderTarget;
using Lumora::RenderTargetRef;
using Lumora::RenderTargetUsageFlags;
using LumoraTest::Capture;
using LumoraTest::ExpectedPixel;
using tvk::lumora::SceneMode;
using tvk::lumora::StereoImage;
using tvk::lumora::StereoRenderAlgorithm;
using Mode = Lumora::StereoForwardAlgorithm::CompositingMode;

namespace {

constexpr uint32_t pictureLayer = 1u << 2;
constexpr std::array<uint8_t, 4> clear{51, 51, 51, 255};
// The picture's colours after a YCbCr round trip in the media generator.
constexpr std::array<uint8_t, 4> red{253, 0, 0, 255};
constexpr std::array<uint8_t, 4> blue{0, 0, 254, 255};
constexpr int tolerance = 6;
constexpr int captureFrameLimit = 6;

RenderTargetRef offscreen(const std::shared_ptr<Lumora::WindowExtentWatcher>& extent, uint32_t layers)
{
    RenderTargetRef entry;
    entry.type = RenderTarget::Type::Offscreen;
    entry.extentWatcher = extent;
    entry.layers = layers;
    entry.usageFlags =
        uint32_t(RenderTargetUsageFlags::TransferSource) | uint32_t(RenderTargetUsageFlags::Sampled);
    return entry;
}

// The stereo image's phase: its layer only, drawn as a strip.
Lumora::StereoForwardAlgorithm::RenderPhase pictureStripPhase()
{
    Lumora::StereoForwardAlgorithm::RenderPhase phase = Lumora::StereoForwardAlgorithm::defaultRenderPhase();
    phase.layers = pictureLayer;
    phase.renderStates.primitiveRasterizerState().topology = OxGpu::PrimitiveTopology::TriangleStrip;
    return phase;
}

// The presenter's algorithm on the engine's scene harness, drawing into offscreen targets the
// size of a fake window: an eye target and a one-layer target the eyes are composed into, or one
// shared two-layer target shown as it is.
class GpuStereoRenderAlgorithm : public AppStereoScene
{
protected:
    void TearDown() override
    {
        StereoScene::TearDown();
        Lumora::swapchainPresentModeSelector = Lumora::defaultPresentModeSelector;
    }

    StereoRenderAlgorithm* installApp(uint32_t width, uint32_t height, bool sharedTarget = false,
                                      Lumora::SamplesCount samples = Lumora::SamplesCount::Samples1)
    {
        window.pixelWidth = width;
        window.pixelHeight = height;
        auto made = std::make_unique<StereoRenderAlgorithm>(camera);
        const auto extent = std::make_shared<tvk::lumora::LumoraWindowExtentWatcher>(&window);
        if (sharedTarget) {
            made->renderTargets = std::vector<RenderTargetRef>{offscreen(extent, 2)};
            made->compositingRenderTargetIndex = uint64_t(0);
            made->compositingMode = Mode::None;
        } else {
            made->renderTargets = std::vector<RenderTargetRef>{offscreen(extent, 2), offscreen(extent, 1)};
            made->compositingRenderTargetIndex = uint64_t(1);
        }
        made->stereoRenderTargetIndex = uint64_t(0);
        made->samples = samples;
        made->renderPhases = std::vector<Lumora::StereoForwardAlgorithm::RenderPhase>{pictureStripPhase()};
        app = made.get();
        aspect->setRenderAlgorithm(std::move(made));
        return app;
    }

    StereoImage* addPicture(const std::string& name, bool sideBySide = true)
    {
        picture = root->addChild(std::make_unique<StereoImage>(pictureLayer, &window));
        picture->sideBySide = sideBySide;
        picture->path = VistrelTestMedia::path(name);
        app->sceneMode = SceneMode::StereoImage;
        return picture;
    }

    Screenshot screenshot()
    {
        return takeScreenshot([&](ScreenshotDelivery callback) { app->Screenshot(std::move(callback)); },
                              [&] { runFrames(1); }, captureFrameLimit);
    }

    static Capture asCapture(const Screenshot& shot)
    {
        return shot.rgba.empty() ? Capture()
                                 : Capture(shot.width, 1, shot.height, shot.rgba.data(), shot.width * 4);
    }

    Capture captureTarget(uint32_t index)
    {
        Capture result;
        bool delivered = false;
        app->captureRecorder.requestCapture(index, [&](const uint8_t* pixels, uint32_t width, uint32_t height,
                                                       OxGpu::Format,
                                                       const OxGpu::SubresourceLayout& layout) {
            result = Capture(width, app->renderTarget(index)->layers(), height, pixels, layout.rowPitch);
            delivered = true;
        });
        for (int i = 0; i < captureFrameLimit && !delivered; ++i)
            runFrames(1);
        EXPECT_TRUE(delivered) << "no capture of target " << index;
        return result;
    }

    // Both eyes of a 64x32 window showing the 64x32 red-beside-blue pair: each eye's 32x32
    // picture is fitted to (0.5, 1), leaving bars a quarter of the width on either side.
    std::vector<ExpectedPixel> eyePixels(const std::array<uint8_t, 4>& left,
                                         const std::array<uint8_t, 4>& right)
    {
        return {{32, 16, left, tolerance},
                {17, 2, left, tolerance},
                {46, 30, left, tolerance},
                {96, 16, right, tolerance},
                {81, 2, right, tolerance},
                {110, 30, right, tolerance},
                {4, 16, clear},
                {60, 16, clear},
                {68, 16, clear},
                {124, 16, clear}};
    }

    // Plays the 64x32 red-beside-blue video side by side until its first picture is up.
    void openVideo()
    {
        app->sideBySide = true;
        app->videoPath = std::filesystem::path(VistrelTestMedia::path("red-blue-sbs.mp4"));
        app->sceneMode = SceneMode::StereoVideo;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!(app->videoRenderer && app->videoRenderer->pictureUploaded()) &&
               std::chrono::steady_clock::now() < deadline) {
            runFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_TRUE(app->videoRenderer && app->videoRenderer->pictureUploaded())
            << "no video picture in 20 s";
    }

    // A statistics-like window over the top-left corner of the shown picture.
    void addStatistics() { app->overlays = std::vector<Lumora::AbstractOverlay*>{&statistics}; }

    RuntimeFolder runtimeFolder;
    Lumora::ImGui::Overlay statistics{[](ImGuiContext*) {
        ::ImGui::SetNextWindowPos(ImVec2(0.0f, 0.0f));
        ::ImGui::SetNextWindowSize(ImVec2(24.0f, 12.0f));
        ::ImGui::Begin("Statistics");
        ::ImGui::End();
    }};
    tvk::StereoCamera camera;
    FakeWindow window{64, 32};
    StereoRenderAlgorithm* app = nullptr;
    StereoImage* picture = nullptr;
};

// Single-sampled and multisampled eye targets, the latter resolved into the eye images.
class GpuStereoRenderAlgorithmSamples : public GpuStereoRenderAlgorithm,
                                        public ::testing::WithParamInterface<Lumora::SamplesCount>
{
};

TEST_P(GpuStereoRenderAlgorithmSamples, ASideBySidePictureShowsEachEyeItsHalfSwappedWhenFlipped)
{
    installApp(64, 32, false, GetParam());
    addPicture("red-blue-sbs.png");
    runFrames(3);
    expectPixels(asCapture(screenshot()), eyePixels(red, blue), "plain");

    picture->flipped = true;
    runFrames(2);
    expectPixels(asCapture(screenshot()), eyePixels(blue, red), "flipped");
}

TEST_P(GpuStereoRenderAlgorithmSamples, ASharedTwoLayerTargetKeepsItsEyesThroughTheOverlayPasses)
{
    installApp(64, 32, true, GetParam());
    addStatistics();
    app->showRenderStats = true;
    addPicture("red-blue-sbs.png");
    runFrames(4);
    expectPixels(captureTarget(0), eyePixels(red, blue));
}

INSTANTIATE_TEST_SUITE_P(GpuSamples, GpuStereoRenderAlgorithmSamples,
                         ::testing::Values(Lumora::SamplesCount::Samples1, Lumora::SamplesCount::Samples4));

TEST_F(GpuStereoRenderAlgorithm, EveryPictureFormatReachesTheEyes)
{
    installApp(64, 32);
    addPicture("red-blue-sbs.png");
    for (const char* name : {"red-blue-sbs.jpg", "red-blue-sbs.tif"}) {
        SCOPED_TRACE(name);
        picture->path = VistrelTestMedia::path(name);
        runFrames(3);
        // JPEG's chroma blurs the edges; the middles keep their colour.
        expectPixels(asCapture(screenshot()), {{32, 16, red, 12}, {96, 16, blue, 12}, {4, 16, clear}}, name);
    }
}

class GpuStereoRenderAlgorithmBrokenPicture : public GpuStereoRenderAlgorithm,
                                              public ::testing::WithParamInterface<BrokenPictures::Case>
{
};

// Nothing of a picture that failed reaches the eyes: the background shows in both, never an image
// the picture never reached, and the next good picture shows again.
TEST_P(GpuStereoRenderAlgorithmBrokenPicture, AfterAGoodOneShowsTheBackgroundInBothEyes)
{
    installApp(64, 32);
    addPicture("red-blue-sbs.png");
    runFrames(3);
    expectPixels(asCapture(screenshot()), eyePixels(red, blue), "good");

    picture->path = GetParam().make();
    ASSERT_EQ(picture->texture()->status.get(), Lumora::Texture::Status::Failed);
    runFrames(3);
    expectPixels(asCapture(screenshot()), eyePixels(clear, clear), "failed");

    picture->path = VistrelTestMedia::path("red-blue-sbs.png");
    runFrames(3);
    expectPixels(asCapture(screenshot()), eyePixels(red, blue), "good again");
}

INSTANTIATE_TEST_SUITE_P(GpuPictures, GpuStereoRenderAlgorithmBrokenPicture,
                         ::testing::ValuesIn(BrokenPictures::cases()), BrokenPictures::caseName);

// 20000 x 320 is wider than lavapipe's largest image (16384): the picture is scaled down to fit,
// so each 10000 x 320 eye, halved once more by the fit for its aspect of 31.25, is a band 64 x 4.1
// pixels across the middle of its eye.
TEST_F(GpuStereoRenderAlgorithm, APictureWiderThanTheDeviceShowsEachEyeItsHalf)
{
    installApp(64, 32);
    addPicture("red-blue-sbs-20000x320.png");
    ASSERT_EQ(picture->texture()->status.get(), Lumora::Texture::Status::Loaded);
    EXPECT_FLOAT_EQ(picture->aspectRatio.get(), 62.5f);
    runFrames(3);
    expectPixels(asCapture(screenshot()), {{2, 15, red, tolerance},
                                           {32, 16, red, tolerance},
                                           {61, 17, red, tolerance},
                                           {66, 15, blue, tolerance},
                                           {96, 16, blue, tolerance},
                                           {125, 17, blue, tolerance},
                                           {32, 12, clear},
                                           {32, 20, clear},
                                           {96, 12, clear},
                                           {96, 20, clear}});
}

TEST_F(GpuStereoRenderAlgorithm, ATopBottomPictureGivesTheLeftEyeItsUpperHalf)
{
    installApp(64, 32);
    addPicture("red-blue-tb.png", false)->topBottom = true;
    runFrames(3);
    expectPixels(asCapture(screenshot()), eyePixels(red, blue));
}

TEST_F(GpuStereoRenderAlgorithm, ZoomAndTranslationMoveThePictureInBothEyes)
{
    installApp(64, 32);
    addPicture("red-blue-sbs.png");
    // Twice as large, the picture reaches past the top and bottom of each eye's view and fills it.
    picture->zoom = 2.0f;
    runFrames(3);
    std::vector<ExpectedPixel> filled;
    for (uint32_t x : {4u, 17u, 32u, 46u, 56u}) // clear of the halves' shared edge
        for (uint32_t y : {0u, 16u, 31u}) {
            filled.push_back({x, y, red, tolerance});
            filled.push_back({64 + x, y, blue, tolerance});
        }
    expectPixels(asCapture(screenshot()), filled, "zoomed");

    picture->zoom = 1.0f;
    picture->translation = glm::vec2(0.5f, 0.0f); // a quarter of the width to the right
    runFrames(3);
    expectPixels(asCapture(screenshot()),
                 {{20, 16, clear},
                  {40, 16, red, tolerance},
                  {62, 16, red, tolerance},
                  {84, 16, clear},
                  {126, 16, blue, tolerance}},
                 "moved");
}

TEST_F(GpuStereoRenderAlgorithm, SideBySideCompositionLetterboxesEachEyeToItsAspect)
{
    installApp(64, 32);
    addPicture("red-blue-sbs.png");
    runFrames(3);
    // Each eye is composed into 32x16 at y 8; the picture covers its middle half in x.
    expectPixels(captureTarget(compositingTarget), {{16, 16, red, tolerance},
                                                    {48, 16, blue, tolerance},
                                                    {16, 3, clear},
                                                    {48, 28, clear},
                                                    {2, 16, clear},
                                                    {62, 16, clear}});

    app->compositingMode = Mode::RightEye;
    runFrames(3);
    expectPixels(captureTarget(compositingTarget), {{32, 16, blue, tolerance}, {32, 2, blue, tolerance}},
                 "right");
}

TEST_F(GpuStereoRenderAlgorithm, TheStatisticsOverlayIsDrawnOverTheComposedEyesOnlyWhenShown)
{
    installApp(64, 32);
    addStatistics();
    addPicture("red-blue-sbs.png");
    runFrames(3);
    // The corner lies in the letterbox bar above the left eye.
    expectPixels(captureTarget(compositingTarget), {{4, 4, clear}, {16, 16, red, tolerance}}, "hidden");

    app->showRenderStats = true;
    runFrames(3);
    const Capture shown = captureTarget(compositingTarget);
    ASSERT_FALSE(shown.empty());
    const std::array<uint8_t, 4> corner = shown.pixel(4, 4);
    EXPECT_GT(std::abs(int(corner[0]) - int(clear[0])) + std::abs(int(corner[2]) - int(clear[2])), 12)
        << "the overlay's window covers the corner";
    expectPixels(shown, {{60, 28, clear}, {48, 16, blue, tolerance}}, "shown");
}

TEST_F(GpuStereoRenderAlgorithm, AScreenshotPlacesBothEyesSideBySideAtTheTargetsSize)
{
    installApp(1280, 720);
    app->sceneMode = SceneMode::None;
    runFrames(3);
    const Screenshot empty = screenshot();
    ASSERT_EQ(empty.width, 2560u);
    ASSERT_EQ(empty.height, 720u);
    ASSERT_EQ(empty.rgba.size(), size_t(2560) * 720 * 4);
    size_t differing = 0;
    for (size_t i = 0; i < empty.rgba.size(); i += 4)
        if (!std::equal(clear.begin(), clear.end(), empty.rgba.begin() + std::ptrdiff_t(i)))
            ++differing;
    EXPECT_EQ(differing, 0u) << "with nothing loaded both eyes are the clear colour";

    addPicture("red-blue-sbs.png");
    runFrames(3);
    const Screenshot eyes = screenshot();
    expectPixels(
        asCapture(eyes),
        {{640, 360, red, tolerance}, {1920, 360, blue, tolerance}, {100, 360, clear}, {1380, 360, clear}});
}

TEST_F(GpuStereoRenderAlgorithm, AVideoIsDrawnByItsRendererWhichAnotherSceneModeDrops)
{
    installApp(64, 32);
    std::vector<float> aspects;
    app->videoAspectRatio.connect([&](float ratio) { aspects.push_back(ratio); });
    ASSERT_NO_FATAL_FAILURE(openVideo());
    EXPECT_TRUE(app->videoRenderer->sideBySide.get()) << "settings reach the video renderer";
    EXPECT_EQ(aspects, std::vector<float>{2.0f});
    EXPECT_GT(app->videoDuration.get(), 0.0);

    // The quad fills both eyes with a 32x32 picture in a 64x32 window, as the still picture did.
    expectPixels(asCapture(screenshot()), {{32, 16, red, 10}, {96, 16, blue, 10}}, "video");

    app->seekForward(0.1);
    EXPECT_TRUE(app->videoRenderer->seekPending) << "the renderer drops the pictures queued before the seek";

    app->sceneMode = SceneMode::None;
    runFrames(1);
    EXPECT_EQ(app->videoRenderer, nullptr);
}

// Each eye's viewport in the composed target shows that eye's half of the video, black bars beside
// it and the background around it, whether the device draws the video straight into the composed
// target or into eye images composed afterwards.
TEST_F(GpuStereoRenderAlgorithm, AComposedVideoShowsEachEyeItsHalfInItsViewport)
{
    installApp(64, 32);
    ASSERT_NO_FATAL_FAILURE(openVideo());
    app->pauseVideo = true;
    EXPECT_EQ(app->plan().videoIntoComposition,
              aspect->renderer()->deviceDecisions().videoIntoComposition.value);
    constexpr std::array<uint8_t, 4> black{0, 0, 0, 255};

    struct Case
    {
        const char* name;
        Mode mode;
        bool flipped;
        float zoom;
        glm::vec4 background;
        std::vector<ExpectedPixel> pixels;
        glm::vec2 translation{0.0f, 0.0f};
    };
    const glm::vec4 grey{0.2f, 0.2f, 0.2f, 1.0f};
    const glm::vec4 opaqueBlack{0.0f, 0.0f, 0.0f, 1.0f};
    // Side by side, each eye is a 32x16 viewport at y 8 and its 32x32 picture 16x16 in its middle.
    // The cases run in turn, each on what the one before left in the target: where nothing that
    // is kept changes (background, viewports), a frame draws only inside the viewports, so the
    // bars must be cleared of the picture before.
    const std::vector<Case> cases{
        {"SideBySide",
         Mode::SideBySide,
         false,
         1.0f,
         grey,
         {{16, 16, red, tolerance},
          {48, 16, blue, tolerance},
          {4, 16, black},
          {28, 16, black},
          {36, 16, black},
          {60, 16, black},
          {7, 16, black},
          {8, 16, red, tolerance},
          {24, 16, black},
          {39, 16, black},
          {55, 16, blue, tolerance},
          {56, 16, black},
          {16, 3, clear},
          {48, 28, clear}}},
        {"Flipped",
         Mode::SideBySide,
         true,
         1.0f,
         grey,
         {{16, 16, blue, tolerance}, {48, 16, red, tolerance}, {7, 16, black}, {16, 3, clear}}},
        // Zoomed in, the picture still ends at its eye's viewport.
        {"ZoomedIn",
         Mode::SideBySide,
         false,
         3.0f,
         grey,
         {{2, 16, red, tolerance},
          {30, 9, red, tolerance},
          {33, 16, blue, tolerance},
          {16, 5, clear},
          {48, 26, clear}}},
        // Zoomed out to 8x8 at (12, 12): bars on all four sides, where the picture was just now.
        {"ZoomedOut",
         Mode::SideBySide,
         false,
         0.5f,
         grey,
         {{12, 12, red, tolerance},
          {19, 19, red, tolerance},
          {44, 12, blue, tolerance},
          {11, 16, black},
          {20, 16, black},
          {16, 11, black},
          {16, 20, black},
          {16, 8, black},
          {43, 16, black},
          {16, 7, clear},
          {16, 24, clear}}},
        // Moved right by a quarter of the viewport: the picture from x 16 to the viewport's end.
        {"Moved",
         Mode::SideBySide,
         false,
         1.0f,
         grey,
         {{15, 16, black}, {16, 16, red, tolerance}, {47, 16, black}, {63, 16, blue, tolerance}, {16, 3, clear}},
         {0.5f, 0.0f}},
        // The anaglyph composes the eye images over the target's middle square, above the viewports.
        {"Anaglyph", Mode::Anaglyph, false, 1.0f, grey, {}},
        // Back side by side, what the anaglyph left outside the viewports is cleared.
        {"SideBySideAgain",
         Mode::SideBySide,
         false,
         1.0f,
         grey,
         {{16, 16, red, tolerance}, {4, 16, black}, {20, 3, clear}, {48, 28, clear}}},
        {"BlackBackground",
         Mode::SideBySide,
         false,
         1.0f,
         opaqueBlack,
         {{16, 16, red, tolerance}, {48, 16, blue, tolerance}, {4, 16, black}, {16, 3, black}}},
        // One eye fills the target: its 32x32 picture in the middle, bars on either side.
        {"RightEye",
         Mode::RightEye,
         false,
         1.0f,
         grey,
         {{32, 16, blue, tolerance}, {20, 2, blue, tolerance}, {8, 16, black}, {56, 16, black}}},
        {"Mono", Mode::Mono, false, 1.0f, grey, {{32, 16, red, tolerance}, {8, 16, black}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app->compositingMode = c.mode;
        camera.flipped = c.flipped;
        app->imageZoom = c.zoom;
        app->imageTranslation = c.translation;
        app->clearColor = c.background;
        runFrames(3);
        expectPixels(captureTarget(compositingTarget), c.pixels, c.name);
    }
}

} // namespace
