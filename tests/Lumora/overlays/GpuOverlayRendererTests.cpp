#include "../render/RendererFixture.h"

#include <Lumora/gui/Aspect.h>
#include <Lumora/gui/AspectEngine.h>
#include <Lumora/gui/overlays/imgui/Overlay.h>
#include <Lumora/gui/overlays/imgui/OverlayRenderer.h>
#include <Lumora/gui/render/OffscreenRenderTarget.h>

#include <OxFoundation/UpdateEvent.h>
#include <OxGpu/RenderPassCommandRecorder.h>
#include <OxGui/MouseWheelEvent.h>

#include <tests/OxGpu/DrawingTestSupport.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

using namespace Lumora;
using Lumora::ImGui::Overlay;
using Lumora::ImGui::OverlayRenderer;

namespace {

constexpr std::array<uint8_t, 4> clearColour{200, 0, 200, 255};
// The window background of the overlay's look, opaque.
constexpr std::array<uint8_t, 4> windowColour{15, 23, 42, 255};

std::string testName()
{
    return ::testing::UnitTest::GetInstance()->current_test_info()->name();
}

// An offscreen target seen by the overlay as a display of width x height turned a quarter:
// its image is height x width, as a pre-rotated swapchain's is.
class QuarterTurnedTarget : public OffscreenRenderTarget
{
public:
    using OffscreenRenderTarget::OffscreenRenderTarget;

    void createTurned(uint32_t width, uint32_t height)
    {
        create(height, width, 1.0f, 1, uint32_t(RenderTargetUsageFlags::TransferSource));
        m_width = width;
        m_height = height;
        m_rotation = 1;
    }
};

// An overlay and its renderer over a small offscreen target with a depth attachment, the way
// the compositing pass has them. A frame is recorded into a pass that clears the target first.
class GpuOverlayRenderer : public RendererFixture
{
protected:
    void TearDown() override
    {
        overlayRenderer.reset();
        depthView = {};
        depthTexture = {};
        target.reset();
        overlay.reset();
        RendererFixture::TearDown();
    }

    void prepare(uint32_t width, uint32_t height, bool quarterTurned = false)
    {
        auto offscreen =
            std::make_unique<QuarterTurnedTarget>(renderer->device(), renderer->resourceDeleter(), 0);
        if (quarterTurned)
            offscreen->createTurned(width, height);
        else
            offscreen->create(width, height, 1.0f, 1, uint32_t(RenderTargetUsageFlags::TransferSource));
        target = std::move(offscreen);

        OxGpu::TextureOptions depthOptions;
        depthOptions.type = OxGpu::TextureType::TextureType2D;
        depthOptions.format = target->depthFormat();
        depthOptions.extent = {imageWidth(), imageHeight(), 1};
        depthOptions.usage = uint32_t(OxGpu::TextureUsageFlagBits::DepthStencilAttachmentBit);
        depthOptions.memoryUsage = OxGpu::MemoryUsage::GpuOnly;
        depthTexture = renderer->device()->createTexture(depthOptions);
        depthView = depthTexture.createView({});

        overlay = std::make_unique<Overlay>([this](ImGuiContext*) {
            ++uiFrames;
            if (ui)
                ui();
        });
        overlayRenderer.reset(
            static_cast<OverlayRenderer*>(overlay->createRenderer(renderer.get()).release()));
        overlayRenderer->initialize(1);
        overlayRenderer->createRenderTargetResources(target.get());
    }

    // A target of no size still has a one-pixel image.
    uint32_t imageWidth() const { return std::max(target->renderWidth(), 1u); }
    uint32_t imageHeight() const { return std::max(target->renderHeight(), 1u); }

    // One overlay frame of the given index over the cleared target; the picture afterwards.
    OxGpuTest::Image drawFrame(uint32_t frameIndex)
    {
        submit([&](OxGpu::CommandRecorder& recorder) {
            OxGpu::ColorAttachment colour;
            colour.view = target->view(0);
            for (int i = 0; i < 4; ++i)
                colour.clearValue.float32[i] = float(clearColour[i]) / 255.0f;
            colour.finalLayout = OxGpu::TextureLayout::TransferSrcOptimal;
            OxGpu::RenderPassCommandRecorderOptions options;
            options.colorAttachments = {colour};
            options.depthStencilAttachment.view = depthView.handle();
            OxGpu::RenderPassCommandRecorder pass = recorder.beginRenderPass(options);
            overlayRenderer->render(&pass, frameIndex);
            pass.end();
        });
        return OxGpuTest::readBack(*renderer->device(), *target->texture(0), imageWidth(), imageHeight());
    }

    // Pixels of the picture inside [x0, x1) x [y0, y1) that differ from the clear colour, and
    // those outside the rectangle grown by one pixel (anti-aliased edges reach half a pixel out).
    struct Changes
    {
        uint32_t inside = 0;
        uint32_t area = 0;
        uint32_t outside = 0;
    };
    Changes changes(const OxGpuTest::Image& image, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) const
    {
        Changes result;
        for (uint32_t y = 0; y < imageHeight(); ++y) {
            for (uint32_t x = 0; x < imageWidth(); ++x) {
                const bool changed = !OxGpuTest::near(image.pixel(x, y), clearColour, 0);
                if (x >= x0 && x < x1 && y >= y0 && y < y1) {
                    ++result.area;
                    result.inside += changed;
                } else if (x + 1 < x0 || x > x1 || y + 1 < y0 || y > y1) {
                    result.outside += changed;
                }
            }
        }
        return result;
    }

    // A statistics window at (x, y), w x h in display pixels.
    void showStatistics(float x, float y, float w, float h)
    {
        ui = [=] {
            ::ImGui::SetNextWindowPos(ImVec2(x, y));
            ::ImGui::SetNextWindowSize(ImVec2(w, h));
            ::ImGui::Begin("Statistics");
            ::ImGui::Text("Frame %.2f ms", 16.67);
            ::ImGui::End();
        };
    }

    // Draws the statistics window at (10, 10), 120 x 60 in display pixels, for two frames; the
    // image must change inside `window` (x0, y0, x1, y1 in image pixels) and nowhere else, and
    // show the window's background at `background`.
    void expectStatisticsWindow(std::array<uint32_t, 4> window, std::array<uint32_t, 2> background)
    {
        showStatistics(10.0f, 10.0f, 120.0f, 60.0f);
        drawFrame(0);
        const OxGpuTest::Image image = drawFrame(1);
        const Changes result = changes(image, window[0], window[1], window[2], window[3]);
        EXPECT_EQ(result.outside, 0u);
        EXPECT_GT(result.inside, result.area * 95 / 100) << result.inside << " of " << result.area;
        EXPECT_TRUE(OxGpuTest::near(image.pixel(background[0], background[1]), windowColour));
        if (HasFailure())
            image.save(testName());
    }

    // `count` filled rectangles of 4 vertices and 6 indices each, and nothing else.
    void drawRectangles(const int& count)
    {
        ui = [&count] {
            for (int i = 0; i < count; ++i)
                ::ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(0.0f, 0.0f), ImVec2(2.0f, 2.0f),
                                                                IM_COL32(255, 255, 255, 255));
        };
    }

    std::unique_ptr<RenderTarget> target;
    OxGpu::Texture depthTexture;
    OxGpu::TextureView depthView;
    std::unique_ptr<Overlay> overlay;
    std::unique_ptr<OverlayRenderer> overlayRenderer;
    std::function<void()> ui;
    int uiFrames = 0;
};

// The window stands at (10, 10), 120 x 60, on a 160 x 100 display. Only its rounded corners keep
// the clear colour; below its text lies the background, drawn with the font atlas's white texel.
TEST_F(GpuOverlayRenderer, StatisticsWindowChangesPixelsInsideItsWindowAndNoneOutside)
{
    prepare(160, 100);
    expectStatisticsWindow({10, 10, 130, 70}, {40, 64});
}

TEST_F(GpuOverlayRenderer, QuarterTurnedTargetGetsTheWindowTurned)
{
    // The image is 100 x 160; display (x, y) lands on (100 - y, x).
    prepare(160, 100, true);
    expectStatisticsWindow({30, 10, 90, 130}, {100 - 64, 40});
}

TEST_F(GpuOverlayRenderer, VertexBufferFollowsTheCountIndexBufferOnlyGrows)
{
    prepare(32, 32);
    int count = 250;
    drawRectangles(count);
    drawFrame(0);
    const OverlayRenderer::FrameBuffers& frame = overlayRenderer->frames()[0];
    ASSERT_EQ(frame.vertexCount, 1000u);
    ASSERT_EQ(frame.indexCapacity, 1500u);
    const auto vertices = frame.vertexBuffer.handle();
    const auto indices = frame.indexBuffer.handle();
    EXPECT_FALSE(overlayRenderer->frames()[1].vertexBuffer.isValid()) << "frame 1 was not drawn";

    count = 225;
    drawFrame(0);
    EXPECT_NE(frame.vertexBuffer.handle(), vertices) << "made again for 900 vertices";
    EXPECT_EQ(frame.vertexCount, 900u);
    EXPECT_EQ(frame.vertexBufferHandles.front(), frame.vertexBuffer.handle());
    EXPECT_EQ(frame.indexBuffer.handle(), indices) << "1350 indices fit the 1500 there are";
    EXPECT_EQ(frame.indexCapacity, 1500u);

    count = 300;
    drawFrame(0);
    EXPECT_NE(frame.indexBuffer.handle(), indices) << "1800 indices do not fit";
    EXPECT_EQ(frame.indexCapacity, 1800u);

    // A frame without vertices records nothing and keeps the buffers.
    const auto keptVertices = frame.vertexBuffer.handle();
    count = 0;
    drawFrame(0);
    EXPECT_EQ(frame.vertexBuffer.handle(), keptVertices);
    EXPECT_EQ(frame.vertexCount, 1200u);
}

TEST_F(GpuOverlayRenderer, DisabledOverlayRunsNoImGuiFrameAndKeepsItsInput)
{
    prepare(64, 64);
    float wheel = 0.0f;
    ui = [&wheel] { wheel = ::ImGui::GetIO().MouseWheel; };
    overlay->enabled = false;
    OxGui::MouseWheelEvent event(0, 0, 120);
    overlay->event(overlay.get(), &event);
    ::ImGui::SetCurrentContext(overlay->context());
    const int framesBefore = ::ImGui::GetFrameCount();
    drawFrame(0);
    EXPECT_EQ(uiFrames, 0);
    EXPECT_EQ(::ImGui::GetFrameCount(), framesBefore);

    overlay->enabled = true;
    drawFrame(1);
    EXPECT_EQ(uiFrames, 1);
    EXPECT_FLOAT_EQ(wheel, 1.0f) << "the wheel step waited for the overlay";
}

TEST_F(GpuOverlayRenderer, DestroyedOverlayIsNeitherTouchedNorDrawn)
{
    prepare(64, 64);
    showStatistics(0.0f, 0.0f, 64.0f, 64.0f);
    drawFrame(0);
    overlay.reset();
    EXPECT_EQ(overlayRenderer->overlay(), nullptr);
    const OxGpuTest::Image image = drawFrame(1);
    EXPECT_EQ(changes(image, 0, 0, 0, 0).outside, 0u) << "something was drawn";
    if (HasFailure())
        image.save(testName());
}

// The colour attribute's alpha reaches the blending: a shape of alpha 0 leaves the picture as it
// was, one of alpha 128 covers half of it.
TEST_F(GpuOverlayRenderer, VertexAlphaBlendsOverThePicture)
{
    prepare(8, 8);
    ImU32 colour = IM_COL32(0, 0, 255, 0);
    // Written as raw vertices: ImGui's own shapes skip a colour of alpha 0 before it gets here.
    ui = [&colour] {
        ImDrawList* list = ::ImGui::GetForegroundDrawList();
        list->PrimReserve(6, 4);
        list->PrimRect(ImVec2(0.0f, 0.0f), ImVec2(8.0f, 8.0f), colour);
    };
    EXPECT_EQ(changes(drawFrame(0), 0, 0, 0, 0).outside, 0u);

    colour = IM_COL32(0, 0, 255, 128);
    const auto pixel = drawFrame(1).pixel(4, 4);
    EXPECT_TRUE(OxGpuTest::near(pixel, {100, 0, 227, 255})) << int(pixel[0]) << " " << int(pixel[2]);
}

// A minimised window: no projection and no viewport can be made for it.
TEST_F(GpuOverlayRenderer, TargetOfNoSizeRecordsNothing)
{
    prepare(0, 0);
    showStatistics(0.0f, 0.0f, 40.0f, 40.0f);
    const OxGpuTest::Image image = drawFrame(0);
    EXPECT_EQ(uiFrames, 1);
    EXPECT_EQ(changes(image, 0, 0, 0, 0).outside, 0u);
}

TEST_F(GpuOverlayRenderer, FailingUiLeavesNoFrameOpen)
{
    prepare(64, 64);
    ui = [] { throw std::runtime_error("no statistics"); };
    // An open ImGui frame would make the second NewFrame assert and end the process.
    for (uint32_t frame : {0u, 1u})
        EXPECT_THROW(overlayRenderer->render(nullptr, frame), std::runtime_error);
    ui = nullptr;
    drawFrame(0);
    EXPECT_EQ(uiFrames, 3);
}

TEST_F(GpuOverlayRenderer, CleanupHandsItsObjectsToTheDeleterOnce)
{
    prepare(64, 64);
    showStatistics(0.0f, 0.0f, 40.0f, 40.0f);
    drawFrame(0);
    const size_t bindGroups = deferred().bindGroups.size();
    const size_t samplers = deferred().samplers.size();
    const size_t views = deferred().textureViews.size();
    const size_t textures = deferred().textures.size();
    const size_t pipelines = deferred().graphicsPipelines.size();
    const size_t layouts = deferred().pipelineLayouts.size();
    const size_t buffers = deferred().buffers.size();

    overlayRenderer->cleanup();
    EXPECT_EQ(deferred().bindGroups.size(), bindGroups + 2);
    EXPECT_EQ(deferred().samplers.size(), samplers + 1);
    EXPECT_EQ(deferred().textureViews.size(), views + 1);
    EXPECT_EQ(deferred().textures.size(), textures + 1);
    EXPECT_EQ(deferred().graphicsPipelines.size(), pipelines + 1);
    EXPECT_EQ(deferred().pipelineLayouts.size(), layouts + 1);
    EXPECT_EQ(deferred().buffers.size(), buffers + 2) << "frame 0's vertex and index buffers";
    EXPECT_FALSE(overlayRenderer->isInitialized());
    EXPECT_EQ(overlayRenderer->context(), nullptr);

    overlayRenderer->cleanup();
    overlayRenderer.reset();
    EXPECT_EQ(deferred().bindGroups.size(), bindGroups + 2) << "handed over twice";
    EXPECT_EQ(deferred().buffers.size(), buffers + 2);
}

TEST_F(GpuOverlayRenderer, NewRendererStartsFromTheUnscaledStyle)
{
    prepare(64, 64);
    // What an earlier renderer's scaling left in the context.
    ::ImGui::SetCurrentContext(overlay->context());
    ::ImGui::GetStyle().ScaleAllSizes(3.0f);
    overlayRenderer.reset(static_cast<OverlayRenderer*>(overlay->createRenderer(renderer.get()).release()));
    EXPECT_FLOAT_EQ(::ImGui::GetStyle().WindowPadding.x, overlay->baseStyle().WindowPadding.x);
    EXPECT_FLOAT_EQ(::ImGui::GetStyle().WindowRounding, 5.0f);
}

// The delta time comes from the aspect engine's frame starts, driven here by a test clock.
class GpuOverlayTiming : public OxGpuTest::GpuTest
{
protected:
    struct IdleAspect : Aspect
    {
        void processFrame() override {}
    };

    void SetUp() override
    {
        GpuTest::SetUp();
        if (HasFatalFailure())
            return;
        auto* aspect = engine.registerAspect(std::make_unique<IdleAspect>());
        renderer = aspect->createChild<Renderer>(aspect, std::move(device()));
        renderer->perThreadContexts()->registerCurrentThread();
        target = std::make_unique<OffscreenRenderTarget>(renderer->device(), renderer->resourceDeleter(), 0);
        target->create(8, 8, 1.0f, 1, 0);
        overlayRenderer.reset(static_cast<OverlayRenderer*>(overlay.createRenderer(renderer).release()));
        overlayRenderer->initialize(1);
        overlayRenderer->createRenderTargetResources(target.get());
    }

    void TearDown() override
    {
        overlayRenderer.reset();
        target.reset();
    }

    // One engine frame started at `start`, then one overlay frame; the delta time ImGui saw.
    float frameAt(AspectEngine::TimePoint start)
    {
        now = start;
        OxFoundation::UpdateEvent update;
        engine.event(&engine, &update);
        overlayRenderer->render(nullptr, 0);
        return deltaTime;
    }

    AspectEngine::TimePoint now{};
    AspectEngine engine{[this] { return now; }};
    Renderer* renderer = nullptr;
    std::unique_ptr<OffscreenRenderTarget> target;
    float deltaTime = -1.0f;
    Overlay overlay{[this](ImGuiContext*) { deltaTime = ::ImGui::GetIO().DeltaTime; }};
    std::unique_ptr<OverlayRenderer> overlayRenderer;
};

TEST_F(GpuOverlayTiming, DeltaTimeIsTheFrameStartsDistanceNeverZero)
{
    using std::chrono::milliseconds;
    const AspectEngine::TimePoint start{std::chrono::seconds(5)};
    EXPECT_FLOAT_EQ(frameAt(start), 1.0f / 60.0f) << "no previous frame";
    EXPECT_FLOAT_EQ(frameAt(start + milliseconds(20)), 0.02f);
    // Two frames in one clock tick: ImGui 1.86 asserts on a delta time of 0.
    const float sameTick = frameAt(start + milliseconds(20));
    EXPECT_GT(sameTick, 0.0f);
    EXPECT_LT(sameTick, 0.001f);
}

} // namespace
