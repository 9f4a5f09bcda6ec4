#include "../render/TestShaders.h"

#include <Lumora/gui/StereoCamera.h>
#include <Lumora/gui/Transform.h>
#include <Lumora/gui/overlays/AbstractOverlay.h>
#include <Lumora/gui/overlays/AbstractOverlayRenderer.h>
#include <Lumora/gui/render/stereo_forward/RenderTargetData.h>
#include <Lumora/gui/render/stereo_forward/StereoCameraBindGroup.h>

#include <tests/Lumora/support/StereoScene.h>

#include <OxGpu/RenderPassCommandRecorder.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace Lumora;
using LumoraTest::Capture;
using LumoraTest::ExpectedPixel;
using Mode = StereoForwardAlgorithm::CompositingMode;

namespace {

constexpr uint32_t width = 65;
constexpr uint32_t height = 32;
constexpr std::array<uint8_t, 4> red = LumoraTest::leftEyeRed;
constexpr std::array<uint8_t, 4> blue = LumoraTest::rightEyeBlue;
constexpr std::array<uint8_t, 4> clear = LumoraTest::clearGrey;
using LumoraTest::fullView;
using LumoraTest::topLeftQuarter;

class GpuStereoPixels : public LumoraTest::StereoScene
{
protected:
    void addViewColored(const std::vector<glm::vec3>& positions)
    {
        addDrawable(positions, shaderCode("view_color.vert"), shaderCode("view_color.frag"));
    }

    // Three frames settle uploads and both frame indices; then the target is read back.
    Capture composed(Mode mode, uint32_t target = compositingTarget)
    {
        algorithm->compositingMode = mode;
        runFrames(3);
        return capture(target);
    }
};

struct CompositionCase
{
    std::string name;
    Mode mode;
    std::vector<ExpectedPixel> pixels;
};

std::vector<CompositionCase> compositionCases()
{
    return {
        {"SideBySide",
         Mode::SideBySide,
         {{0, 16, red}, {31, 0, red}, {32, 16, blue}, {40, 16, blue}, {64, 16, clear}}},
        {"LeftEye", Mode::LeftEye, {{0, 0, red}, {32, 16, red}, {64, 31, red}}},
        {"Mono", Mode::Mono, {{0, 0, red}, {64, 31, red}}},
        {"RightEye", Mode::RightEye, {{0, 0, blue}, {32, 16, blue}, {64, 31, blue}}},
        {"Anaglyph", Mode::Anaglyph, {{0, 0, {255, 0, 178, 255}, 1}, {64, 31, {255, 0, 178, 255}, 1}}},
    };
}

TEST_F(GpuStereoPixels, EachCompositingModePlacesTheEyeLayersAsItSays)
{
    install(width, height);
    addViewColored(fullView);
    for (const CompositionCase& c : compositionCases()) {
        SCOPED_TRACE(c.name);
        expectPixels(composed(c.mode), c.pixels, c.name);
    }
}

struct NarrowCase
{
    std::string name;
    uint32_t width;
    uint32_t height;
    Mode mode;
    std::vector<ExpectedPixel> pixels;
};

// Side by side gives each eye floor(width / 2) columns: none on a one-texel-wide target, where
// an empty viewport would be invalid, so the column keeps the clear colour. The other modes
// draw as on any target.
TEST_F(GpuStereoPixels, TargetsOneTexelWideOrHighRecordOnlyValidViewports)
{
    const std::vector<NarrowCase> cases{
        {"OneWideSideBySide", 1, height, Mode::SideBySide, {{0, 0, clear}, {0, 31, clear}}},
        {"OneWideLeftEye", 1, height, Mode::LeftEye, {{0, 0, red}, {0, 31, red}}},
        {"OneWideRightEye", 1, height, Mode::RightEye, {{0, 16, blue}}},
        {"OneHighSideBySide", width, 1, Mode::SideBySide, {{0, 0, red}, {31, 0, red}, {32, 0, blue}}},
        {"OneByOneSideBySide", 1, 1, Mode::SideBySide, {{0, 0, clear}}},
        {"OneByOneAnaglyph", 1, 1, Mode::Anaglyph, {{0, 0, {255, 0, 178, 255}, 1}}},
    };
    addViewColored(fullView);
    for (const NarrowCase& c : cases) {
        SCOPED_TRACE(c.name);
        install(c.width, c.height);
        expectPixels(composed(c.mode), c.pixels, c.name);
    }
}

TEST_F(GpuStereoPixels, WithoutRenderablesBothPassesOnlyClear)
{
    install(width, height);
    const Capture image = composed(Mode::SideBySide);
    expectPixels(image, {{0, 0, clear}, {40, 16, clear}, {64, 31, clear}});
}

// Layer i lies at columns i * width onwards; the compositing pass sampled the layers without
// disturbing them.
TEST_F(GpuStereoPixels, ACaptureOfTheStereoTargetLaysTheEyesSideBySide)
{
    install(width, height);
    addViewColored(fullView);
    const Capture image = composed(Mode::SideBySide, stereoTarget);
    EXPECT_EQ(image.width(), 2 * width);
    EXPECT_EQ(image.layerWidth(), width);
    EXPECT_EQ(image.height(), height);
    expectPixels(image,
                 {{0, 0, red}, {width - 1, height - 1, red}, {width, 0, blue}, {2 * width - 1, 31, blue}});
}

// A flipped or mis-wound compositing quad moves the quarter or drops it.
TEST_F(GpuStereoPixels, TheTopLeftQuarterStaysTopLeft)
{
    install(width, height);
    addViewColored(topLeftQuarter);
    expectPixels(composed(Mode::LeftEye), {{4, 4, red}, {4, 28, clear}, {60, 4, clear}, {60, 28, clear}},
                 "left");
    expectPixels(
        composed(Mode::SideBySide),
        {{2, 2, red}, {2, 28, clear}, {28, 2, clear}, {34, 2, blue}, {34, 28, clear}, {60, 2, clear}},
        "sideBySide");
}

// Nothing samples the eye layers: they stay colour attachments, which the capture starts from.
TEST_F(GpuStereoPixels, WithModeNoneTheStereoTargetIsTheOutput)
{
    install(width, height);
    addViewColored(fullView);
    runFrames(2);
    const Capture stereo = composed(Mode::None, stereoTarget);
    expectPixels(stereo, {{0, 0, red}, {width, 0, blue}});
}

// Targets remade with another sample count get attachments of that count; the compositing
// pipelines must follow, or the composed frame draws with a pipeline of the wrong count (a
// validation error). No renderables: their cached pipelines keep the count they were made with.
TEST_F(GpuStereoPixels, CompositingPipelinesFollowTheCompositingTargetsSampleCount)
{
    install(width, height);
    expectPixels(composed(Mode::SideBySide), {{0, 16, clear}}, "single");

    algorithm->samples = SamplesCount::Samples4;
    const std::vector<RenderTargetRef> targets = algorithm->renderTargets.get();
    algorithm->renderTargets = std::vector<RenderTargetRef>{};
    algorithm->renderTargets = targets;
    ASSERT_EQ(algorithm->renderTargetsData.size(), 2u);
    ASSERT_EQ(algorithm->renderTargetsData[1]->samples, 4u);

    expectPixels(composed(Mode::SideBySide), {{0, 16, clear}, {64, 16, clear}}, "multisampled");
}

// The resolve path: both passes draw into multisampled attachments resolved into the targets.
TEST_F(GpuStereoPixels, FourSamplesResolveIntoTheTargets)
{
    install(width, height, SamplesCount::Samples4);
    addViewColored(topLeftQuarter);
    expectPixels(composed(Mode::SideBySide),
                 {{2, 2, red}, {2, 28, clear}, {34, 2, blue}, {34, 28, clear}, {64, 16, clear}}, "composed");
    expectPixels(capture(stereoTarget), {{2, 2, red}, {2, 28, clear}, {width + 2, 2, blue}}, "stereo");
}

// Notes the calls the algorithm makes of an overlay's renderer.
class NotingOverlayRenderer : public AbstractOverlayRenderer
{
public:
    NotingOverlayRenderer(AbstractOverlay* overlay, Renderer* renderer, std::vector<std::string>* calls)
        : AbstractOverlayRenderer(overlay, renderer), m_calls(calls)
    {
    }
    void initialize(uint32_t samples) override { note("initialize " + std::to_string(samples)); }
    void cleanup() override { note("cleanup"); }
    void releaseRenderTargetResources(RenderTarget*) override { note("release target"); }
    void createRenderTargetResources(RenderTarget* target) override
    {
        m_renderTarget = target;
        note("create target " + std::to_string(target->index()));
    }
    void preRender(OxGpu::CommandRecorder*, uint32_t frameIndex) override
    {
        note("preRender " + std::to_string(frameIndex));
    }
    void render(OxGpu::RenderPassCommandRecorder* pass, uint32_t frameIndex) override
    {
        note(std::string(pass && pass->isValid() ? "render in pass " : "render outside ") +
             std::to_string(frameIndex));
    }
    void postRender(OxGpu::CommandRecorder*, uint32_t frameIndex) override
    {
        note("postRender " + std::to_string(frameIndex));
    }

private:
    void note(const std::string& call) { m_calls->push_back(call); }
    std::vector<std::string>* m_calls;
};

class NotingOverlay : public AbstractOverlay
{
public:
    std::unique_ptr<AbstractOverlayRenderer> createRenderer(Renderer* renderer) override
    {
        return std::make_unique<NotingOverlayRenderer>(this, renderer, &calls);
    }
    std::vector<std::string> calls;
};

// Made for the compositing target, called around and inside the compositing pass of every
// composed frame, and not at all without composition.
TEST_F(GpuStereoPixels, OverlayRenderersFollowTheCompositingPass)
{
    NotingOverlay overlay;
    install(width, height);
    algorithm->overlays = std::vector<AbstractOverlay*>{&overlay};
    runFrames(2);
    EXPECT_EQ(overlay.calls,
              (std::vector<std::string>{"initialize 1", "create target 1", "preRender 0", "render in pass 0",
                                        "postRender 0", "preRender 1", "render in pass 1", "postRender 1"}));

    overlay.calls.clear();
    algorithm->compositingMode = Mode::None;
    runFrames(2);
    EXPECT_TRUE(overlay.calls.empty());

    aspect->setRenderAlgorithm(nullptr);
    algorithm = nullptr;
    EXPECT_EQ(overlay.calls, std::vector<std::string>{"cleanup"});
}

// A unit quad at the origin, seen from five units away by eyes converging at three.
class GpuStereoCameraPixels : public GpuStereoPixels, public ::testing::WithParamInterface<SamplesCount>
{
protected:
    void SetUp() override
    {
        GpuStereoPixels::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        install(width, height, GetParam());
        camera.interocularDistance = 0.2f;
        camera.convergenceDistance = 3.0f;
        camera.transform()->worldMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 5));
        algorithm->camera = &camera;
        const std::vector<glm::vec3> quad{{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0},
                                          {0.5f, 0.5f, 0},   {-0.5f, 0.5f, 0}, {-0.5f, -0.5f, 0}};
        quadEntity = addDrawable(quad, testShaderCode("stereo_camera.vert.spv"),
                                 testShaderCode("solid_green.frag.spv"));
    }

    // The mean column of the quad's pixels in columns [first, first + width).
    static std::optional<double> centroidColumn(const Capture& image, uint32_t first)
    {
        double sum = 0;
        uint32_t count = 0;
        for (uint32_t y = 0; y < image.height(); ++y) {
            for (uint32_t x = first; x < first + image.layerWidth(); ++x) {
                if (image.pixel(x, y)[1] > 128) {
                    sum += x - first;
                    ++count;
                }
            }
        }
        if (count == 0)
            return std::nullopt;
        return sum / count;
    }

    StereoCamera camera;
    Entity* quadEntity = nullptr;
};

TEST_P(GpuStereoCameraPixels, TheEyesSeeTheQuadApartAndMonoShowsTheCentreViewInBoth)
{
    algorithm->compositingMode = Mode::SideBySide;
    runFrames(3);
    const Capture stereo = capture(stereoTarget);
    const std::optional<double> left = centroidColumn(stereo, 0);
    const std::optional<double> right = centroidColumn(stereo, width);
    if (!left || !right)
        stereo.save("GpuStereoCameraPixels_stereo");
    ASSERT_TRUE(left && right) << "the quad is missing from an eye";
    // Beyond the convergence distance the left eye's image lies left of the right eye's.
    EXPECT_GT(*right - *left, 1.0);

    algorithm->compositingMode = Mode::Mono;
    runFrames(3);
    const Capture mono = capture(stereoTarget);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            ASSERT_EQ(mono.pixel(x, y), mono.pixel(width + x, y))
                << "layers differ at (" << x << ", " << y << ")";
    const std::optional<double> centre = centroidColumn(mono, 0);
    ASSERT_TRUE(centre);
    EXPECT_NEAR(*centre, (*left + *right) / 2, 1.0);
    if (HasFailure()) {
        stereo.save("GpuStereoCameraPixels_stereo");
        mono.save("GpuStereoCameraPixels_mono");
    }
}

// Nearer than the convergence distance the right eye sees further right than the left. A quad
// there, outside the left eye's frustum but inside the right eye's, is culled for both eyes: the
// left eye alone decides, as intended.
TEST_P(GpuStereoCameraPixels, CullingByTheLeftEyeDropsWhatOnlyTheRightEyeSees)
{
    runFrames(2);
    const auto edgeAt = [](const glm::vec4& plane, float z) { return -(plane.z * z + plane.w) / plane.x; };
    const float z = 4.0f; // one unit in front of the camera
    const float leftEdge = edgeAt(algorithm->stereoCameraBindGroup->left.frustumPlanes[1], z);
    const float rightEdge = edgeAt(algorithm->stereoCameraBindGroup->right.frustumPlanes[1], z);
    ASSERT_GT(rightEdge - leftEdge, 0.05f);
    quadEntity->component<Transform>()->worldMatrix = glm::scale(
        glm::translate(glm::mat4(1.0f), glm::vec3((leftEdge + rightEdge) / 2, 0, z)), glm::vec3(0.02f));

    const auto greenIn = [](const Capture& image, uint32_t first) {
        return centroidColumn(image, first).has_value();
    };
    runFrames(3);
    const Capture drawn = capture(stereoTarget);
    EXPECT_FALSE(greenIn(drawn, 0));
    EXPECT_TRUE(greenIn(drawn, width));

    StereoForwardAlgorithm::RenderPhase culling = StereoForwardAlgorithm::defaultRenderPhase();
    culling.frustumCulling = true;
    algorithm->renderPhases = std::vector<StereoForwardAlgorithm::RenderPhase>{culling};
    runFrames(3);
    const Capture culled = capture(stereoTarget);
    EXPECT_FALSE(greenIn(culled, 0));
    EXPECT_FALSE(greenIn(culled, width));
    if (HasFailure()) {
        drawn.save("GpuStereoCameraPixels_unculled");
        culled.save("GpuStereoCameraPixels_culled");
    }
}

INSTANTIATE_TEST_SUITE_P(GpuSamples, GpuStereoCameraPixels,
                         ::testing::Values(SamplesCount::Samples1, SamplesCount::Samples4),
                         [](const auto& info) { return "x" + std::to_string(uint32_t(info.param)); });

} // namespace
