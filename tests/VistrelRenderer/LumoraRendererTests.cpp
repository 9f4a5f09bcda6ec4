/*
 * Checks the decisions the renderer makes in static functions, without drawing a frame: which
 * phases a scene mode records and with which states, how a display mode is composed, which targets
 * a swapchain needs, the statistics colours and the box around a model. The phase tests first
 * register the renderer's layers on a LayerManager of their own, because the masks they compare
 * are looked up there by name. Table-driven tests run one body over the rows of an INSTANTIATE
 * list. The bounds tests build an entity tree, from a written OBJ file or by hand, and compare the
 * box computed from it.
 */
#include "LumoraRendererTestSupport.h"
#include "MarkerTestSupport.h"

#include <renderer/lumora/LumoraRenderer.h>
#include <renderer/lumora/MeshLoader.h>

#include <tests/Lumora/PositionRenderer.h>

#include <Lumora/gui/Entity.h>
#include <Lumora/gui/LayerManager.h>
#include <Lumora/gui/TriangleBoundingVolume.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using tvk::lumora::LumoraRenderer;
using tvk::lumora::SceneMode;
using Phase = LumoraRenderer::RenderPhase;
using Compositing = LumoraRenderer::CompositingMode;

namespace {

// A scene mode and the layer names its phases must draw, in recording order. The names are turned
// into masks in the test and also label a failure.
struct PhaseListCase
{
    SceneMode mode;
    std::vector<std::string> layers;
};

class RendererPhaseLists : public ::testing::TestWithParam<PhaseListCase>
{
protected:
    // The layers member is constructed before this body runs, and googletest makes a new fixture
    // for each case, so no case sees layers registered by another.
    RendererPhaseLists() { LumoraRenderer::addLayers(layers); }
    Lumora::LayerManager layers;
};

TEST_P(RendererPhaseLists, EachSceneModeRecordsItsLayersInOrder)
{
    const auto phases = LumoraRenderer::renderPhasesFor(GetParam().mode, layers, false);
    ASSERT_TRUE(phases.has_value());
    // A wrong count has to stop the test here: the loop below uses the phase index to read the
    // expected names.
    ASSERT_EQ(phases->size(), GetParam().layers.size());
    for (size_t i = 0; i < phases->size(); ++i) {
        // The whole mask is compared with that of a single name, so a phase that draws a further
        // layer fails as well as one that draws the wrong layer.
        EXPECT_EQ((*phases)[i].layers, layers.layerMask({GetParam().layers[i]})) << GetParam().layers[i];
        EXPECT_EQ((*phases)[i].layerFilter, Phase::LayerFilter::AllLayers);
        EXPECT_FALSE((*phases)[i].frustumCulling);
    }
}

// None records the last four phases of Model in the same order: the cursor, focus and frustum
// layers stay when there is no model to draw. The two stereo modes record their picture layer
// alone.
INSTANTIATE_TEST_SUITE_P(Modes, RendererPhaseLists,
                         ::testing::Values(PhaseListCase{SceneMode::Model,
                                                         {"Skybox", "Opaque", "Alpha", "CursorBillboard",
                                                          "FocusPlaneAndCursor", "FocusArea", "Frustums"}},
                                           PhaseListCase{SceneMode::StereoImage, {"StereoImage"}},
                                           PhaseListCase{SceneMode::StereoVideo, {"StereoVideo"}},
                                           PhaseListCase{SceneMode::None,
                                                         {"CursorBillboard", "FocusPlaneAndCursor",
                                                          "FocusArea", "Frustums"}}));

// A layer's bit is its place in this list, which differs from the recording order. StereoImage is
// third and gets 1 << 2 = 4; CursorBillboard is ninth and gets 1 << 8 = 256.
TEST(RendererLayers, TheNineLayersTakeBitsZeroToEight)
{
    Lumora::LayerManager layers;
    LumoraRenderer::addLayers(layers);
    const std::vector<std::string> names = {
        "Alpha",    "Opaque", "StereoImage",         "StereoVideo",    "FocusArea",
        "Frustums", "Skybox", "FocusPlaneAndCursor", "CursorBillboard"};
    for (uint32_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(layers.layerMask({names[i]}), 1u << i) << names[i];
}

// An unknown mode yields an empty optional, not an empty list, so a caller can tell it from a mode
// that has phases and must check before using the result.
TEST(RendererPhaseListsOutOfRange, AnUnknownSceneModeGivesNoList)
{
    Lumora::LayerManager layers;
    LumoraRenderer::addLayers(layers);
    EXPECT_FALSE(LumoraRenderer::renderPhasesFor(static_cast<SceneMode>(7), layers, false).has_value());
}

// What each phase must override; everything else stays at the phase defaults.
struct PhaseStateCase
{
    std::string layer;
    Phase::Type type;
    bool depthTest;
    bool depthWrites;
    OxGpu::CompareOperation compare;
    // Blend destination factor, or no colour-blend override at all.
    std::optional<OxGpu::BlendFactor> blendDestination;
    // Set for the two stereo picture layers; the other phases draw triangle lists.
    bool triangleStrip;
    // Set for the layers whose maker takes the wireframe flag: Opaque, Skybox and Alpha.
    bool followsWireframe;
};

// Picks the phase maker by layer name. The wireframe flag reaches just the three makers that
// accept it. A name without a branch of its own ends at the alpha maker, which is how "Alpha" gets
// there, so a new layer needs its branch before the last return.
Phase build(const std::string& layer, const Lumora::LayerManager& layers, bool wireframe)
{
    if (layer == "CursorBillboard")
        return LumoraRenderer::makeCursorBillboardPhase(layers);
    if (layer == "FocusArea")
        return LumoraRenderer::makeFocusAreaPhase(layers);
    if (layer == "FocusPlaneAndCursor")
        return LumoraRenderer::makeFocusPlaneAndCursorPhase(layers);
    if (layer == "Frustums")
        return LumoraRenderer::makeFrustumsPhase(layers);
    if (layer == "Opaque")
        return LumoraRenderer::makeOpaquePhase(layers, wireframe);
    if (layer == "Skybox")
        return LumoraRenderer::makeSkyboxPhase(layers, wireframe);
    if (layer == "StereoImage")
        return LumoraRenderer::makeStereoImagePhase(layers);
    if (layer == "StereoVideo")
        return LumoraRenderer::makeStereoVideoPhase(layers);
    return LumoraRenderer::makeAlphaPhase(layers, wireframe);
}

class RendererPhaseStates : public ::testing::TestWithParam<PhaseStateCase>
{
protected:
    RendererPhaseStates() { LumoraRenderer::addLayers(layers); }
    Lumora::LayerManager layers;
};

// Builds the phase once filled and once as wireframe and holds both against the same row. That way
// the flag is shown to change the polygon mode where the row allows it, and nothing else compared
// here.
TEST_P(RendererPhaseStates, OverridesOnlyItsOwnStates)
{
    const auto& c = GetParam();
    for (const bool wireframe : {false, true}) {
        SCOPED_TRACE(wireframe ? "wireframe" : "filled");
        const Phase phase = build(c.layer, layers, wireframe);
        EXPECT_EQ(phase.layers, layers.layerMask({c.layer}));
        EXPECT_EQ(phase.type, c.type);

        const auto& depth = phase.renderStates.depthStencilState();
        EXPECT_EQ(depth.depthTestEnabled.get(), c.depthTest);
        EXPECT_EQ(depth.depthWritesEnabled.get(), c.depthWrites);
        EXPECT_EQ(depth.depthCompareOperation.get(), c.compare);
        EXPECT_FALSE(depth.stencilTestEnabled.get());

        // The override flag and the attachment list must agree: a phase that doesn't override
        // blending also leaves the list empty.
        EXPECT_EQ(phase.renderStates.colorBlendStateOverridden(), c.blendDestination.has_value());
        const auto& targets = phase.renderStates.colorBlendState().attachments.get();
        if (c.blendDestination) {
            ASSERT_EQ(targets.size(), 1u);
            EXPECT_EQ(targets[0].format, OxGpu::Format::UNDEFINED);
            // 0xF sets the four channel bits, so red, green, blue and alpha are all written.
            EXPECT_EQ(targets[0].writeMask, 0xFu);
            EXPECT_TRUE(targets[0].blending.blendingEnabled);
            // Colour and alpha use one equation: source * source alpha + destination * factor.
            // With source 0.8 at alpha 0.25 over 0.4, OneMinusSrcAlpha gives 0.2 + 0.3 = 0.5.
            // DstAlpha over an opaque destination keeps the 0.4 whole and gives 0.2 + 0.4 = 0.6,
            // so overlapping shapes add up.
            for (const auto& component : {targets[0].blending.color, targets[0].blending.alpha}) {
                EXPECT_EQ(component.operation, OxGpu::BlendOperation::Add);
                EXPECT_EQ(component.srcFactor, OxGpu::BlendFactor::SrcAlpha);
                EXPECT_EQ(component.dstFactor, *c.blendDestination);
            }
        } else {
            EXPECT_TRUE(targets.empty());
        }

        const auto& raster = phase.renderStates.primitiveRasterizerState();
        // Lines are expected when the pass asks for wireframe and the row follows it. Either lines
        // or a strip makes the rasterizer state an override; with neither, the phase must not
        // claim one.
        const bool lines = wireframe && c.followsWireframe;
        EXPECT_EQ(phase.renderStates.primitiveRasterizerStateOverridden(), c.triangleStrip || lines);
        EXPECT_EQ(raster.topology.get(), c.triangleStrip ? OxGpu::PrimitiveTopology::TriangleStrip
                                                         : OxGpu::PrimitiveTopology::TriangleList);
        // No cull flag is set in either pass, so both sides of a triangle are drawn.
        EXPECT_EQ(raster.cullMode.get(), 0u);
        EXPECT_EQ(raster.polygonMode.get(), lines ? OxGpu::PolygonMode::Line : OxGpu::PolygonMode::Fill);
        EXPECT_EQ(raster.lineWidth.get(), 1.0f);
    }
}

using OxGpu::BlendFactor;
using OxGpu::CompareOperation;
// The rows share a pattern: a depth test goes with Less, no depth test with Always, and the
// Transparent phases are the ones that blend. Opaque alone writes depth, so Alpha and
// FocusPlaneAndCursor can be hidden by opaque geometry without hiding what is drawn after them.
// The layer names also become the test names, so they must stay unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P(
    Layers, RendererPhaseStates,
    ::testing::Values(PhaseStateCase{"CursorBillboard", Phase::Type::Transparent, false, false,
                                     CompareOperation::Always, BlendFactor::OneMinusSrcAlpha, false, false},
                      PhaseStateCase{"FocusArea", Phase::Type::Opaque, false, false, CompareOperation::Always,
                                     std::nullopt, false, false},
                      PhaseStateCase{"FocusPlaneAndCursor", Phase::Type::Transparent, true, false,
                                     CompareOperation::Less, BlendFactor::OneMinusSrcAlpha, false, false},
                      PhaseStateCase{"Frustums", Phase::Type::Transparent, false, false,
                                     CompareOperation::Always, BlendFactor::DstAlpha, false, false},
                      PhaseStateCase{"Opaque", Phase::Type::Opaque, true, true, CompareOperation::Less,
                                     std::nullopt, false, true},
                      PhaseStateCase{"Skybox", Phase::Type::Opaque, false, false, CompareOperation::Always,
                                     std::nullopt, false, true},
                      PhaseStateCase{"StereoImage", Phase::Type::Opaque, false, false,
                                     CompareOperation::Always, std::nullopt, true, false},
                      PhaseStateCase{"StereoVideo", Phase::Type::Opaque, false, false,
                                     CompareOperation::Always, std::nullopt, true, false},
                      PhaseStateCase{"Alpha", Phase::Type::Transparent, true, false, CompareOperation::Less,
                                     BlendFactor::OneMinusSrcAlpha, false, true}),
    [](const auto& info) { return info.param.layer; });

struct DisplayModeCase
{
    tvk::DisplayMode mode;
    bool stereoSwapchain;
    // Empty when the mode maps to no compositing mode.
    std::optional<Compositing> expected;
};

class RendererDisplayModes : public ::testing::TestWithParam<DisplayModeCase>
{
};

TEST_P(RendererDisplayModes, MapToCompositingModes)
{
    EXPECT_EQ(LumoraRenderer::compositingModeFor(GetParam().mode, GetParam().stereoSwapchain),
              GetParam().expected);
}

// Stereo is the mode whose result turns on the swapchain: a stereo one needs no compositing, any
// other gets the eyes side by side. Mono gives the same answer for both.
INSTANTIATE_TEST_SUITE_P(
    Table, RendererDisplayModes,
    ::testing::Values(DisplayModeCase{tvk::DisplayMode::Stereo, true, Compositing::None},
                      DisplayModeCase{tvk::DisplayMode::Stereo, false, Compositing::SideBySide},
                      DisplayModeCase{tvk::DisplayMode::Mono, true, Compositing::Mono},
                      DisplayModeCase{tvk::DisplayMode::Mono, false, Compositing::Mono},
                      DisplayModeCase{tvk::DisplayMode::Left, false, Compositing::LeftEye},
                      DisplayModeCase{tvk::DisplayMode::Right, true, Compositing::RightEye},
                      // A value from a settings file that no display mode has is ignored.
                      DisplayModeCase{static_cast<tvk::DisplayMode>(7), false, std::nullopt},
                      DisplayModeCase{static_cast<tvk::DisplayMode>(-1), true, std::nullopt}));

// A one-layer swapchain can't hold both eyes, so they are drawn into a two-layer offscreen target
// first, index 0, and composed into the swapchain, index 1. The two indices have to match the
// order of the target list.
TEST(RendererTargets, OneLayerSwapchainGetsAnOffscreenStereoTargetComposedSideBySide)
{
    FakeWindow window(64, 48);
    const auto setup = LumoraRenderer::targetSetup(1, {}, &window);
    ASSERT_EQ(setup.targets.size(), 2u);
    EXPECT_EQ(setup.targets[0].type, Lumora::RenderTarget::Type::Offscreen);
    EXPECT_EQ(setup.targets[0].layers, 2u);
    EXPECT_EQ(setup.targets[0].usageFlags, 1u);
    EXPECT_EQ(setup.targets[1].type, Lumora::RenderTarget::Type::Swapchain);
    EXPECT_EQ(setup.targets[1].layers, 1u);
    EXPECT_EQ(setup.targets[1].usageFlags, 5u);
    EXPECT_EQ(setup.stereoRenderTargetIndex, 0u);
    EXPECT_EQ(setup.compositingRenderTargetIndex, 1u);
    EXPECT_EQ(setup.compositingMode, Compositing::SideBySide);
    // Each target follows the window through a watcher of its own.
    ASSERT_TRUE(setup.targets[0].extentWatcher && setup.targets[1].extentWatcher);
    EXPECT_NE(setup.targets[0].extentWatcher, setup.targets[1].extentWatcher);
    EXPECT_EQ(setup.targets[1].extentWatcher->width(), 64u);
}

TEST(RendererTargets, MultiLayerSwapchainIsTheOnlyTargetAndShownAsItIs)
{
    FakeWindow window(64, 48);
    // Two layers are an exact fit and six are more than needed. In both cases the scene is drawn
    // straight into the swapchain, so both indices name target 0.
    for (const uint32_t layers : {2u, 6u}) {
        const auto setup = LumoraRenderer::targetSetup(layers, {}, &window);
        ASSERT_EQ(setup.targets.size(), 1u) << layers;
        EXPECT_EQ(setup.targets[0].type, Lumora::RenderTarget::Type::Swapchain);
        EXPECT_EQ(setup.targets[0].layers, 2u) << "at most the two eyes";
        EXPECT_EQ(setup.targets[0].usageFlags, 5u);
        EXPECT_EQ(setup.stereoRenderTargetIndex, 0u);
        EXPECT_EQ(setup.compositingRenderTargetIndex, 0u);
        EXPECT_EQ(setup.compositingMode, Compositing::None);
    }
}

TEST(RendererStatistics, ColoursChangeAtTheirThresholds)
{
    // The red channel is in the lowest byte and alpha in the highest: 0xFF00FFFF has red and green
    // full, which is yellow, and 0xFF0000FF is red, not blue.
    constexpr uint32_t green = 0xFF00FF00, yellow = 0xFF00FFFF, red = 0xFF0000FF;
    // The limits fall on opposite sides. A frame rate of exactly 60 or 30 still earns the better
    // colour, while a vertex count of exactly 250000 or 500000 already gets the worse one.
    EXPECT_EQ(LumoraRenderer::fpsColor(60.0), green);
    EXPECT_EQ(LumoraRenderer::fpsColor(59.9), yellow);
    EXPECT_EQ(LumoraRenderer::fpsColor(30.0), yellow);
    EXPECT_EQ(LumoraRenderer::fpsColor(29.9), red);
    EXPECT_EQ(LumoraRenderer::fpsColor(0.0), red);
    EXPECT_EQ(LumoraRenderer::vertexCountColor(249999), green);
    EXPECT_EQ(LumoraRenderer::vertexCountColor(250000), yellow);
    EXPECT_EQ(LumoraRenderer::vertexCountColor(499999), yellow);
    EXPECT_EQ(LumoraRenderer::vertexCountColor(500000), red);
    // More than 32 bits can hold, and still red: the last band has no upper end.
    EXPECT_EQ(LumoraRenderer::vertexCountColor(5000000000ull), red);
}

TEST(RendererBounds, AnObjCubeSpansMinusOneToOne)
{
    RuntimeFolder runtime;
    const auto file = writeObjCube("renderer-bounds");
    Lumora::LayerManager layers;
    LumoraRenderer::addLayers(layers);
    // The loader is given the addresses of the layers and of both properties. Declared before the
    // model, they are destroyed after it.
    OxBindings::Property<float> evGain{0.0f}, contrast{0.5f};
    uint64_t vertices = 0;
    auto model = tvk::lumora::MeshLoader::load(file, &layers, &evGain, &contrast, vertices);
    ASSERT_TRUE(model);
    const auto box = LumoraRenderer::modelBounds(*model);
    ASSERT_TRUE(box.has_value());
    // Exact comparison works because 1 and -1 pass through the text file and float without
    // rounding.
    EXPECT_EQ(box->min, glm::vec3(-1.0f));
    EXPECT_EQ(box->max, glm::vec3(1.0f));
}

// A small first mesh must not hide the rest of its node from the box.
TEST(RendererBounds, EveryMeshOfANodeCounts)
{
    RuntimeFolder runtime;
    Lumora::LayerManager layers;
    LumoraRenderer::addLayers(layers);
    OxBindings::Property<float> evGain{0.0f}, contrast{0.5f};
    uint64_t vertices = 0;
    auto model = tvk::lumora::MeshLoader::load(writeObjGroupOfTwoMaterials("renderer-bounds-group"), &layers,
                                               &evGain, &contrast, vertices);
    ASSERT_TRUE(model);
    ASSERT_EQ(model->childEntities().size(), 1u);
    // Makes sure the file produced the case under test: one node with two volumes. A search that
    // stopped at the first would return the small triangle's box, from 0 to 0.1, instead of -5 to
    // 5.
    ASSERT_EQ(model->childEntities()[0]->components<Lumora::TriangleBoundingVolume>().size(), 2u);
    const auto box = LumoraRenderer::modelBounds(*model);
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->min, glm::vec3(-5.0f));
    EXPECT_EQ(box->max, glm::vec3(5.0f));
}

TEST(RendererBounds, BoxesThatAreNotFiniteFrameNothing)
{
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    PositionRenderer good({{0, 0, 0}, {1, 0, 0}, {0, 2, 0}});
    // No vertex is finite: the renderer's box comes out inverted, its extent infinite.
    PositionRenderer allNan({{nan, 0, 0}, {0, nan, 0}, {0, 0, nan}});
    // The vertices are finite here; the infinity is put into the extent by hand, so this covers a
    // bad extent that doesn't come from bad vertices.
    PositionRenderer infinite({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    infinite.renderer.geometryExtentMin = glm::vec3(-inf, 0, 0);
    infinite.renderer.geometryExtentMax = glm::vec3(1, 1, 0);

    // Gives each renderer a child node with a volume pointing at it. The renderers belong to the
    // test's locals, which outlive the models made here.
    const auto modelOf = [](std::vector<Lumora::MeshRenderer*> renderers) {
        auto model = std::make_unique<Lumora::Entity>();
        for (auto* renderer : renderers) {
            auto* node = model->createChildEntity<Lumora::Entity>();
            node->createComponent<Lumora::TriangleBoundingVolume>()->meshRenderer = renderer;
        }
        return model;
    };
    EXPECT_FALSE(LumoraRenderer::modelBounds(*modelOf({&allNan.renderer})).has_value());
    EXPECT_FALSE(LumoraRenderer::modelBounds(*modelOf({&infinite.renderer})).has_value());

    // The good renderer stands between the two bad ones, so a bad box must be skipped both before
    // and after a usable one has been found. The result has to be the good box alone, (0, 0, 0) to
    // (1, 2, 0).
    const auto box =
        LumoraRenderer::modelBounds(*modelOf({&allNan.renderer, &good.renderer, &infinite.renderer}));
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->min, glm::vec3(0.0f));
    EXPECT_EQ(box->max, glm::vec3(1, 2, 0));
}

// The child entity exists but carries no volume, so the answer is an empty optional and not a
// zero-sized box at the origin.
TEST(RendererBounds, ATreeWithoutTriangleVolumesHasNoBounds)
{
    Lumora::Entity model;
    model.createChildEntity<Lumora::Entity>();
    EXPECT_FALSE(LumoraRenderer::modelBounds(model).has_value());
}

} // namespace
