/*
 * Checks the parts of the stereo forward algorithm that work without a renderer: its defaults,
 * which assignments raise the dirty flag, how a phase's layer filter picks entities, and how the
 * model matrix stride is rounded. The parameterised cases ask a phase directly through accepts.
 * The membership fixture goes one step further and runs updatePhaseMembership, which turns the
 * phases' answers into a bit mask and a pipeline list on a renderable.
 */
#include "StereoForwardTestSupport.h"

#include <Lumora/gui/Entity.h>
#include <Lumora/gui/MeshRenderer.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace Lumora;
using Phase = StereoForwardAlgorithm::RenderPhase;
using Filter = Phase::LayerFilter;

namespace {

TEST(StereoForwardConfiguration, DefaultsTakeEveryEntityIntoOneOpaquePhaseTestedWithLess)
{
    TestStereoAlgorithm algorithm;
    EXPECT_EQ(algorithm.objectName, "Forward Renderer");
    EXPECT_TRUE(algorithm.dirty);
    EXPECT_EQ(algorithm.clearColor.get(), glm::vec4(0.2f, 0.2f, 0.2f, 1.0f));
    EXPECT_EQ(algorithm.camera.get(), nullptr);
    EXPECT_EQ(algorithm.compositingMode.get(), StereoForwardAlgorithm::CompositingMode::SideBySide);
    ASSERT_EQ(algorithm.globalBindGroups.size(), 2u);
    EXPECT_EQ(algorithm.globalBindGroups[0]->options.set, 1u); // stereo camera first
    EXPECT_EQ(algorithm.globalBindGroups[1]->options.set, 2u); // then the lights

    ASSERT_EQ(algorithm.renderPhases.get().size(), 1u);
    const Phase& phase = algorithm.renderPhases.get()[0];
    EXPECT_EQ(phase.layers, 0u);
    EXPECT_EQ(phase.type, Phase::Type::Opaque);
    EXPECT_EQ(phase.layerFilter, Filter::AllLayers);
    EXPECT_FALSE(phase.frustumCulling);
    const DepthStencilState& depth = phase.renderStates.depthStencilState();
    EXPECT_TRUE(phase.renderStates.depthStencilStateOverridden());
    EXPECT_TRUE(depth.depthTestEnabled.get());
    EXPECT_TRUE(depth.depthWritesEnabled.get());
    EXPECT_EQ(depth.depthCompareOperation.get(), OxGpu::CompareOperation::Less);
    EXPECT_EQ(depth.format.get(), OxGpu::Format::UNDEFINED);
    EXPECT_FALSE(phase.renderStates.primitiveRasterizerStateOverridden());

    // The masks are no layer, the lowest bit, the highest bit and all 32 bits. With layers 0 the
    // AllLayers filter has no bit to ask for, so even mask 0 is accepted.
    for (uint32_t mask : {0u, 1u, 0x80000000u, 0xFFFFFFFFu})
        EXPECT_TRUE(phase.accepts(mask)) << mask;
}

TEST(StereoForwardConfiguration, WhichChangesSetTheDirtyFlag)
{
    TestStereoAlgorithm algorithm;
    // Clears the flag first, so the result belongs to this change alone. The assigned values stay
    // on the algorithm, and later checks start from them.
    const auto dirtiedBy = [&algorithm](const std::function<void()>& change) {
        algorithm.dirty = false;
        change();
        return algorithm.dirty;
    };
    EXPECT_FALSE(
        dirtiedBy([&] { algorithm.compositingMode = StereoForwardAlgorithm::CompositingMode::Mono; }));
    EXPECT_FALSE(dirtiedBy([&] { algorithm.clearColor = glm::vec4(1.0f); }));
    EXPECT_FALSE(dirtiedBy([&] { algorithm.camera = nullptr; }));
    EXPECT_TRUE(dirtiedBy([&] { algorithm.overlays = std::vector<AbstractOverlay*>{nullptr}; }));
    EXPECT_TRUE(dirtiedBy([&] { algorithm.stereoRenderTargetIndex = 1u; }));
    EXPECT_TRUE(dirtiedBy([&] { algorithm.compositingRenderTargetIndex = 2u; }));
    EXPECT_TRUE(dirtiedBy([&] { algorithm.renderPhases = {Phase{}, Phase{}}; }));
    // Switching culling alone is a change of the list, not an equal assignment that is dropped.
    EXPECT_TRUE(dirtiedBy([&] {
        // Edits a copy and assigns it back, so that the change passes through the property. The
        // list still holds the two phases assigned above.
        std::vector<Phase> phases = algorithm.renderPhases.get();
        phases[0].frustumCulling = true;
        algorithm.renderPhases = phases;
    }));
    EXPECT_TRUE(algorithm.renderPhases.get()[0].frustumCulling);
}

// Before the algorithm is installed there is no renderer to refresh: a change only takes.
TEST(StereoForwardConfiguration, ClearColourBeforeInitialisationRequestsNothing)
{
    TestStereoAlgorithm algorithm;
    algorithm.clearColor = glm::vec4(0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_EQ(algorithm.clearColor.get(), glm::vec4(0.0f, 1.0f, 0.0f, 1.0f));
}

// One row of the truth table: layers and filter set up the phase, entityMask is what it is asked
// about, member is the expected answer.
struct LayerFilterCase
{
    uint32_t layers;
    Filter filter;
    uint32_t entityMask;
    bool member;
};

class StereoForwardLayerFilter : public ::testing::TestWithParam<LayerFilterCase>
{
};

TEST_P(StereoForwardLayerFilter, DecidesMembership)
{
    const LayerFilterCase& c = GetParam();
    Phase phase;
    phase.layers = c.layers;
    phase.layerFilter = c.filter;
    EXPECT_EQ(phase.accepts(c.entityMask), c.member);
}

// For layers 0b011, AllLayers needs both bits: 0b111 passes, 0b001 lacks bit 1 and fails. AnyLayer
// needs a non-zero overlap: 0b010 passes, 0b100 & 0b011 is 0 and fails. NotAllLayers and NoLayer
// are their opposites. The last row uses a filter value outside those four and expects rejection,
// even though the mask holds both layers.
INSTANTIATE_TEST_SUITE_P(Cases, StereoForwardLayerFilter,
                         ::testing::Values(
                             // Layers 0: every entity passes AllLayers and NoLayer, none the others.
                             LayerFilterCase{0, Filter::NoLayer, 0b101, true},
                             LayerFilterCase{0, Filter::AllLayers, 0b101, true},
                             LayerFilterCase{0, Filter::NotAllLayers, 0b101, false},
                             LayerFilterCase{0, Filter::AnyLayer, 0b101, false},
                             LayerFilterCase{0b011, Filter::AllLayers, 0b111, true},
                             LayerFilterCase{0b011, Filter::AllLayers, 0b001, false},
                             LayerFilterCase{0b011, Filter::AnyLayer, 0b010, true},
                             LayerFilterCase{0b011, Filter::AnyLayer, 0b100, false},
                             LayerFilterCase{0b011, Filter::NoLayer, 0b100, true},
                             LayerFilterCase{0b011, Filter::NoLayer, 0b001, false},
                             LayerFilterCase{0b011, Filter::NotAllLayers, 0b001, true},
                             LayerFilterCase{0b011, Filter::NotAllLayers, 0b011, false},
                             LayerFilterCase{0b011, Filter(7), 0b011, false}));

// Supplies an entity with a mesh renderer; a test sets the phases, points the renderable at a mesh
// renderer and then calls updatePhaseMembership.
class StereoForwardMembership : public ::testing::Test
{
protected:
    StereoForwardMembership() { meshRenderer = entity.createComponent<MeshRenderer>(); }

    static Phase phaseOf(uint32_t layers, Filter filter)
    {
        Phase phase;
        phase.layers = layers;
        phase.layerFilter = filter;
        return phase;
    }

    TestStereoAlgorithm algorithm;
    Entity entity;
    MeshRenderer* meshRenderer = nullptr;
    StereoForwardAlgorithm::RenderData::Renderable renderable;
};

TEST_F(StereoForwardMembership, SetsOneBitPerAcceptingPhaseAndClearsThePipelines)
{
    // The entity is on bit 1 alone. Phase 0 wants bit 0 and refuses, phase 1 wants bit 1 and
    // accepts, phase 2 wants bit 0 absent and accepts, so bits 1 and 2 give 0b110.
    entity.layerMask = 0b10u;
    algorithm.renderPhases = {phaseOf(0b01, Filter::AnyLayer), phaseOf(0b10, Filter::AnyLayer),
                              phaseOf(0b01, Filter::NoLayer)};
    renderable.meshRenderer = meshRenderer;
    // Starts with the flag down and a single pipeline slot, so the raised flag and the three slots
    // checked below must come from the call.
    renderable.dirty = false;
    renderable.pipelines = {nullptr};

    algorithm.updatePhaseMembership(renderable);

    EXPECT_EQ(renderable.phaseMask, 0b110u);
    EXPECT_EQ(renderable.pipelines, std::vector<Render::GraphicsPipeline*>(3, nullptr));
    EXPECT_TRUE(renderable.dirty);
}

TEST_F(StereoForwardMembership, AMeshRendererWithoutEntityBelongsNowhere)
{
    // The default phase accepts even mask 0, so the zero phase mask is due to the missing entity
    // and not to the filter.
    MeshRenderer loose;
    renderable.meshRenderer = &loose;
    algorithm.updatePhaseMembership(renderable);
    EXPECT_EQ(renderable.phaseMask, 0u);
    EXPECT_EQ(renderable.pipelines.size(), 1u);
}

TEST_F(StereoForwardMembership, ThirtyTwoPhasesFitAndAThirtyThirdIsAnError)
{
    renderable.meshRenderer = meshRenderer;
    // Default phases accept every mask, so bits 0 to 31 are all set. A 33rd phase would need bit
    // 32, which lies beyond the mask.
    algorithm.renderPhases = std::vector<Phase>(32);
    algorithm.updatePhaseMembership(renderable);
    EXPECT_EQ(renderable.phaseMask, 0xFFFFFFFFu);

    algorithm.renderPhases = std::vector<Phase>(33);
    try {
        algorithm.updatePhaseMembership(renderable);
        FAIL() << "33 phases were accepted";
    } catch (const std::out_of_range& error) {
        EXPECT_EQ(std::string(error.what()), "invalid bitset position");
    }
}

TEST(StereoForwardPages, StrideIsTheEntityBlockRoundedUpToTheOffsetAlignment)
{
    struct Case
    {
        uint64_t alignment;
        uint64_t stride;
    };
    // The block takes 64 bytes: alignment 16 already divides that, while 256 raises the stride to
    // 256. Alignment 0 must act like 1, where plain rounding by division would divide by zero.
    for (const Case& c : {Case{0, 64}, Case{1, 64}, Case{16, 64}, Case{64, 64}, Case{256, 256}})
        EXPECT_EQ(StereoForwardAlgorithm::modelMatrixStride(c.alignment), c.stride) << c.alignment;
}

} // namespace
