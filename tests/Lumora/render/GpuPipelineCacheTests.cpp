/*
 * These tests check how the algorithm caches graphics pipelines: which requests share one, which
 * get their own, and when unused ones are dropped. The first fixture keeps vertex format and
 * render states fixed, so a request varies by program, view count and the algorithm's sample
 * count. Pipeline layouts sit in a second cache that counts the pipelines holding each layout, and
 * the tests follow both caches together. The second fixture starts its own engine, so that one
 * device feature can be switched on or off per run.
 */
#include "RenderAspectFixture.h"
#include "TestShaders.h"

#include <Lumora/gui/RenderStateSet.h>
#include <Lumora/gui/SpirVSourceShaderProgram.h>
#include <Lumora/gui/render/RenderUtils.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Lumora;

namespace {

// Pipelines of two programs that differ in code alone, drawn into an RGBA8 target.
class GpuPipelineCache : public RenderAspectFixture
{
protected:
    // Programs must be registered with the renderer before a pipeline is asked for; the pipelines
    // themselves are made on request in the tests.
    void SetUp() override
    {
        RenderAspectFixture::SetUp();
        if (HasFatalFailure())
            return;
        install();
        // Both programs get the same vertex code and differ in the fragment stage, which lets them
        // share a pipeline layout but not a pipeline.
        for (const auto& [program, fragment] :
             {std::pair{&red, "solid_red.frag.spv"}, std::pair{&green, "solid_green.frag.spv"}}) {
            program->vertexSource = testShaderCode("fullscreen.vert.spv");
            program->fragmentSource = testShaderCode(fragment);
            renderer->addShaderProgram(program);
        }
        states.colorBlendState().attachments =
            std::vector<OxGpu::RenderTargetOptions>{{OxGpu::Format::R8G8B8A8_UNORM}};
    }

    // Cached pipelines are released before the base class tears its part down.
    void TearDown() override
    {
        algorithm->cleanupPipelines();
        RenderAspectFixture::TearDown();
    }

    // Each call passes the same vertex format and states objects. The sample count is no argument:
    // the algorithm's own samples member supplies it.
    Render::GraphicsPipeline* pipeline(ShaderProgram* program, uint32_t viewCount = 1)
    {
        return algorithm->graphicsPipeline(noVertices, program, &states, viewCount);
    }

    size_t entries() const { return algorithm->graphicsPipelines().size(); }

    SpirVSourceShaderProgram red;
    SpirVSourceShaderProgram green;
    // Left empty, as the fullscreen vertex stage is given no vertex buffers.
    OxGpu::VertexOptions noVertices;
    RenderStateSet states;
};

// A repeated request must return the same pointer and leave the cache with a single entry.
TEST_F(GpuPipelineCache, EqualRequestsShareOnePipeline)
{
    Render::GraphicsPipeline* first = pipeline(&red);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->pipeline.isValid());
    EXPECT_TRUE(first->pipelineLayout.isValid());
    EXPECT_EQ(pipeline(&red), first);
    EXPECT_EQ(entries(), 1u);
}

// Starting from one base request, each further one changes a single property: view count, program
// code or sample count. That gives four entries, none of them the base again.
TEST_F(GpuPipelineCache, ViewCountsSamplesAndCodeEachGetTheirOwnPipeline)
{
    Render::GraphicsPipeline* base = pipeline(&red);
    Render::GraphicsPipeline* twoViews = pipeline(&red, 2);
    Render::GraphicsPipeline* otherCode = pipeline(&green);
    // Changes the outcome of later requests; the three pipelines made above stay as they are.
    algorithm->samples = SamplesCount::Samples4;
    Render::GraphicsPipeline* fourSamples = pipeline(&red);

    EXPECT_NE(twoViews, base);
    EXPECT_NE(otherCode, base);
    EXPECT_NE(fourSamples, base);
    EXPECT_EQ(entries(), 4u);
    // Equal reflection: one layout for both programs, held by every entry.
    ASSERT_EQ(algorithm->pipelineLayouts().entries().size(), 1u);
    // One count per pipeline: base, two views, green and four samples.
    EXPECT_EQ(algorithm->pipelineLayouts().entries()[0].count, 4u);
    EXPECT_EQ(otherCode->pipelineLayout, base->pipelineLayout);
}

// An entry survives ten cleanups after its last request and goes in the eleventh. Red is requested
// once at the start; green is requested again after the sixth cleanup (i == 5), which restarts its
// count.
TEST_F(GpuPipelineCache, UnusedPipelinesGoInTheEleventhCleanup)
{
    pipeline(&red);
    pipeline(&green);
    for (int i = 0; i < 10; ++i) {
        algorithm->cleanupUnusedPipelines();
        if (i == 5)
            pipeline(&green); // asked for again: ten more cleanups
    }
    // After ten cleanups red is at its limit, while green has been through four since its second
    // request.
    EXPECT_EQ(entries(), 2u);
    algorithm->cleanupUnusedPipelines();
    // The eleventh cleanup drops red; for green it is the fifth.
    EXPECT_EQ(entries(), 1u);
    // The layout stays for the entry that remains.
    ASSERT_EQ(algorithm->pipelineLayouts().entries().size(), 1u);
    // Down from 2, since red's entry gave up its hold on the shared layout.
    EXPECT_EQ(algorithm->pipelineLayouts().entries()[0].count, 1u);

    // Green was last asked for before the seventh cleanup: ten more it survives, the eleventh not.
    for (int i = 0; i < 5; ++i)
        algorithm->cleanupUnusedPipelines();
    // Green now stands at 4 + 1 + 5 = 10 cleanups and is still there.
    EXPECT_EQ(entries(), 1u);
    algorithm->cleanupUnusedPipelines();
    EXPECT_EQ(entries(), 0u);
    // The last pipeline takes the layout with it, as no entry holds it any longer.
    EXPECT_TRUE(algorithm->pipelineLayouts().entries().empty());
}

// A format mismatch is logged as critical, with warnings that give details, but the request still
// yields a valid pipeline.
TEST_F(GpuPipelineCache, AnIncompatibleVertexFormatIsReportedButBuilt)
{
    SpirVSourceShaderProgram withInputs;
    withInputs.vertexSource = testShaderCode("storages.vert.spv");
    withInputs.fragmentSource = testShaderCode("solid_red.frag.spv");
    renderer->addShaderProgram(&withInputs);
    // Drops what registering the program may have logged, so the messages found below come from
    // the pipeline request.
    log.clear();

    // Four components fed to the three-component position: legal, but not what the shader says.
    const OxGpu::VertexOptions wider{{{0, 16, OxGpu::VertexRate::Vertex}},
                                     {{0, 0, OxGpu::Format::R32G32B32A32_SFLOAT, 0}}};
    Render::GraphicsPipeline* built = algorithm->graphicsPipeline(wider, &withInputs, &states, 1);
    ASSERT_NE(built, nullptr);
    EXPECT_TRUE(built->pipeline.isValid());
    EXPECT_NE(log.text().find("critical: Incompatible mesh vertex format and shaderProgram"),
              std::string::npos);
    EXPECT_NE(log.text().find("warning: VertexFormat:"), std::string::npos);
}

// Lines of width 2 on a device made with and without the wide-lines feature: without it they
// are drawn 1 wide, with a warning, since any other width makes the pipeline invalid there (the
// validation layer fails the test).
class GpuLineWidth : public RenderAspectFixture, public ::testing::WithParamInterface<bool>
{
protected:
    GpuLineWidth() : RenderAspectFixture({}, false) {}

    // Calls GpuTest::SetUp directly and passes over RenderAspectFixture::SetUp, because the device
    // has to be created here with features that depend on the parameter. The rest of the engine's
    // start is then done by hand.
    void SetUp() override
    {
        // Set before the engine starts, so that its loggers write to the log the test reads.
        OxUtils::loggerFactory = [this](const std::string&, int) { return log.logger(); };
        GpuTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Just the run that wants wide lines needs the adapter to have them; the other run works
        // on any adapter.
        if (GetParam() && !adapter()->features().wideLines)
            GTEST_SKIP() << "the adapter has no wide lines";
        OxGpu::DeviceOptions options;
        // Takes the adapter's full feature set and then overrides one member, so the two runs
        // differ in wide lines alone.
        options.requestedFeatures = adapter()->features();
        options.requestedFeatures.wideLines = GetParam();
        startEngine(adapter()->createDevice(options));
        install();
        program.vertexSource = testShaderCode("fullscreen.vert.spv");
        program.fragmentSource = testShaderCode("solid_red.frag.spv");
        renderer->addShaderProgram(&program);
    }

    // GoogleTest calls TearDown even when SetUp skipped, and then the algorithm may never have
    // been made.
    void TearDown() override
    {
        if (algorithm)
            algorithm->cleanupPipelines();
        RenderAspectFixture::TearDown();
    }

    SpirVSourceShaderProgram program;
};

TEST_P(GpuLineWidth, WidthTwoIsKeptOnlyWithWideLines)
{
    RenderStateSet states;
    states.colorBlendState().attachments =
        std::vector<OxGpu::RenderTargetOptions>{{OxGpu::Format::R8G8B8A8_UNORM}};
    // Line topology makes the width count in this pipeline.
    states.primitiveRasterizerState().topology = OxGpu::PrimitiveTopology::LineList;
    states.primitiveRasterizerState().lineWidth = 2.0f;
    // Confirms that the renderer's view of the device matches the parameter, since the rest of the
    // test relies on it.
    EXPECT_EQ(Render::enabledFeatures(*renderer->device()).wideLines, GetParam());

    Render::GraphicsPipeline* lines =
        algorithm->graphicsPipeline(OxGpu::VertexOptions{}, &program, &states, 1);
    ASSERT_NE(lines, nullptr);
    EXPECT_TRUE(lines->pipeline.isValid());
    // Checks both directions: the warning must appear without the feature and must be absent with
    // it.
    EXPECT_EQ(log.text().find("no wide lines") != std::string::npos, !GetParam()) << log.text();
}

// Bool() runs the test with false and with true; the lambda turns the value into a readable
// suffix.
INSTANTIATE_TEST_SUITE_P(GpuDevices, GpuLineWidth, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WideLines" : "NoWideLines"; });

} // namespace
