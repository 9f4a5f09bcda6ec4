/*
 * Checks what is read out of compiled SPIR-V modules: descriptor sets, push constant ranges and
 * vertex inputs. The fixture loads a module, reflects it into a shared format that grows with each
 * call, and captures the log, where failures show up. Merging is a separate step that runs on the
 * collected sets and joins those with the same number. Malformed modules are made by damaging a
 * valid one word by word, and must leave the output untouched. The last tests use hand-built sets
 * to check name classification, merging and equality without any shader.
 */
#include <Lumora/gui/ResourceFormat.h>
#include <Lumora/gui/ShaderIntrospection.h>

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

using namespace Lumora;
using Render::StandardResourceType;

namespace {

// Returns an empty vector if the file can't be opened, and drops trailing bytes that don't fill a
// word. The words are copied rather than cast, since a char buffer has no guaranteed alignment for
// uint32_t.
std::vector<uint32_t> loadSpirv(const std::string& name)
{
    std::ifstream file(std::string(LUMORA_TEST_SHADER_DIR) + "/" + name, std::ios::binary);
    std::vector<char> bytes{ std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
    std::vector<uint32_t> words(bytes.size() / 4);
    if (!words.empty())
        std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

// Reflects modules into one format and records the log as text. The sink writes into the log
// stream by reference; as the stream is declared before the logger, it is destroyed after it.
class Reflection : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto sink = std::make_shared<spdlog::sinks::ostream_sink_st>(log);
        // Level and message alone, with no time stamp, so that tests can compare the whole text.
        // The trace level below keeps messages of lower severity from being dropped.
        sink->set_pattern("%l: %v");
        logger = std::make_shared<spdlog::logger>("reflection test", sink);
        logger->set_level(spdlog::level::trace);
    }

    // Adds the module's resources to what earlier calls left in format, so several stages can be
    // collected before a merge. A failed ASSERT leaves just this helper; the calling test goes on.
    void reflect(const std::string& name, std::vector<InputVariable>* inputs = nullptr)
    {
        const std::vector<uint32_t> code = loadSpirv(name);
        ASSERT_FALSE(code.empty()) << name << " was not built";
        Render::introspectShaderModule(code, format, logger, {}, inputs);
    }

    // Looks a set up by number, since its position in the vector needn't match. The pointer goes
    // stale once format.resourceSets is changed by another reflect or merge; null means no such
    // set.
    const ResourceSet* findSet(uint32_t number) const
    {
        for (const ResourceSet& set : format.resourceSets)
            if (set.set == number)
                return &set;
        return nullptr;
    }

    std::ostringstream log;
    std::shared_ptr<spdlog::logger> logger;
    ResourceFormat format;
};

TEST_F(Reflection, EntityBlockInTwoStagesBecomesOneDynamicBindingForBoth)
{
    reflect("entity.vert.spv");
    reflect("entity.frag.spv");
    // Merges in place. Both stages declare sets 0 and 1, so those appear twice until this call.
    const ResourceSetMergeResult result = mergeResourceSets(format.resourceSets);
    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(result.errors.empty());

    ASSERT_EQ(format.resourceSets.size(), 3u);
    EXPECT_EQ(format.resourceSets[0].set, 0u);
    EXPECT_EQ(format.resourceSets[1].set, 1u);
    EXPECT_EQ(format.resourceSets[2].set, 2u);

    const ResourceSet& entitySet = format.resourceSets[1];
    ASSERT_EQ(entitySet.bindings.size(), 1u);
    const ResourceBinding& entity = entitySet.bindings[0];
    EXPECT_EQ(entity.binding, 0u);
    EXPECT_EQ(entity.type, 8u);
    // The union of both stages: 1 for vertex and 16 for fragment, as the single-stage bindings of
    // set 0 below show.
    EXPECT_EQ(entity.stages, 17u);
    EXPECT_EQ(entity.count, 1u);
    EXPECT_EQ(entity.block.name, "entity");
    EXPECT_EQ(entity.block.typeName, "Entity");
    EXPECT_EQ(entity.block.size, 64u);
    ASSERT_EQ(entity.block.members.size(), 1u);
    EXPECT_EQ(entity.block.members[0].name, "model");
    EXPECT_EQ(entity.block.members[0].size, 64u);

    // Set 0: the camera of the vertex stage and the sampler array of the fragment stage.
    const ResourceSet& set0 = format.resourceSets[0];
    ASSERT_EQ(set0.bindings.size(), 2u);
    EXPECT_EQ(set0.bindings[0].binding, 0u);
    EXPECT_EQ(set0.bindings[0].type, 6u);
    EXPECT_EQ(set0.bindings[0].stages, 1u);
    EXPECT_EQ(set0.bindings[0].block.typeName, "MyCamera");
    // The second member starts at 64, which leaves 64 of the 128 bytes for it.
    EXPECT_EQ(set0.bindings[0].block.size, 128u);
    ASSERT_EQ(set0.bindings[0].block.members.size(), 2u);
    EXPECT_EQ(set0.bindings[0].block.members[1].name, "projection");
    EXPECT_EQ(set0.bindings[0].block.members[1].offset, 64u);
    EXPECT_EQ(set0.bindings[1].binding, 1u);
    EXPECT_EQ(set0.bindings[1].type, 1u);
    EXPECT_EQ(set0.bindings[1].stages, 16u);
    // A 2x3 array of samplers is six descriptors.
    EXPECT_EQ(set0.bindings[1].count, 6u);
    EXPECT_TRUE(set0.bindings[1].block.typeName.empty());
    EXPECT_EQ(set0.bindings[1].block.size, 0u);
}

TEST_F(Reflection, NestedMembersCarryTheirLayout)
{
    reflect("entity.frag.spv");
    const ResourceSet* set2 = findSet(2);
    ASSERT_NE(set2, nullptr);
    ASSERT_EQ(set2->bindings.size(), 2u);
    // A block is itself a member, the root of a tree: Lights holds an array of Light, which holds
    // its own members.
    const ResourceMember& lights = set2->bindings[0].block;
    EXPECT_EQ(lights.typeName, "Lights");
    ASSERT_EQ(lights.members.size(), 2u);
    EXPECT_EQ(lights.members[0].name, "lights");
    EXPECT_EQ(lights.members[0].typeName, "Light");
    // Eight elements of 32 bytes make 256, which is also where the next member, count, begins.
    EXPECT_EQ(lights.members[0].size, 8u * 32u);
    ASSERT_EQ(lights.members[0].members.size(), 2u);
    EXPECT_EQ(lights.members[0].members[1].name, "position");
    // Relative to the start of a Light element, not to the enclosing block.
    EXPECT_EQ(lights.members[0].members[1].offset, 16u);
    EXPECT_EQ(lights.members[1].name, "count");
    EXPECT_EQ(lights.members[1].offset, 256u);
    EXPECT_EQ(set2->bindings[1].block.typeName, "LightsData");
}

TEST_F(Reflection, IncompatibleSetsAreReportedAndBothKept)
{
    reflect("entity.vert.spv");
    reflect("entity.frag.spv");
    reflect("conflict.frag.spv");
    const ResourceSetMergeResult result = mergeResourceSets(format.resourceSets);
    EXPECT_FALSE(result.ok);
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_EQ(result.errors[0], "Found multiple incompatible descriptor sets with set number = 0");

    // The three merged sets plus the one that couldn't be joined. A conflict doesn't stop the sets
    // from being sorted, so both sets numbered 0 stand side by side, the earlier one first.
    ASSERT_EQ(format.resourceSets.size(), 4u);
    EXPECT_EQ(format.resourceSets[0].set, 0u);
    EXPECT_EQ(format.resourceSets[1].set, 0u);
    // The later set keeps its own bindings, sorted.
    ASSERT_EQ(format.resourceSets[1].bindings.size(), 2u);
    EXPECT_EQ(format.resourceSets[1].bindings[0].type, 2u);
    EXPECT_EQ(format.resourceSets[1].bindings[1].type, 0u);
}

TEST_F(Reflection, PushConstantRangesPerStage)
{
    reflect("entity.vert.spv");
    reflect("entity.frag.spv");
    // No merge is involved: each stage adds its own range, in the order of the reflect calls.
    // Together they cover bytes 0 to 32 without overlap.
    ASSERT_EQ(format.pushConstantRanges.size(), 2u);
    EXPECT_EQ(format.pushConstantRanges[0].offset, 0u);
    EXPECT_EQ(format.pushConstantRanges[0].size, 16u);
    EXPECT_EQ(format.pushConstantRanges[0].shaderStages, 1u);
    // The fragment block starts at 16: its range covers only what it declares.
    EXPECT_EQ(format.pushConstantRanges[1].offset, 16u);
    EXPECT_EQ(format.pushConstantRanges[1].size, 16u);
    EXPECT_EQ(format.pushConstantRanges[1].shaderStages, 16u);
}

TEST_F(Reflection, DescriptorKindsOfAComputeStage)
{
    reflect("kinds.comp.spv");
    ASSERT_EQ(format.resourceSets.size(), 2u);
    const ResourceSet& set0 = format.resourceSets[0];
    ASSERT_EQ(set0.bindings.size(), 4u);
    // Indexed by binding number, which works because the bindings come out sorted from 0 to 3.
    const uint32_t expectedTypes[] = { 7u, 3u, 4u, 5u };
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(set0.bindings[i].binding, i);
        EXPECT_EQ(set0.bindings[i].type, expectedTypes[i]) << "binding " << i;
        EXPECT_EQ(set0.bindings[i].stages, 32u);
    }
    EXPECT_EQ(set0.bindings[0].block.typeName, "Particles");
    // Set numbers may have gaps: the second entry is set 3.
    EXPECT_EQ(format.resourceSets[1].set, 3u);
    // A material block is a plain uniform buffer; only entity blocks are dynamic.
    EXPECT_EQ(format.resourceSets[1].bindings[0].type, 6u);
}

TEST_F(Reflection, VertexInputsSortedByLocationWithoutBuiltIns)
{
    std::vector<InputVariable> inputs;
    reflect("entity.vert.spv", &inputs);
    const std::vector<InputVariable> expected = {
        { 0, 106, "vertexPosition", "" },
        { 1, 106, "vertexNormal", "" },
        { 2, 103, "vertexTexCoord", "" },
        { 3, 107, "boneIds", "" },
    };
    // Compares location, format, name and semantic at once; this module's inputs have no semantic,
    // so the last field stays empty.
    EXPECT_EQ(inputs, expected);
}

TEST_F(Reflection, InputsCarryHlslSemantics)
{
    std::vector<InputVariable> inputs;
    reflect("semantics.vert.hlsl.spv", &inputs);
    // Names are left unchecked here. The semantic keeps its index where it has one, as in
    // TEXCOORD0.
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].location, 0u);
    EXPECT_EQ(inputs[0].format, 106u);
    EXPECT_EQ(inputs[0].semantic, "POSITION");
    EXPECT_EQ(inputs[1].location, 1u);
    EXPECT_EQ(inputs[1].format, 103u);
    EXPECT_EQ(inputs[1].semantic, "TEXCOORD0");
}

TEST_F(Reflection, ScalarBlockLayoutIsAccepted)
{
    reflect("scalar.frag.spv");
    // A rejected module shows up as a warning in the log, so an empty log is the sign that this
    // layout was accepted.
    EXPECT_TRUE(log.str().empty()) << log.str();
    ASSERT_EQ(format.resourceSets.size(), 1u);
    const ResourceMember& block = format.resourceSets[0].bindings[0].block;
    EXPECT_EQ(block.typeName, "TightMaterial");
    ASSERT_EQ(block.members.size(), 2u);
    EXPECT_EQ(block.members[1].offset, 8u);
}

TEST_F(Reflection, CallbackSeesEveryBindingWithItsSetBeforeItIsStored)
{
    std::vector<std::pair<uint32_t, uint32_t>> seen;
    Render::introspectShaderModule(
            loadSpirv("entity.frag.spv"), format, logger,
            [&seen](ResourceBinding& binding, uint32_t set) {
                seen.emplace_back(set, binding.binding);
                // The binding arrives by reference before it is stored, so this change must turn
                // up in every stored binding checked below.
                binding.flags = 4;
            },
            nullptr);
    // Pairs of set and binding number, in visiting order.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = { { 0, 1 }, { 1, 0 }, { 2, 0 }, { 2, 1 } };
    EXPECT_EQ(seen, expected);
    for (const ResourceSet& set : format.resourceSets)
        for (const ResourceBinding& binding : set.bindings)
            EXPECT_EQ(binding.flags, 4u);
}

// One damaged module and the result code the log must name. The maker is a plain function pointer,
// so shader files are read when the test runs and not while the table is initialised.
struct MalformedCase {
    const char* name;
    std::vector<uint32_t> (*make)();
    int expectedCode;
};

// The starting point for the damaged modules. Callers index into the result directly, so the
// shader has to be built.
std::vector<uint32_t> validVertex()
{
    return loadSpirv("entity.vert.spv");
}

// Rewrites the set number of every resource in the module, which puts them all into the one given
// set.
std::vector<uint32_t> withDescriptorSet(uint32_t set)
{
    std::vector<uint32_t> code = validVertex();
    // OpDecorate (opcode 71, four words) <id> DescriptorSet (34) <number>
    for (size_t i = 5; i + 3 < code.size();) {
        const uint32_t count = code[i] >> 16;
        // A length of zero would keep the loop on the same word forever.
        if (count == 0)
            break;
        if ((code[i] & 0xFFFF) == 71 && count == 4 && code[i + 2] == 34)
            code[i + 3] = set;
        i += count;
    }
    return code;
}

// Every OpMemberDecorate ... Offset (opcode 72, decoration 35) becomes a RelaxedPrecision
// decoration followed by an OpNop: the blocks lose their layout, the stream stays well formed.
std::vector<uint32_t> withoutMemberOffsets()
{
    std::vector<uint32_t> code = validVertex();
    for (size_t i = 5; i + 4 < code.size();) {
        const uint32_t count = code[i] >> 16;
        if (count == 0)
            break;
        if ((code[i] & 0xFFFF) == 72 && count == 5 && code[i + 3] == 35) {
            // The five words are split into four plus one: the shortened decoration, then a
            // one-word no-op in the place of the old offset. Changing the opcode length without
            // filling the fifth word would leave a stray operand to be read as an instruction.
            code[i] = (4u << 16) | 72u;
            code[i + 3] = 0;
            code[i + 4] = (1u << 16) | 0u;
        }
        // Uses the length read before the rewrite, so it steps over both new instructions at once.
        i += count;
    }
    return code;
}

// Inputs shorter than the five-word header expect 9, a wrong first word expects 10, and damage
// behind a good header expects 2. A set number that is too large has its own code, 13. Keep the
// names unique and free of spaces, as they become test names.
const MalformedCase malformedCases[] = {
    { "Empty", [] { return std::vector<uint32_t>{}; }, 9 },
    { "ShorterThanHeader", [] { return std::vector<uint32_t>{ 0x07230203, 0x00010000, 0, 16 }; }, 9 },
    { "WrongMagic",
      [] {
          auto code = validVertex();
          code[0] = 0xDEADBEEF;
          return code;
      },
      10 },
    { "ByteSwappedMagic",
      [] {
          auto code = validVertex();
          // The right magic bytes in reverse order: a module of the other byte order is rejected,
          // not converted.
          code[0] = 0x03022307;
          return code;
      },
      10 },
    { "HeaderOnly", [] { return std::vector<uint32_t>{ 0x07230203, 0x00010000, 0, 16, 0 }; }, 2 },
    { "Truncated",
      [] {
          auto code = validVertex();
          code.resize(code.size() / 2);
          return code;
      },
      2 },
    { "GarbageAfterHeader",
      [] {
          std::vector<uint32_t> code{ 0x07230203, 0x00010000, 0, 64, 0 };
          uint32_t x = 12345;
          // The start value is fixed and unsigned arithmetic wraps, so each run produces the same
          // 200 words.
          for (int i = 0; i < 200; ++i) {
              x = x * 1664525u + 1013904223u;
              code.push_back(x);
          }
          return code;
      },
      2 },
    { "InstructionWordCountZero",
      [] {
          auto code = validVertex();
          // Keeps the opcode and clears the length, so a reader that advances by the length would
          // never move on.
          code[5] &= 0xFFFF;
          return code;
      },
      2 },
    { "IdBoundTooSmall",
      [] {
          auto code = validVertex();
          // Word 3 of the header is the bound that all ids must stay below; a bound of 2 permits
          // just id 1.
          code[3] = 2;
          return code;
      },
      2 },
    { "HugeDescriptorSetNumber", [] { return withDescriptorSet(4000000000u); }, 13 },
    { "BlockMembersWithoutOffsets", withoutMemberOffsets, 2 },
};

// Takes the parameter through WithParamInterface because Reflection already derives from Test;
// TestWithParam would bring in a second Test base.
class MalformedSpirv : public Reflection, public ::testing::WithParamInterface<MalformedCase>
{
};

TEST_P(MalformedSpirv, ReportsTheErrorAndAppendsNothing)
{
    const std::vector<uint32_t> code = GetParam().make();
    // Existing content makes both kinds of damage visible: clearing would lower the counts checked
    // below, appending would raise them.
    format.resourceSets.push_back(ResourceSet{ 7, {} });
    std::vector<InputVariable> inputs(1);
    Render::introspectShaderModule(code, format, logger, {}, &inputs);

    // Matches the whole log, so a second message would fail the test as well.
    EXPECT_EQ(log.str(), fmt::format("warning: Shader Module Introspection Failed: SpvReflectResult({})\n",
                                     GetParam().expectedCode));
    EXPECT_EQ(format.resourceSets.size(), 1u);
    EXPECT_TRUE(format.pushConstantRanges.empty());
    EXPECT_EQ(inputs.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Reflection, MalformedSpirv, ::testing::ValuesIn(malformedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The counterpart of the huge set number: 63 is still accepted, so the same rewriting of the
// module isn't what makes the other case fail.
TEST_F(Reflection, AllowedDescriptorSetNumberStillReflects)
{
    Render::introspectShaderModule(withDescriptorSet(63), format, logger, {}, nullptr);
    EXPECT_TRUE(log.str().empty()) << log.str();
    // One set, because every resource was moved to number 63.
    ASSERT_EQ(format.resourceSets.size(), 1u);
    EXPECT_EQ(format.resourceSets[0].set, 63u);
}

struct ClassifyCase {
    const char* typeName;
    StandardResourceType expected;
};

class StandardResourceClassification : public ::testing::TestWithParam<ClassifyCase>
{
};

// The match is case-sensitive and needs the full suffix at the very end: type.Entity counts, while
// entity and LightsData don't. The names ntity and the empty string are shorter than the suffix
// Entity, so they also cover the length check.
TEST_P(StandardResourceClassification, BySuffix)
{
    EXPECT_EQ(Render::standardResourceTypeFromName(GetParam().typeName), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Reflection, StandardResourceClassification,
                         ::testing::Values(ClassifyCase{ "MyCamera", StandardResourceType::Camera },
                                           ClassifyCase{ "Lights", StandardResourceType::Lights },
                                           ClassifyCase{ "LightsData", StandardResourceType::None },
                                           ClassifyCase{ "Entity", StandardResourceType::Entity },
                                           ClassifyCase{ "type.Entity", StandardResourceType::Entity },
                                           ClassifyCase{ "PbrMaterial", StandardResourceType::Material },
                                           ClassifyCase{ "entity", StandardResourceType::None },
                                           ClassifyCase{ "ntity", StandardResourceType::None },
                                           ClassifyCase{ "", StandardResourceType::None }));

// Builds a binding from the fields these merge and equality tests vary; the rest keep their
// defaults.
ResourceBinding binding(uint32_t number, uint32_t type, uint32_t stages, uint32_t count = 1)
{
    ResourceBinding b;
    b.binding = number;
    b.type = type;
    b.stages = stages;
    b.count = count;
    return b;
}

TEST(ResourceSetMerge, SortsSetsAndBindingsAndAppendsNewBindings)
{
    // Set 2 appears twice. Binding 3 is in both with equal type and count, so its stages join to 1
    // + 16 = 17; bindings 1 and 0 occur once each and are kept. Sorting then gives 0, 1, 3.
    std::vector<ResourceSet> sets = {
        { 2, { binding(3, 6, 1), binding(1, 1, 1) } },
        { 0, { binding(0, 6, 1) } },
        { 2, { binding(3, 6, 16), binding(0, 1, 16) } },
    };
    const ResourceSetMergeResult result = mergeResourceSets(sets);
    EXPECT_TRUE(result.ok);
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].set, 0u);
    ASSERT_EQ(sets[1].bindings.size(), 3u);
    EXPECT_EQ(sets[1].bindings[0].binding, 0u);
    EXPECT_EQ(sets[1].bindings[0].stages, 16u);
    EXPECT_EQ(sets[1].bindings[1].binding, 1u);
    EXPECT_EQ(sets[1].bindings[2].binding, 3u);
    EXPECT_EQ(sets[1].bindings[2].stages, 17u);
}

TEST(ResourceSetMerge, DifferentCountIsIncompatible)
{
    // The stages may differ between two bindings of the same number, but the counts, 2 and 3 here,
    // may not.
    std::vector<ResourceSet> sets = { { 4, { binding(0, 1, 1, 2) } }, { 4, { binding(0, 1, 16, 3) } } };
    const ResourceSetMergeResult result = mergeResourceSets(sets);
    EXPECT_FALSE(result.ok);
    ASSERT_EQ(result.errors.size(), 1u);
    EXPECT_EQ(result.errors[0], "Found multiple incompatible descriptor sets with set number = 4");
    // Neither set is dropped or altered into the other on a conflict.
    EXPECT_EQ(sets.size(), 2u);
}

TEST(ResourceFormatEquality, IgnoresFlagsAndBlocksButNotLayout)
{
    ResourceFormat a;
    a.resourceSets = { { 0, { binding(0, 6, 17) } } };
    a.pushConstantRanges = { { 0, 16, 1 } };
    ResourceFormat b = a;
    b.resourceSets[0].bindings[0].flags = 2;
    b.resourceSets[0].bindings[0].block.name = "other";
    b.resourceSets[0].bindings[0].block.typeName = "Other";
    EXPECT_TRUE(a == b);

    // This copy and the two after it each start from a and differ in one place, so a failing line
    // names the field that equality ignores.
    ResourceFormat stages = a;
    stages.resourceSets[0].bindings[0].stages = 1;
    EXPECT_FALSE(a == stages);

    ResourceFormat push = a;
    push.pushConstantRanges[0].size = 32;
    EXPECT_FALSE(a == push);

    ResourceFormat extraSet = a;
    // Even a set without bindings makes the formats differ.
    extraSet.resourceSets.push_back({ 1, {} });
    EXPECT_FALSE(a == extraSet);
}

} // namespace
