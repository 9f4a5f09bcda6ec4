/*
 * Checks the decisions behind a stereo frame without rendering one. StereoFramePlan::make turns
 * scene mode, compositing mode, statistics flag and render targets into a plan, and tables of
 * cases compare its fields. Its static helpers are tested apart: which target takes the eyes, and
 * where each eye is drawn in the composition. The last tests use StereoRenderAlgorithm itself, for
 * unpadding screenshot rows, for the process-wide present mode selector it replaces, and for
 * moving the eyes to another target when the mode changes.
 */
#include <renderer/lumora/StereoFramePlan.h>
#include <renderer/lumora/StereoRenderAlgorithm.h>

#include <app/StereoCamera.h>

#include <Lumora/gui/render/PresentModeSelector.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tvk::lumora::SceneMode;
using tvk::lumora::StereoFramePlan;
using tvk::lumora::StereoRenderAlgorithm;
using Mode = StereoFramePlan::CompositingMode;
using Pass = StereoFramePlan::ScenePass;
using Layout = OxGpu::TextureLayout;
using Type = Lumora::RenderTarget::Type;

namespace {

// The presenter's two set-ups: an offscreen eye target composed into a one-layer swapchain, and
// a two-layer swapchain shown as it is.
const std::vector<StereoFramePlan::Target> composedTargets{{Type::Offscreen, 2}, {Type::Swapchain, 1}};
// With this single target, index 0 serves as both the stereo and the compositing target in the
// cases below.
const std::vector<StereoFramePlan::Target> stereoSwapchain{{Type::Swapchain, 2}};

// One set of inputs and the plan expected from it. The fields after the inputs are filled by
// position, and five of them are adjacent bools that the compiler cannot tell apart, so a new row
// must keep this order.
struct PlanCase
{
    std::string name;
    StereoFramePlan::Inputs inputs;
    Pass scenePass;
    bool releaseVideo;
    bool waitOnVideo;
    bool compose;
    bool perEyeOverlays;
    bool presentStereoTarget;
    Layout compositingFinalLayout;
};

// Fills Inputs by position, so the order in the braces must follow the struct. The two integers
// are indices into the targets: stereo for where the eyes are drawn, compositing for where they
// are put together. Fields not listed here, such as videoIntoComposition, have to be set on the
// result.
StereoFramePlan::Inputs inputs(SceneMode scene, Mode mode, bool stats,
                               const std::vector<StereoFramePlan::Target>& targets, uint32_t stereo,
                               uint32_t compositing, bool renderables = true)
{
    return {scene, mode, stats, renderables, stereo, compositing, targets};
}

// Some rules hold across the rows. A recorded scene either releases the video or waits on it,
// never both, and a plan with Pass::Nothing does neither. Per-eye overlays appear only with
// statistics in Mode::None. In the last row stereo index 5 lies beyond the two targets, so nothing
// is recorded and the layout is the attachment one, although the compositing target is a
// swapchain.
std::vector<PlanCase> planCases()
{
    const Layout present = Layout::PresentSrc;
    const Layout attachment = Layout::ColorAttachmentOptimal;
    return {
        {"ModelComposedSideBySide", inputs(SceneMode::Model, Mode::SideBySide, false, composedTargets, 0, 1),
         Pass::Phases, true, false, true, false, false, present},
        {"PictureWithoutRenderablesOnlyClears",
         inputs(SceneMode::StereoImage, Mode::Mono, false, composedTargets, 0, 1, false), Pass::Clear, true,
         false, true, false, false, present},
        {"NothingLoadedClearsAndComposes",
         inputs(SceneMode::None, Mode::Anaglyph, true, composedTargets, 0, 1), Pass::Clear, true, false, true,
         false, false, present},
        {"VideoWaitsOnTheVideoRenderer",
         inputs(SceneMode::StereoVideo, Mode::RightEye, false, composedTargets, 0, 1), Pass::Video, false,
         true, true, false, false, present},
        // The shown image must leave the frame presentable although no pass follows the scene.
        {"StereoSwapchainWithoutStatistics",
         inputs(SceneMode::Model, Mode::None, false, stereoSwapchain, 0, 0), Pass::Phases, true, false, false,
         false, true, present},
        {"StereoSwapchainVideoWithoutStatistics",
         inputs(SceneMode::StereoVideo, Mode::None, false, stereoSwapchain, 0, 0), Pass::Video, false, true,
         false, false, true, present},
        {"StereoSwapchainWithStatistics", inputs(SceneMode::Model, Mode::None, true, stereoSwapchain, 0, 0),
         Pass::Phases, true, false, false, true, false, present},
        // No other eye target: the eyes are shown as they are rather than composed from themselves.
        {"StereoSwapchainMonoWithoutAnEyeTarget",
         inputs(SceneMode::Model, Mode::Mono, false, stereoSwapchain, 0, 0), Pass::Phases, true, false, false,
         false, true, present},
        {"OffscreenSharedTargetWithStatistics",
         inputs(SceneMode::None, Mode::None, true, {{Type::Offscreen, 2}}, 0, 0), Pass::Clear, true, false,
         false, true, false, attachment},
        {"OffscreenComposition",
         inputs(SceneMode::Model, Mode::SideBySide, false, {{Type::Offscreen, 2}, {Type::Offscreen, 1}}, 0,
                1),
         Pass::Phases, true, false, true, false, false, attachment},
        {"UnknownSceneModeRecordsNoScene", inputs(SceneMode(7), Mode::None, false, stereoSwapchain, 0, 0),
         Pass::Nothing, false, false, false, false, false, present},
        {"MissingStereoTarget", inputs(SceneMode::Model, Mode::SideBySide, false, composedTargets, 5, 1),
         Pass::Nothing, false, false, false, false, false, attachment},
    };
}

// The cases share one test, so the trace name is what tells which row failed; the checks are
// non-fatal and the remaining rows still run.
TEST(StereoFramePlan, ScenePassWaitsAndWhatFollowsDependOnModeAndTargets)
{
    for (const PlanCase& c : planCases()) {
        SCOPED_TRACE(c.name);
        const StereoFramePlan plan = StereoFramePlan::make(c.inputs);
        EXPECT_EQ(plan.scenePass, c.scenePass);
        EXPECT_EQ(plan.releaseVideo, c.releaseVideo);
        EXPECT_EQ(plan.waitOnVideo, c.waitOnVideo);
        EXPECT_EQ(plan.compose, c.compose);
        EXPECT_EQ(plan.perEyeOverlays, c.perEyeOverlays);
        EXPECT_EQ(plan.presentStereoTarget, c.presentStereoTarget);
        EXPECT_EQ(plan.compositingFinalLayout, c.compositingFinalLayout);
    }
}

// Starts from a side-by-side video that may skip the eye images, then changes one condition at a
// time. Each of these is enough to forbid the shortcut: a device that cannot do it, anaglyph, the
// statistics overlay, captured eye images, a scene that is no video, or a mode that composes
// nothing.
TEST(StereoFramePlan, AComposedVideoGoesStraightIntoTheCompositionOnlyWhereNothingNeedsTheEyeImages)
{
    struct Case
    {
        const char* name;
        SceneMode scene;
        Mode mode;
        bool stats;
        // Points at the namespace-scope lists, which outlive the table.
        const std::vector<StereoFramePlan::Target>* targets;
        bool deviceDrawsIntoComposition;
        bool eyesCaptured;
        bool expected;
    };
    const Case cases[] = {
        {"SideBySide", SceneMode::StereoVideo, Mode::SideBySide, false, &composedTargets, true, false, true},
        {"OneEye", SceneMode::StereoVideo, Mode::RightEye, false, &composedTargets, true, false, true},
        {"Mono", SceneMode::StereoVideo, Mode::Mono, false, &composedTargets, true, false, true},
        {"NotOnThisDevice", SceneMode::StereoVideo, Mode::SideBySide, false, &composedTargets, false, false,
         false},
        {"AnaglyphMixesBothEyes", SceneMode::StereoVideo, Mode::Anaglyph, false, &composedTargets, true,
         false, false},
        {"StatisticsOverlay", SceneMode::StereoVideo, Mode::SideBySide, true, &composedTargets, true, false,
         false},
        {"EyeImagesReadBack", SceneMode::StereoVideo, Mode::SideBySide, false, &composedTargets, true, true,
         false},
        {"NotAVideo", SceneMode::Model, Mode::SideBySide, false, &composedTargets, true, false, false},
        {"NothingComposed", SceneMode::StereoVideo, Mode::None, false, &stereoSwapchain, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StereoFramePlan::Inputs in =
            inputs(c.scene, c.mode, c.stats, *c.targets, 0, uint32_t(c.targets->size() - 1));
        in.videoIntoComposition = c.deviceDrawsIntoComposition;
        in.stereoTargetCaptured = c.eyesCaptured;
        const StereoFramePlan plan = StereoFramePlan::make(in);
        EXPECT_EQ(plan.videoIntoComposition, c.expected);
        // The video renderer is kept, and the frame still composes (or not) as before.
        EXPECT_EQ(plan.scenePass, c.scene == SceneMode::StereoVideo ? Pass::Video : Pass::Phases);
    }
}

// The two numbers are the current stereo index and the compositing index. With both at 0 a
// composing mode would sample the image it draws into, so the two-layer offscreen target at index
// 1 is chosen. Mode::None goes back from 1 to 0 because that swapchain has a layer for each eye.
// If no other target can take the eyes, the current index is kept.
TEST(StereoFramePlan, AComposedModeNeverDrawsTheEyesIntoTheTargetItSamples)
{
    const std::vector<StereoFramePlan::Target> swapchainAndEyes{{Type::Swapchain, 2}, {Type::Offscreen, 2}};
    EXPECT_EQ(StereoFramePlan::stereoTargetFor(Mode::Mono, 0, 0, swapchainAndEyes), 1u);
    EXPECT_EQ(StereoFramePlan::stereoTargetFor(Mode::RightEye, 0, 0, swapchainAndEyes), 1u);
    EXPECT_EQ(StereoFramePlan::stereoTargetFor(Mode::None, 1, 0, swapchainAndEyes), 0u)
        << "back to stereo: the swapchain's layers take the eyes";
    EXPECT_EQ(StereoFramePlan::stereoTargetFor(Mode::Mono, 0, 0, stereoSwapchain), 0u)
        << "nowhere else to draw";
    EXPECT_EQ(StereoFramePlan::stereoTargetFor(Mode::SideBySide, 0, 1, composedTargets), 0u);
    EXPECT_EQ(StereoFramePlan::stereoTargetFor(Mode::None, 0, 1, composedTargets), 0u)
        << "a one-layer swapchain cannot take both eyes";
}

TEST(StereoFramePlan, CompositingDrawsPlaceTheEyesForTheMode)
{
    // Each eye gets half the width, 1920 / 2 = 960, and to keep the window's proportions half the
    // height, 1080 / 2 = 540. Centring leaves (1080 - 540) / 2 = 270 above and below, and eye 1
    // starts at x = 960.
    const auto draws = StereoFramePlan::compositingDraws(Mode::SideBySide, 1920, 1080);
    ASSERT_EQ(draws.size(), 2u);
    for (uint32_t eye = 0; eye < 2; ++eye) {
        SCOPED_TRACE(eye);
        EXPECT_EQ(draws[eye].eye, eye);
        EXPECT_FLOAT_EQ(draws[eye].viewport.x, 960.0f * float(eye));
        EXPECT_FLOAT_EQ(draws[eye].viewport.y, 270.0f);
        EXPECT_FLOAT_EQ(draws[eye].viewport.width, 960.0f);
        EXPECT_FLOAT_EQ(draws[eye].viewport.height, 540.0f);
    }

    struct FullCase
    {
        Mode mode;
        // Empty for anaglyph, where a single draw uses both eyes and so cannot name one.
        std::optional<uint32_t> eye;
    };
    for (const FullCase& c : {FullCase{Mode::Mono, 0u}, FullCase{Mode::LeftEye, 0u},
                              FullCase{Mode::RightEye, 1u}, FullCase{Mode::Anaglyph, std::nullopt}}) {
        SCOPED_TRACE(int(c.mode));
        const auto full = StereoFramePlan::compositingDraws(c.mode, 640, 480);
        ASSERT_EQ(full.size(), 1u);
        EXPECT_EQ(full[0].eye, c.eye);
        EXPECT_EQ(full[0].viewport.width, 640.0f);
        EXPECT_EQ(full[0].viewport.height, 480.0f);
    }
    // An empty list is a valid answer, for Mode::None as well as for a value outside the
    // enumeration, so code using the draws must not count on a first element.
    EXPECT_TRUE(StereoFramePlan::compositingDraws(Mode::None, 640, 480).empty());
    EXPECT_TRUE(StereoFramePlan::compositingDraws(Mode(9), 640, 480).empty());
}

// A row holds 3 pixels * 2 layers * 4 bytes = 24 bytes of image and 16 bytes of padding. The layer
// count therefore has to be passed to packRows: dividing the pitch by the 12 bytes of one layer
// row gives 40 / 12 = 3.
TEST(StereoRenderAlgorithm, PackedScreenshotRowsHoldEveryLayerAndNoRowPadding)
{
    // Two 3-pixel layers, rows padded to 32 bytes: padding the old row-pitch rule would count as
    // a third layer.
    const uint32_t layerWidth = 3;
    const uint32_t height = 2;
    const uint64_t rowPitch = 40;
    // The filler 0xEE is 238, while the pixel bytes written next run from 0 to 23 in row 0 and
    // from 100 to 123 in row 1. Padding copied by mistake, or a row read from the wrong offset,
    // thus cannot match.
    std::vector<uint8_t> rows(rowPitch * height, 0xEE);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t b = 0; b < layerWidth * 2 * 4; ++b)
            rows[y * rowPitch + b] = uint8_t(y * 100 + b);

    const std::vector<unsigned char> packed =
        StereoRenderAlgorithm::packRows(rows.data(), layerWidth, 2, height, rowPitch);
    ASSERT_EQ(packed.size(), size_t(layerWidth) * 2 * height * 4);
    // Packed rows follow each other every 24 bytes, so row 1 starts at byte 24 where the source
    // has it at byte 40.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t b = 0; b < layerWidth * 2 * 4; ++b)
            ASSERT_EQ(packed[y * 24 + b], uint8_t(y * 100 + b)) << "row " << y << " byte " << b;
}

TEST(StereoRenderAlgorithm, PresentsWithFifoWhateverTheSurfaceOffers)
{
    // The selector is a global that constructing a StereoRenderAlgorithm replaces. It is saved
    // before that and put back at the end, so that later tests find it as it was.
    const Lumora::PresentModeSelector previous = Lumora::swapchainPresentModeSelector;
    {
        // The inner scope ends the algorithm's life before the second check, which shows that the
        // replacement does not depend on the object. The selector must therefore hold no reference
        // to it.
        tvk::StereoCamera camera;
        StereoRenderAlgorithm algorithm(camera);
        EXPECT_EQ(Lumora::swapchainPresentModeSelector(
                      {OxGpu::PresentMode::Mailbox, OxGpu::PresentMode::Immediate}),
                  OxGpu::PresentMode::Fifo);
    }
    EXPECT_EQ(Lumora::swapchainPresentModeSelector({OxGpu::PresentMode::Mailbox}), OxGpu::PresentMode::Fifo)
        << "the selector stays replaced";
    Lumora::swapchainPresentModeSelector = previous;
}

// Covers the same choice as stereoTargetFor, but through the live properties: assigning
// compositingMode alone has to update stereoRenderTargetIndex before the next read.
TEST(StereoRenderAlgorithm, TheEyesMoveOffTheShownTwoLayerTargetWhileTheDisplayModeComposes)
{
    tvk::StereoCamera camera;
    StereoRenderAlgorithm algorithm(camera);
    Lumora::RenderTargetRef swapchain;
    swapchain.layers = 2;
    Lumora::RenderTargetRef eyes;
    eyes.type = Type::Offscreen;
    eyes.layers = 2;
    algorithm.renderTargets = std::vector<Lumora::RenderTargetRef>{swapchain, eyes};
    // Both indices start on the two-layer swapchain, which suits Mode::None but would clash as
    // soon as a mode samples the eyes.
    algorithm.stereoRenderTargetIndex = uint64_t(0);
    algorithm.compositingRenderTargetIndex = uint64_t(0);
    algorithm.compositingMode = Mode::None;
    EXPECT_EQ(algorithm.stereoRenderTargetIndex.get(), 0u);

    algorithm.compositingMode = Mode::Mono;
    EXPECT_EQ(algorithm.stereoRenderTargetIndex.get(), 1u);
    EXPECT_TRUE(algorithm.plan().compose);

    // Going back must undo the move, or the eyes would stay in the offscreen target while the
    // swapchain layers are the ones shown.
    algorithm.compositingMode = Mode::None;
    EXPECT_EQ(algorithm.stereoRenderTargetIndex.get(), 0u);
    EXPECT_TRUE(algorithm.plan().presentStereoTarget);
}

} // namespace
