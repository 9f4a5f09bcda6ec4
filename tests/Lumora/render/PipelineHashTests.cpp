/*
 * Pins down the hash key computed from a pipeline's inputs, and how a requested sample count is
 * settled. The key tests start from a set of inputs and either change something that matters, so
 * the key has to differ, or something that does not, so it has to stay. For vertex formats the
 * expected key is also rebuilt here from separate record hashes, so another byte layout fails even
 * when keys remain distinct.
 */
#include "TestShaders.h"

#include <Lumora/gui/RenderStateSet.h>
#include <Lumora/gui/SpirVSourceShaderProgram.h>
#include <Lumora/gui/render/algorithm/PipelineCache.h>
#include <Lumora/gui/render/algorithm/PipelineHash.h>
#include <Lumora/gui/render/algorithm/RenderAlgorithm.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Lumora;

namespace {

TEST(PipelineHash, MurmurHash2MatchesItsCheckValue)
{
    EXPECT_EQ(Render::murmurHash2("abc", 3, 3), 0x13d70f74u);
}

// The vertex stage is the same for every program made here, so two of them differ in their
// fragment code alone.
std::unique_ptr<SpirVSourceShaderProgram> program(const std::string& fragment)
{
    auto made = std::make_unique<SpirVSourceShaderProgram>();
    made->vertexSource = testShaderCode("fullscreen.vert.spv");
    made->fragmentSource = testShaderCode(fragment);
    return made;
}

// What a key is computed from; each case changes one thing.
struct KeyInputs
{
    OxGpu::VertexOptions vertexFormat{{{0, 12, OxGpu::VertexRate::Vertex}},
                                      {{0, 0, OxGpu::Format::R32G32B32_SFLOAT, 0}}};
    std::unique_ptr<SpirVSourceShaderProgram> shader = program("solid_red.frag.spv");
    RenderStateSet states;
    uint64_t viewCount = 1;
    // When false, key() passes a null vertex format, not an empty one.
    bool withVertexFormat = true;

    KeyInputs()
    {
        // The attachment list is copied out, extended and assigned back whole, which gives the
        // target format and blending cases an R8G8B8A8_UNORM target to differ from.
        auto attachments = states.colorBlendState().attachments.get();
        attachments.push_back({OxGpu::Format::R8G8B8A8_UNORM});
        states.colorBlendState().attachments = attachments;
    }

    uint64_t key() const
    {
        return Render::PipelineKey::computeHash(withVertexFormat ? &vertexFormat : nullptr, shader.get(),
                                                &states, viewCount);
    }
};

struct KeyCase
{
    std::string name;
    std::function<void(KeyInputs&)> change;
};

TEST(PipelineHash, EveryInputTakesPartInTheKey)
{
    const KeyCase cases[] = {
        {"attribute offset", [](KeyInputs& in) { in.vertexFormat.attributes[0].offset = 4; }},
        {"attribute format",
         [](KeyInputs& in) { in.vertexFormat.attributes[0].format = OxGpu::Format::R32G32_SFLOAT; }},
        {"buffer stride", [](KeyInputs& in) { in.vertexFormat.buffers[0].stride = 16; }},
        {"buffer divisor", [](KeyInputs& in) { in.vertexFormat.buffers[0].divisor = 2; }},
        {"no vertex format", [](KeyInputs& in) { in.withVertexFormat = false; }},
        {"view count", [](KeyInputs& in) { in.viewCount = 2; }},
        // Programs from memory have no stage paths and may share their reflection.
        {"same reflection, other code", [](KeyInputs& in) { in.shader = program("solid_green.frag.spv"); }},
        {"stage path", [](KeyInputs& in) { in.shader->fragmentShader = "solid_red.frag.spv"; }},
        {"cull mode", [](KeyInputs& in) { in.states.primitiveRasterizerState().cullMode = 2; }},
        {"depth bias",
         [](KeyInputs& in) {
             in.states.primitiveRasterizerState().depthBias = OxGpu::DepthBiasOptions{true, 1.0f, 0.0f, 0.0f};
         }},
        {"depth compare",
         [](KeyInputs& in) {
             in.states.depthStencilState().depthCompareOperation = OxGpu::CompareOperation::Less;
         }},
        {"stencil reference",
         [](KeyInputs& in) {
             OxGpu::StencilOperationOptions back;
             back.reference = 1;
             in.states.depthStencilState().stencilBack = back;
         }},
        {"samples", [](KeyInputs& in) { in.states.multisampleState().samples = SamplesCount::Samples4; }},
        {"target format",
         [](KeyInputs& in) {
             in.states.colorBlendState().attachments =
                 std::vector<OxGpu::RenderTargetOptions>{{OxGpu::Format::B8G8R8A8_UNORM}};
         }},
        {"blending",
         [](KeyInputs& in) {
             // Repeats the format the constructor appended, so the format is not what sets this
             // key apart.
             OxGpu::RenderTargetOptions target{OxGpu::Format::R8G8B8A8_UNORM};
             target.blending.blendingEnabled = true;
             in.states.colorBlendState().attachments = std::vector<OxGpu::RenderTargetOptions>{target};
         }},
    };
    const uint64_t base = KeyInputs().key();
    EXPECT_EQ(KeyInputs().key(), base) << "equal inputs, equal keys";
    for (const KeyCase& c : cases) {
        // Built anew for each case, so changes do not add up and a failure points to one input.
        KeyInputs inputs;
        c.change(inputs);
        EXPECT_NE(inputs.key(), base) << c.name;
    }
}

// murmurHash2 of little-endian u32 values, seeded with their byte count.
uint64_t wordsHash(const std::vector<uint32_t>& words)
{
    // An attribute record of five words, for example, is 20 bytes hashed with seed 20; a buffer
    // record of three words is 12 bytes with seed 12.
    const size_t bytes = words.size() * sizeof(uint32_t);
    return Render::murmurHash2(words.data(), bytes, uint32_t(bytes));
}

// The key of a vertex format alone, built from its records' bytes: an attribute's location,
// binding, format and 64-bit offset; a buffer layout's binding, stride and input rate.
uint64_t vertexFormatOnlyKey(const OxGpu::VertexOptions& format, uint64_t viewCount)
{
    // Records are folded into a hash of their own first, attributes before buffers, and that hash
    // goes into the key ahead of the view count. No divisor is hashed, so this matches computeHash
    // only while every divisor is one.
    uint64_t vertex = 0;
    for (const OxGpu::VertexAttribute& a : format.attributes)
        Render::hashCombine(vertex, wordsHash({a.location, a.binding, uint32_t(a.format), uint32_t(a.offset),
                                               uint32_t(a.offset >> 32)}));
    for (const OxGpu::VertexBufferLayout& b : format.buffers)
        Render::hashCombine(vertex, wordsHash({b.binding, b.stride, uint32_t(b.inputRate)}));
    uint64_t key = 0;
    Render::hashCombine(key, vertex);
    Render::hashCombine(key, Render::murmurHash2(&viewCount, 8, 8));
    return key;
}

// Keys stay stable for every vertex format whose layouts step one element per instance; only
// another divisor, as layered pipelines use, adds to them.
TEST(PipelineHash, AVertexFormatsKeyTakesItsDivisorOnlyWhenNotOne)
{
    // One buffer steps per vertex and one per instance, both with the divisor left at its default.
    // With a null program and null states, the computed key has to equal that of the vertex format
    // and view count alone, so absent inputs add nothing.
    const OxGpu::VertexOptions plain{
        {{0, 12, OxGpu::VertexRate::Vertex}, {1, 24, OxGpu::VertexRate::Instance}},
        {{0, 0, OxGpu::Format::R32G32B32_SFLOAT, 0}, {1, 1, OxGpu::Format::R32G32_SFLOAT, 8}}};
    for (const uint64_t viewCount : {1u, 2u})
        EXPECT_EQ(Render::PipelineKey::computeHash(&plain, nullptr, nullptr, viewCount),
                  vertexFormatOnlyKey(plain, viewCount))
            << viewCount << " views";

    const uint64_t plainKey = Render::PipelineKey::computeHash(&plain, nullptr, nullptr, 1);
    // Zero and two lie on either side of one and both have to reach the key, so testing only for
    // divisors above one would not be enough.
    for (const uint32_t divisor : {0u, 2u}) {
        OxGpu::VertexOptions stepped = plain;
        stepped.buffers[1].divisor = divisor;
        EXPECT_NE(Render::PipelineKey::computeHash(&stepped, nullptr, nullptr, 1), plainKey)
            << "divisor " << divisor;
    }
}

TEST(PipelineHash, OverriddenFlagsDoNotChangeTheKey)
{
    // Both sets live at once with their own program objects, so equal keys also show that the key
    // rests on contents and not on addresses.
    KeyInputs plain;
    KeyInputs overridden;
    // Writing a different value and back marks the state overridden with its default values.
    overridden.states.depthStencilState().depthWritesEnabled = true;
    overridden.states.depthStencilState().depthWritesEnabled = false;
    // Without the flag set, the comparison below would prove nothing about it.
    ASSERT_TRUE(overridden.states.depthStencilStateOverridden());
    EXPECT_EQ(overridden.key(), plain.key());
}

TEST(SettledSamples, TheHighestOfferedCountNotAboveTheRequest)
{
    using S = SamplesCount;
    const struct
    {
        S requested;
        // A mask in which each sample count has its own bit: 0x5 offers 1 and 4, so a request for
        // 8 settles on 4 and a request for 2 falls to 1. An empty mask still gives one sample.
        uint32_t offered;
        S settled;
    } cases[] = {
        {S::Samples8, 0x5, S::Samples4}, {S::Samples2, 0x5, S::Samples1}, {S::Samples64, 0xF, S::Samples8},
        {S::Samples4, 0x5, S::Samples4}, {S::Samples1, 0x0, S::Samples1}, {S::Samples16, 0x7F, S::Samples16},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RenderAlgorithm::settledSamples(c.requested, c.offered), c.settled)
            << uint32_t(c.requested) << " of " << c.offered;
}

} // namespace
