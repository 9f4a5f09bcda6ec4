#include "../render/TestShaders.h"

#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/StereoCamera.h>
#include <Lumora/gui/Transform.h>
#include <Lumora/gui/overlays/AbstractOverlay.h>
#include <Lumora/gui/overlays/AbstractOverlayRenderer.h>
#include <Lumora/gui/render/Renderer.h>
#include <Lumora/gui/render/StereoViewPath.h>
#include <Lumora/gui/render/stereo_forward/RenderTargetData.h>
#include <Lumora/gui/render/stereo_forward/StereoCameraBindGroup.h>

#include <tests/Lumora/support/StereoScene.h>
#include <tests/OxGpu/support/LogCapture.h>

#include <OxGpu/Adapter.h>
#include <OxGpu/Device.h>
#include <OxGpu/RenderPassCommandRecorder.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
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
using LumoraTest::topLeftQuarter;

// One triangle reaching well past the view's edges: clipped at all four in both eyes.
const std::vector<glm::vec3> fullView{{-1, -1, 0.5f}, {3, -1, 0.5f}, {-1, 3, 0.5f}};

class GpuStereoPixels : public LumoraTest::StereoScene
{
protected:
    Entity* addViewColored(const std::vector<glm::vec3>& positions)
    {
        return addDrawable(positions, shaderCode("view_color.vert"), shaderCode("view_color.frag"));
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
    // Installed first: the drawable takes the shaders of the algorithm's stereo path. The
    // triangles fill the view without clipping, which on lavapipe loses a multiview pass's view 1.
    install(width, height);
    addViewColored(LumoraTest::fullView);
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
        quadEntity =
            addDrawable(quad,
                        testShaderCode(std::string(Render::stereoViewPathFolder(algorithm->viewPath)) +
                                       "stereo_camera.vert.spv"),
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

// The stereo paths a test can force on this device: the layered one needs the layer output
// extension, multiview must not be one the driver is known to break for `clipped` scenes.
std::optional<std::string> whyPathUnusable(const OxGpu::Device& device, Render::StereoViewPath path,
                                           bool clipped)
{
    if (path == Render::StereoViewPath::Layered &&
        !device.hasEnabledExtension("VK_EXT_shader_viewport_index_layer"))
        return "the device cannot write the layer from the vertex stage";
    if (path == Render::StereoViewPath::Multiview && clipped && device.adapter() &&
        Render::multiviewLosesClippedViews(device.adapter()->properties()))
        return "this driver loses clipped views in multiview passes";
    return std::nullopt;
}

const char* pathName(Render::StereoViewPath path)
{
    return path == Render::StereoViewPath::Layered ? "layered" : "multiview";
}

// Where a point given in clip coordinates lands in layer `eye` of a capture of the stereo target.
ExpectedPixel atClip(const glm::vec2& clip, uint32_t eye, const std::array<uint8_t, 4>& rgba)
{
    return {eye * width + uint32_t((clip.x + 1.0f) / 2.0f * width), uint32_t((clip.y + 1.0f) / 2.0f * height),
            rgba};
}

// Each eye's colour at the points inside, the clear colour at the points outside, in both layers.
std::vector<ExpectedPixel> bothEyes(const std::vector<glm::vec2>& inside,
                                    const std::vector<glm::vec2>& outside)
{
    std::vector<ExpectedPixel> pixels;
    for (const glm::vec2& point : inside) {
        pixels.push_back(atClip(point, 0, red));
        pixels.push_back(atClip(point, 1, blue));
    }
    for (const glm::vec2& point : outside) {
        pixels.push_back(atClip(point, 0, clear));
        pixels.push_back(atClip(point, 1, clear));
    }
    return pixels;
}

struct ClippedCase
{
    std::string name;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec2> inside;
    std::vector<glm::vec2> outside;
};

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Whatever the clipper does to a draw's primitives in either eye, each eye's pixels stay in its
// own layer. Vulkan clip space: x, y in [-1, 1] (y down), depth in [0, 1].
std::vector<ClippedCase> clippedCases()
{
    return {
        {"PastEveryEdge", fullView, {{-0.95f, -0.9f}, {0.95f, 0.9f}, {0.95f, -0.9f}, {-0.95f, 0.9f}}, {}},
        {"JustPastOneEdge",
         {{-0.5f, -0.5f, 0.5f},
          {1.005f, -0.5f, 0.5f},
          {1.005f, 0.5f, 0.5f},
          {1.005f, 0.5f, 0.5f},
          {-0.5f, 0.5f, 0.5f},
          {-0.5f, -0.5f, 0.5f}},
         {{0.95f, 0.0f}, {-0.4f, 0.0f}},
         {{-0.8f, 0.0f}, {0.0f, -0.8f}}},
        // Depth -0.5 at the top-left corner, 0.5 at the others: the near plane cuts off that corner.
        {"CutByTheNearPlane",
         {{-1, -1, -0.5f}, {3, -1, 0.5f}, {-1, 3, 0.5f}},
         {{0.9f, 0.9f}, {0.0f, 0.0f}},
         {{-0.95f, -0.95f}}},
        {"CutByTheFarPlane",
         {{-1, -1, 1.5f}, {3, -1, 0.5f}, {-1, 3, 0.5f}},
         {{0.9f, 0.9f}},
         {{-0.95f, -0.95f}}},
        {"ANaNVertexBesideAGoodTriangle",
         {{-1, -1, 0.5f}, {-1, 0, 0.5f}, {0, 0, 0.5f}, {nan, 0, 0.5f}, {1, 1, 0.5f}, {1, 0, 0.5f}},
         {{-0.6f, -0.2f}},
         {{0.6f, 0.6f}, {0.9f, 0.2f}}},
    };
}

class GpuStereoPathPixels
    : public GpuStereoPixels,
      public ::testing::WithParamInterface<std::tuple<Render::StereoViewPath, SamplesCount>>
{
protected:
    Render::StereoViewPath path() const { return std::get<0>(GetParam()); }

    // The renderer decides for its device as it is made, within the forced path.
    void SetUp() override
    {
        m_forced.emplace(pathName(path()));
        GpuStereoPixels::SetUp();
    }

    void TearDown() override
    {
        GpuStereoPixels::TearDown();
        m_forced.reset();
    }

    // Installs the algorithm on the parameter's path; false (and the test skipped) when this device
    // cannot draw the scene correctly on it.
    bool installOnPath(bool clipped)
    {
        if (const std::optional<std::string> why = whyPathUnusable(*renderer->device(), path(), clipped)) {
            skipReason = *why;
            return false;
        }
        install(width, height, std::get<1>(GetParam()));
        EXPECT_EQ(algorithm->viewPath, path());
        return true;
    }

    std::string skipReason;

private:
    std::optional<LumoraTest::ForcedStereoPath> m_forced;
};

TEST_P(GpuStereoPathPixels, ClippedPrimitivesLandInTheirOwnEyesLayer)
{
    if (!installOnPath(true))
        GTEST_SKIP() << skipReason;
    for (const ClippedCase& c : clippedCases()) {
        SCOPED_TRACE(c.name);
        Entity* entity = addViewColored(c.positions);
        runFrames(3);
        expectPixels(capture(stereoTarget), bothEyes(c.inside, c.outside), c.name);
        root->takeChild(entity).reset();
    }
}

// Lines clipped by the view's edge: a line list and a triangle drawn as its outline, both
// reaching past the right edge. The lines lie on pixel centres: row 8 and column 16.
TEST_P(GpuStereoPathPixels, LinesCutByTheViewsEdgeAppearInBothEyes)
{
    if (!installOnPath(true))
        GTEST_SKIP() << skipReason;
    if (!renderer->device()->adapter()->features().fillModeNonSolid)
        GTEST_SKIP() << "the device draws no polygon outlines";
    const float row = 8.5f / height * 2.0f - 1.0f;
    const float column = 16.5f / width * 2.0f - 1.0f;
    const std::vector<glm::vec3> lines{{column, row, 0.5f}, {3.0f, row, 0.5f}};
    RenderStateSet lineList;
    lineList.primitiveRasterizerState().topology = OxGpu::PrimitiveTopology::LineList;
    addViewColored(lines)->component<MeshRenderer>()->renderStates = lineList;
    const std::vector<glm::vec3> outline{{column, -3.0f, 0.5f}, {column, 3.0f, 0.5f}, {5.0f, 0.7f, 0.5f}};
    RenderStateSet wireframe;
    wireframe.primitiveRasterizerState().polygonMode = OxGpu::PolygonMode::Line;
    addViewColored(outline)->component<MeshRenderer>()->renderStates = wireframe;
    runFrames(3);
    std::vector<ExpectedPixel> pixels;
    for (uint32_t eye = 0; eye < 2; ++eye) {
        const std::array<uint8_t, 4>& color = eye == 0 ? red : blue;
        for (uint32_t x : {20u, 40u, 64u})
            pixels.push_back({eye * width + x, 8, color});
        for (uint32_t y : {0u, 20u, 31u})
            pixels.push_back({eye * width + 16, y, color});
        pixels.push_back({eye * width + 40, 20, clear});
    }
    expectPixels(capture(stereoTarget), pixels);
}

// Unclipped scenes draw alike on both paths, composed as well as captured.
TEST_P(GpuStereoPathPixels, TheTopLeftQuarterLandsTopLeftInEachEye)
{
    if (!installOnPath(false))
        GTEST_SKIP() << skipReason;
    addViewColored(topLeftQuarter);
    expectPixels(
        composed(Mode::SideBySide),
        {{2, 2, red}, {2, 28, clear}, {28, 2, clear}, {34, 2, blue}, {34, 28, clear}, {64, 16, clear}},
        "composed");
    expectPixels(capture(stereoTarget),
                 bothEyes({{-0.9f, -0.9f}, {-0.1f, -0.1f}}, {{0.5f, 0.5f}, {-0.5f, 0.5f}}), "stereo");
}

// Per-instance inputs of "instance_color.vert": an offset and a colour of red and green.
struct InstanceInputs
{
    glm::vec2 offset;
    glm::vec4 color;
};

// A quad of clip x in [-0.9, -0.5], y in [-0.5, 0.5]; instance k lies 0.6 k further right.
const std::vector<glm::vec3> instancedQuad{{-0.9f, -0.5f, 0.5f}, {-0.9f, 0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f},
                                           {-0.5f, 0.5f, 0.5f},  {-0.5f, -0.5f, 0.5f}, {-0.9f, -0.5f, 0.5f}};
const std::vector<InstanceInputs> quadInstances{
    {{0.0f, 0.0f}, {1, 0, 0, 1}}, {{0.6f, 0.0f}, {0, 1, 0, 1}}, {{1.2f, 0.0f}, {1, 1, 0, 1}}};

// The centre of every instance's quad in both eyes: the instance's colour with the eye in blue
// where the draw covers it, else the clear colour; and the clear gap right of each quad.
std::vector<ExpectedPixel> instancePixels(uint32_t count, uint32_t first)
{
    std::vector<ExpectedPixel> pixels;
    for (uint32_t eye = 0; eye < 2; ++eye) {
        for (uint32_t k = 0; k < quadInstances.size(); ++k) {
            const glm::vec2 centre = glm::vec2(-0.7f, 0.0f) + quadInstances[k].offset;
            const glm::vec4& color = quadInstances[k].color;
            const std::array<uint8_t, 4> drawn{uint8_t(color.r * 255), uint8_t(color.g * 255),
                                               uint8_t(eye * 255), 255};
            pixels.push_back(atClip(centre, eye, k >= first && k < first + count ? drawn : clear));
            pixels.push_back(atClip(centre + glm::vec2(0.3f, 0.0f), eye, clear));
        }
    }
    return pixels;
}

struct InstancedCase
{
    std::string name;
    uint32_t instanceCount;
    uint32_t firstInstance;
    bool pastTheData; // some instances lie past the per-instance buffer
};

// Each eye draws every instance with the instance's own per-instance inputs, whichever instance
// the draw starts from. The layered path is tried with each way it has of fetching them.
// Instances asked for past the per-instance data are left out, with one warning however many
// frames draw them, and nothing is read or bound past the buffer.
TEST_P(GpuStereoPathPixels, EachEyeSeesEveryInstanceWithItsOwnInputs)
{
    if (!installOnPath(false))
        GTEST_SKIP() << skipReason;
    using Instancing = StereoForwardAlgorithm::LayeredInstancing;
    // The divisor wherever the adapter offers it (the default device enables it); a device
    // without one draws instance by instance.
    EXPECT_EQ(algorithm->layeredInstancing,
              renderer->device()->adapter()->features().vertexAttributeInstanceRateDivisor
                  ? Instancing::Divisor
                  : Instancing::PerInstance);
    EXPECT_EQ(algorithm->layeredInstancing, renderer->deviceDecisions().layeredInstancing.value);
    std::vector<Instancing> instancings{algorithm->layeredInstancing};
    if (path() == Render::StereoViewPath::Layered && instancings[0] == Instancing::Divisor)
        instancings.push_back(Instancing::PerInstance);

    OxUtils::ByteArray positions(instancedQuad.size() * sizeof(glm::vec3), 0);
    std::memcpy(positions.data(), instancedQuad.data(), positions.size());
    OxUtils::ByteArray instances(quadInstances.size() * sizeof(InstanceInputs), 0);
    std::memcpy(instances.data(), quadInstances.data(), instances.size());
    const OxGpu::VertexOptions format{
        {{0, sizeof(glm::vec3), OxGpu::VertexRate::Vertex},
         {1, sizeof(InstanceInputs), OxGpu::VertexRate::Instance}},
        {{0, 0, OxGpu::Format::R32G32B32_SFLOAT, 0},
         {1, 1, OxGpu::Format::R32G32_SFLOAT, offsetof(InstanceInputs, offset)},
         {2, 1, OxGpu::Format::R32G32B32A32_SFLOAT, offsetof(InstanceInputs, color)}}};

    for (const Instancing instancing : instancings) {
        algorithm->layeredInstancing = instancing;
        for (const InstancedCase& c :
             {InstancedCase{"ThreeFromZero", 3, 0, false}, InstancedCase{"TwoFromOne", 2, 1, false},
              InstancedCase{"NoneFromPastTheEnd", 0, 5, false},
              InstancedCase{"OneFromPastTheEnd", 1, 3, true}, InstancedCase{"TwoFromTheLast", 2, 2, true}}) {
            const std::string name =
                c.name + (instancing == Instancing::Divisor ? "_divisor" : "_perInstance");
            SCOPED_TRACE(name);
            const size_t errorsBefore = validationErrors().size();
            OxGpuTest::LogCapture log(algorithm->logger());
            Entity* entity = addMesh({positions, instances}, format, shaderCode("instance_color.vert"),
                                     shaderCode("instance_color.frag"));
            MeshRenderer::DrawCommand command;
            command.count = uint32_t(instancedQuad.size());
            command.instanceCount = c.instanceCount;
            command.firstInstance = c.firstInstance;
            entity->component<MeshRenderer>()->drawCommands = std::vector<MeshRenderer::DrawCommand>{command};
            runFrames(3);
            expectPixels(capture(stereoTarget), instancePixels(c.instanceCount, c.firstInstance), name);
            EXPECT_EQ(validationErrors().size() - errorsBefore, 0u);
            EXPECT_EQ(log.count("per-instance data"), c.pastTheData ? 1 : 0);
            root->takeChild(entity).reset();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    GpuPaths, GpuStereoPathPixels,
    ::testing::Combine(::testing::Values(Render::StereoViewPath::Multiview, Render::StereoViewPath::Layered),
                       ::testing::Values(SamplesCount::Samples1, SamplesCount::Samples4)),
    [](const auto& info) {
        return std::string(pathName(std::get<0>(info.param))) + "_x" +
               std::to_string(uint32_t(std::get<1>(info.param)));
    });

// With the eyes together both see what the centre camera sees: a quad cut by the view's left and top
// edges, captured with both eyes and with the mono composition, which draws the centre view twice.
TEST_P(GpuStereoCameraPixels, WithoutSeparationEachEyeIsTheMonoImage)
{
    camera.interocularDistance = 0.0f;
    quadEntity->component<Transform>()->worldMatrix =
        glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(-1.5f, 0.5f, 0.0f)), glm::vec3(2.0f));
    algorithm->compositingMode = Mode::SideBySide;
    runFrames(3);
    const Capture stereo = capture(stereoTarget);
    algorithm->compositingMode = Mode::Mono;
    runFrames(3);
    const Capture mono = capture(stereoTarget);
    ASSERT_FALSE(stereo.empty() || mono.empty());
    uint32_t covered = 0;
    for (uint32_t eye = 0; eye < 2; ++eye)
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                ASSERT_EQ(stereo.pixel(eye * width + x, y), mono.pixel(x, y))
                    << "eye " << eye << " differs from the mono image at (" << x << ", " << y << ")";
                covered += mono.pixel(x, y)[1] > 128 ? 1 : 0;
            }
    // The quad covers the view's left edge, and not all of the view.
    EXPECT_GT(covered, 0u);
    EXPECT_LT(covered, 2 * width * height);
    EXPECT_EQ(mono.pixel(0, height / 2)[1], 255);
    if (HasFailure()) {
        stereo.save("GpuStereoCameraPixels_unseparated");
        mono.save("GpuStereoCameraPixels_mono");
    }
}

INSTANTIATE_TEST_SUITE_P(GpuSamples, GpuStereoCameraPixels,
                         ::testing::Values(SamplesCount::Samples1, SamplesCount::Samples4),
                         [](const auto& info) { return "x" + std::to_string(uint32_t(info.param)); });

} // namespace
