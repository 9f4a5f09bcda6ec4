/*
 * Checks which of a render state set's four states count as overridden, and how that survives
 * copy, move, comparison and applyDefaults(). Tests write settings through the nested state
 * objects; each write that changes a value raises the flag of its state and passes a signal up to
 * the set's changed(). flagsOf() reads the four flags back as one value, so a test also notices a
 * flag that was raised by mistake.
 */
#include <Lumora/gui/RenderStateSet.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Lumora::RenderStateSet;
using Lumora::RenderStateSetOptions;

namespace {

// Filled by position, so the order here, in flagsOf() and in the expected braces has to match:
// swapping two bools would still compile.
struct Flags
{
    bool rasterizer, multisample, depthStencil, colorBlend;
    bool operator==(const Flags&) const = default;
};

Flags flagsOf(const RenderStateSet& set)
{
    return {set.primitiveRasterizerStateOverridden(), set.multisampleStateOverridden(),
            set.depthStencilStateOverridden(), set.colorBlendStateOverridden()};
}

} // namespace

TEST(RenderStateSet, FlagsFromConstructionOptions)
{
    EXPECT_EQ(flagsOf(RenderStateSet()), (Flags{false, false, false, false}));

    RenderStateSetOptions lines;
    lines.primitiveRasterizerState.topology = OxGpu::PrimitiveTopology::LineList;
    const RenderStateSet set(lines);
    EXPECT_EQ(flagsOf(set), (Flags{true, false, false, false}));
    EXPECT_EQ(set.primitiveRasterizerState().topology.get(), OxGpu::PrimitiveTopology::LineList);

    RenderStateSetOptions blended;
    // One default attachment is enough to mark the blend state, even though nothing inside it was
    // configured.
    blended.colorBlendState.attachments.push_back({});
    blended.multisampleState.samples = Lumora::SamplesCount::Samples4;
    EXPECT_EQ(flagsOf(RenderStateSet(blended)), (Flags{false, true, false, true}));
}

TEST(RenderStateSet, WritingASettingOverridesAndAnnouncesOnce)
{
    RenderStateSet set;
    int changes = 0;
    set.changed().connect([&](RenderStateSet* s) {
        EXPECT_EQ(s, &set);
        ++changes;
    });
    set.primitiveRasterizerState().lineWidth.set(2.0f);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(set.primitiveRasterizerStateOverridden());
    // The same value again must stay silent, so the count remains 1.
    set.primitiveRasterizerState().lineWidth.set(2.0f);
    EXPECT_EQ(changes, 1);
}

TEST(RenderStateSet, CopyAssigningAStateAnnouncesEachChangedSetting)
{
    RenderStateSet set;
    int setChanges = 0;
    int stateChanges = 0;
    set.changed().connect([&](RenderStateSet*) { ++setChanges; });
    set.depthStencilState().changed.connect([&](Lumora::DepthStencilState*) { ++stateChanges; });
    Lumora::DepthStencilState other;
    // Three settings now differ from those of the set, so the assignment below gives three signals
    // on the state and three on the set, not one for the whole state.
    other.depthWritesEnabled.set(true);
    other.depthCompareOperation.set(OxGpu::CompareOperation::Less);
    other.format.set(OxGpu::Format::D32_SFLOAT);
    set.setDepthStencilState(other);
    EXPECT_EQ(stateChanges, 3);
    EXPECT_EQ(setChanges, 3);
    EXPECT_TRUE(set.depthStencilStateOverridden());
}

TEST(RenderStateSet, MoveTakesSettingsAndFlagsAndResetsTheSource)
{
    RenderStateSet source;
    source.depthStencilState().depthWritesEnabled.set(true);
    RenderStateSet moved(std::move(source));
    EXPECT_TRUE(moved.depthStencilStateOverridden());
    EXPECT_TRUE(moved.depthStencilState().depthWritesEnabled.get());
    // Equality leaves the flags out, so the emptied source needs the separate flag check that
    // follows.
    EXPECT_EQ(source, RenderStateSet());
    EXPECT_EQ(flagsOf(source), (Flags{false, false, false, false}));

    // The moved-to set stays connected to its own states.
    int changes = 0;
    moved.changed().connect([&](RenderStateSet*) { ++changes; });
    moved.primitiveRasterizerState().cullMode.set(2);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(moved.primitiveRasterizerStateOverridden());

    RenderStateSet assigned;
    assigned = std::move(moved);
    // The depth-stencil flag has come through two moves; the rasterizer flag comes from the
    // cullMode write made between them.
    EXPECT_EQ(flagsOf(assigned), (Flags{true, false, true, false}));
    EXPECT_EQ(flagsOf(moved), (Flags{false, false, false, false}));
}

TEST(RenderStateSet, CopyKeepsTheFlags)
{
    RenderStateSet original;
    original.multisampleState().samples.set(Lumora::SamplesCount::Samples4);
    // A second write does not take the flag back, and the copy must carry it over.
    original.multisampleState().samples.set(Lumora::SamplesCount::Samples1);
    const RenderStateSet copy(original);
    EXPECT_EQ(flagsOf(copy), (Flags{false, true, false, false}));
    EXPECT_EQ(copy, original);
}

TEST(RenderStateSet, EqualityIgnoresFlagsAndNaNIsNeverEqual)
{
    RenderStateSet a;
    RenderStateSet b;
    b.primitiveRasterizerState().lineWidth.set(3.0f);
    // Going from 3 back to 1 restores the value that the untouched set holds, so the two compare
    // equal although only b has its flag raised.
    b.primitiveRasterizerState().lineWidth.set(1.0f);
    EXPECT_TRUE(b.primitiveRasterizerStateOverridden());
    EXPECT_EQ(a, b);

    RenderStateSet nanWidth;
    nanWidth.primitiveRasterizerState().lineWidth.set(std::numeric_limits<float>::quiet_NaN());
    // NaN differs from itself, so comparing a set with itself must really compare the values and
    // not stop at equal addresses.
    EXPECT_FALSE(nanWidth == nanWidth);

    RenderStateSet nanBias;
    OxGpu::DepthBiasOptions bias;
    bias.biasSlopeFactor = std::numeric_limits<float>::quiet_NaN();
    nanBias.primitiveRasterizerState().depthBias.set(bias);
    EXPECT_FALSE(nanBias == nanBias);

    RenderStateSet stencil;
    OxGpu::StencilOperationOptions front;
    front.reference = 1;
    stencil.depthStencilState().stencilFront.set(front);
    EXPECT_FALSE(stencil == a);

    RenderStateSet blend;
    OxGpu::RenderTargetOptions target;
    target.blending.color.dstFactor = OxGpu::BlendFactor::One;
    blend.colorBlendState().attachments.set({target});
    RenderStateSet otherBlend;
    // Both lists hold one attachment, so only the blend factor nested inside can tell the sets
    // apart.
    otherBlend.colorBlendState().attachments.set({OxGpu::RenderTargetOptions{}});
    EXPECT_FALSE(blend == otherBlend);
}

TEST(RenderStateSet, ApplyDefaultsFillsOnlyWhatIsNotOverridden)
{
    RenderStateSet phase;
    phase.depthStencilState().depthWritesEnabled.set(true);
    phase.primitiveRasterizerState().polygonMode.set(OxGpu::PolygonMode::Line);

    RenderStateSet draw;
    draw.primitiveRasterizerState().cullMode.set(2);
    // Defaults are taken per state, not per setting: because the draw wrote cullMode, it keeps its
    // whole rasterizer state and the phase's Line mode is not mixed in.
    draw.applyDefaults(phase);
    // The draw's own rasterizer state stays; the depth-stencil state comes from the phase.
    EXPECT_EQ(draw.primitiveRasterizerState().polygonMode.get(), OxGpu::PolygonMode::Fill);
    EXPECT_EQ(draw.primitiveRasterizerState().cullMode.get(), 2u);
    EXPECT_TRUE(draw.depthStencilState().depthWritesEnabled.get());
    // A state filled from the defaults counts as overridden afterwards, while one that neither
    // side wrote stays clear.
    EXPECT_TRUE(draw.depthStencilStateOverridden());
    EXPECT_FALSE(draw.multisampleStateOverridden());

    RenderStateSet keeps;
    // This single write protects the whole depth-stencil state, so the phase's enabled depth
    // writes do not reach it.
    keeps.depthStencilState().depthTestEnabled.set(false);
    keeps.applyDefaults(phase);
    EXPECT_FALSE(keeps.depthStencilState().depthWritesEnabled.get());
    EXPECT_FALSE(keeps.depthStencilState().depthTestEnabled.get());
}
