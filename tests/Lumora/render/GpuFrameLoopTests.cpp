#include <Lumora/gui/AspectEngine.h>
#include <Lumora/gui/render/PerThreadGpuContexts.h>
#include <Lumora/gui/render/RenderAspect.h>
#include <Lumora/gui/render/Renderer.h>
#include <Lumora/gui/render/StagingContext.h>

#include <tests/Lumora/support/StereoScene.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Lumora;
using LumoraTest::ExpectedPixel;
using CaptureCallback = Render::BuildingBlocks::Algorithm::CaptureRecorder::CaptureCallback;

namespace {

constexpr uint32_t width = 32;
constexpr uint32_t height = 16;
using LumoraTest::fullView;
using LumoraTest::leftEyeRed;
using LumoraTest::rightEyeBlue;

// Side by side: the left eye's red in the left half, the right eye's blue in the right half.
const std::vector<ExpectedPixel> bothEyes{
    {2, 8, leftEyeRed}, {13, 2, leftEyeRed}, {18, 8, rightEyeBlue}, {29, 13, rightEyeBlue}};

// Frames of the stereo scene, with the scene's one renderer or a second one on the same thread.
class GpuFrameLoop : public LumoraTest::StereoScene
{
protected:
    void SetUp() override
    {
        StereoScene::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        install(width, height);
        addDrawable(fullView, shaderCode("view_color.vert"), shaderCode("view_color.frag"));
        runFrames(3);
    }
};

struct FailingCallback
{
    std::string name;
    CaptureCallback callback;
};

// The capture callback runs as its frame is recorded. When it fails, nothing of the frame is
// submitted: the exception must reach the caller and the frame's fence still be signalled, or
// the next frame with that index waits for ever.
TEST_F(GpuFrameLoop, AFailingCaptureCallbackFailsOnlyItsFrame)
{
    const std::vector<FailingCallback> cases{
        {"throwing",
         [](const uint8_t*, uint32_t, uint32_t, OxGpu::Format, const OxGpu::SubresourceLayout&) {
             throw std::runtime_error("no room for the picture");
         }},
        {"empty", CaptureCallback{}},
    };
    for (const FailingCallback& c : cases) {
        SCOPED_TRACE(c.name);
        algorithm->captures.requestCapture(compositingTarget, c.callback);
        bool failed = false;
        for (int i = 0; i < 4 && !failed; ++i) {
            try {
                aspect->processFrame();
            } catch (const std::exception&) {
                failed = true;
            }
        }
        EXPECT_TRUE(failed);
        runFrames(2);
        expectPixels(capture(compositingTarget), bothEyes, c.name);
    }
}

// Another thread registering with the renderer's contexts gets a slot of its own; its objects
// stay with the registry after it ends, so the frames never reach destroyed ones.
TEST_F(GpuFrameLoop, AnotherThreadsRegistrationLeavesTheFramesThreadItsOwn)
{
    PerThreadGpuContexts* contexts = renderer->perThreadContexts();
    StagingContext* own = renderer->stagingContext();
    ASSERT_NE(own, nullptr);
    std::thread([contexts] {
        contexts->registerCurrentThread();
        const std::array<uint8_t, 16> bytes{};
        EXPECT_TRUE(contexts->currentStagingContext()->allocate(bytes.data(), bytes.size()).buffer.isValid());
    }).join();

    EXPECT_EQ(renderer->stagingContext(), own);
    EXPECT_EQ(contexts->stagingContexts().front(), own);
    EXPECT_EQ(contexts->stagingContexts().size(), 2u);
    expectPixels(capture(compositingTarget), bothEyes);
}

// A second renderer on the same thread must leave the first one's per-thread objects alone, in
// its set-up and in its tear-down.
TEST_F(GpuFrameLoop, TwoRenderersOnOneThreadKeepTheirOwnContexts)
{
    StagingContext* first = renderer->stagingContext();
    {
        auto secondEngine = std::make_unique<AspectEngine>();
        OxGpu::DeviceOptions options;
        options.requestedFeatures = adapter()->features();
        RenderAspect* second =
            secondEngine->registerAspect(std::make_unique<RenderAspect>(adapter()->createDevice(options)));
        secondEngine->running = true;
        auto made = std::make_unique<LumoraTest::CapturingStereoAlgorithm>();
        made->renderTargets = algorithm->renderTargets.get();
        made->stereoRenderTargetIndex = uint64_t(stereoTarget);
        made->compositingRenderTargetIndex = uint64_t(compositingTarget);
        second->setRenderAlgorithm(std::move(made));
        for (int i = 0; i < 3; ++i)
            second->processFrame();

        ASSERT_NE(second->renderer()->stagingContext(), nullptr);
        EXPECT_NE(second->renderer()->stagingContext(), first);
        EXPECT_EQ(renderer->stagingContext(), first);
        expectPixels(capture(compositingTarget), bothEyes, "beside");
    }
    EXPECT_EQ(renderer->stagingContext(), first);
    expectPixels(capture(compositingTarget), bothEyes, "after");
}

} // namespace
