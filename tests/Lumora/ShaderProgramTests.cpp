/*
 * Checks how shader programs take SPIR-V from files or from words, reflect it into vertex
 * attributes and a merged resource layout, and announce changes. Writing a path or source property
 * loads and reflects before the write returns, so tests read the results straight away. The
 * fixture routes the logger into a capture and counts changed signals, which lets tests compare
 * exact log text and the number of announcements. Programs must therefore be created while the
 * fixture is set up. Further tests cover ray tracing group tables, vertex format matching and the
 * dump output.
 */
#include <Lumora/gui/SpirVShaderProgram.h>
#include <Lumora/gui/SpirVSourceShaderProgram.h>

#include "LogCapture.h"

#include <OxUtils/Logger.h>
#include <bindings/Binding.h>
#include <bindings/ReadOnlyProperty.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace Lumora;

namespace {

std::string shaderPath(const std::string& name)
{
    return std::string(LUMORA_TEST_SHADER_DIR) + "/" + name;
}

// Gives the expected words for comparison with what a program loaded. A file that cannot be opened
// yields an empty vector, not an error.
std::vector<uint32_t> loadSpirv(const std::string& name)
{
    std::ifstream file(shaderPath(name), std::ios::binary);
    std::vector<char> bytes{ std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
    // Integer division drops bytes that do not fill a word: 10 bytes give 2 words.
    std::vector<uint32_t> words(bytes.size() / 4);
    // An empty vector may return a null data(), which memcpy must not be given even for zero
    // bytes.
    if (!words.empty())
        std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

// Programs made while a fixture lives log into its capture.
class ShaderProgramFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The factory is global and captures this fixture, so it may only stay installed until
        // TearDown(). It also checks the logger name that each program asks for.
        OxUtils::loggerFactory = [this](const std::string& name, int) {
            EXPECT_EQ(name, "shader program");
            return log.logger();
        };
    }
    // Without this reset, a program made after the test would call into a destroyed fixture.
    void TearDown() override { OxUtils::loggerFactory = nullptr; }

    template<typename T>
    std::unique_ptr<T> make()
    {
        // The counter is connected after construction, so signals sent by the constructor itself
        // would not be counted.
        auto program = std::make_unique<T>();
        program->changed.connect([this](ShaderProgram*) { ++changes; });
        return program;
    }

    // Shared by the programs of one test, so messages pile up in order until clear() is called.
    LogCapture log;
    // A total over the programs that make() returned, not a count per program.
    int changes = 0;
};

TEST_F(ShaderProgramFixture, VertexAndFragmentFilesLoadAndMerge)
{
    auto program = make<SpirVShaderProgram>();
    program->vertexShader.set(shaderPath("entity.vert.spv"));
    program->fragmentShader.set(shaderPath("entity.frag.spv"));
    // Each path write announces once, even though the second one works on both stages.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(program->vertexShaderCode(), loadSpirv("entity.vert.spv"));
    EXPECT_EQ(program->fragmentShaderCode(), loadSpirv("entity.frag.spv"));
    EXPECT_TRUE(program->computeShaderCode().empty());

    ASSERT_EQ(program->attributes().size(), 4u);
    EXPECT_EQ(program->attributes()[0].name, "vertexPosition");

    const ResourceFormat& format = program->resourceFormat();
    // The vertex module alone has two sets, as the missing-file test shows; the fragment module
    // brings the total to three.
    ASSERT_EQ(format.resourceSets.size(), 3u);
    ASSERT_EQ(format.resourceSets[1].bindings.size(), 1u);
    EXPECT_EQ(format.resourceSets[1].bindings[0].type, 8u);
    // 17 is 16 + 1, two stage bits on one binding: a binding used by both modules is merged into
    // one entry instead of being listed twice.
    EXPECT_EQ(format.resourceSets[1].bindings[0].stages, 17u);
    EXPECT_EQ(format.pushConstantRanges.size(), 2u);
    EXPECT_TRUE(log.text().empty()) << log.text();
}

TEST_F(ShaderProgramFixture, SamePathAgainReloadsNothing)
{
    auto program = make<SpirVShaderProgram>();
    program->vertexShader.set(shaderPath("entity.vert.spv"));
    program->vertexShader.set(shaderPath("entity.vert.spv"));
    // The second write does not change the property's value, so there is neither a load nor a
    // signal.
    EXPECT_EQ(changes, 1);
}

TEST_F(ShaderProgramFixture, MissingFileLeavesItsStageEmpty)
{
    auto program = make<SpirVShaderProgram>();
    const std::string missing = ::testing::TempDir() + "no-such-shader.frag.spv";
    program->fragmentShader.set(missing);
    // Writing one path loads the other stages again too, so the missing fragment file is tried a
    // second time here.
    program->vertexShader.set(shaderPath("entity.vert.spv"));
    // A load that fails still announces the change.
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(program->fragmentShaderCode().empty());
    EXPECT_FALSE(program->vertexShaderCode().empty());
    EXPECT_EQ(program->attributes().size(), 4u);
    EXPECT_EQ(program->resourceFormat().resourceSets.size(), 2u);
    // One warning per load: two loads happened.
    const std::string line = "warning: Failed to open shader file " + missing + "\n";
    EXPECT_EQ(log.text(), line + line);
}

TEST_F(ShaderProgramFixture, PartialWordsAreDropped)
{
    const std::string path = ::testing::TempDir() + "ten-bytes.spv";
    {
        // The inner scope closes the stream, so the bytes are on disk before the program reads the
        // file.
        std::ofstream file(path, std::ios::binary);
        // Read as little-endian, 03 02 23 07 is 0x07230203, the SPIR-V magic number. Bytes 1 to 4
        // form the second word, and 5 and 6 are the remainder that gets dropped.
        const char bytes[10] = { 0x03, 0x02, 0x23, 0x07, 1, 2, 3, 4, 5, 6 };
        file.write(bytes, sizeof(bytes));
    }
    auto program = make<SpirVShaderProgram>();
    program->vertexShader.set(path);
    ASSERT_EQ(program->vertexShaderCode().size(), 2u);
    EXPECT_EQ(program->vertexShaderCode()[0], 0x07230203u);
    // Two words are no module: reflection says so and the program stays usable.
    EXPECT_EQ(log.text(), "warning: Shader Module Introspection Failed: SpvReflectResult(9)\n");
    // Failed reflection does not suppress the announcement.
    EXPECT_EQ(changes, 1);
    std::filesystem::remove(path);
}

TEST_F(ShaderProgramFixture, ComputeStageIsReflectedAlone)
{
    auto program = make<SpirVShaderProgram>();
    program->vertexShader.set(shaderPath("entity.vert.spv"));
    program->computeShader.set(shaderPath("kinds.comp.spv"));
    // The vertex words stay loaded, but once a compute module is present only that one is
    // reflected, so the attributes disappear.
    EXPECT_FALSE(program->vertexShaderCode().empty());
    EXPECT_TRUE(program->attributes().empty());
    const ResourceFormat& format = program->resourceFormat();
    ASSERT_EQ(format.resourceSets.size(), 2u);
    // Exactly 32 means that no bit of the vertex stage was merged into any binding.
    for (const ResourceSet& set : format.resourceSets)
        for (const ResourceBinding& binding : set.bindings)
            EXPECT_EQ(binding.stages, 32u);
    EXPECT_TRUE(format.pushConstantRanges.empty());
}

TEST_F(ShaderProgramFixture, IncompatibleStagesAreLoggedAndKept)
{
    auto program = make<SpirVSourceShaderProgram>();
    program->fragmentSource.set(loadSpirv("entity.frag.spv"));
    // Reflection takes the stage from the module, so a second fragment module can stand in here.
    program->tessellationControlSource.set(loadSpirv("conflict.frag.spv"));
    // The first write has nothing to clash with, so the critical message appears only once, after
    // the second.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(log.text(), "critical: Found multiple incompatible descriptor sets with set number = 0\n");
    const ResourceFormat& format = program->resourceFormat();
    ASSERT_GE(format.resourceSets.size(), 2u);
    // Both versions of set 0 are kept side by side, so an index into resourceSets is not always
    // the set number.
    EXPECT_EQ(format.resourceSets[0].set, 0u);
    EXPECT_EQ(format.resourceSets[1].set, 0u);
}

TEST_F(ShaderProgramFixture, SourceProgramReflectsItsWordsAndTheCallback)
{
    auto program = make<SpirVSourceShaderProgram>();
    std::vector<uint32_t> sets;
    // Has to be installed before the source is written, because reflection calls it during that
    // write. The binding is passed by reference, so the flags set here end up in the resource
    // format.
    program->resourceBindingCallback = [&sets](ResourceBinding& binding, uint32_t set) {
        sets.push_back(set);
        binding.flags = 8;
    };
    program->vertexSource.set(loadSpirv("entity.vert.spv"));
    EXPECT_EQ(changes, 1);
    // One call per binding, here one in set 0 and one in set 1.
    EXPECT_EQ(sets, (std::vector<uint32_t>{ 0, 1 }));
    EXPECT_EQ(program->resourceFormat().resourceSets[0].bindings[0].flags, 8u);
    EXPECT_EQ(program->attributes().size(), 4u);

    // Empty words clear the earlier reflection results and count as a change like any other.
    program->vertexSource.set({});
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(program->attributes().empty());
    EXPECT_TRUE(program->resourceFormat().resourceSets.empty());
}

TEST_F(ShaderProgramFixture, RayTracingGroupsBuildPathListsAndTable)
{
    using P = ShaderProgram;
    auto program = make<SpirVShaderProgram>();
    const std::string dir = ::testing::TempDir();
    // The group write spreads its paths over five lists, one per shader kind. The path ending in
    // "c" is used by two hit groups but appears once in the closest-hit list, so both groups refer
    // to the same module.
    program->rayTracingShaderGroups.set({
            P::RayTracingGenShaderGroup{ dir + "a" },
            P::RayTracingMissShaderGroup{ dir + "m" },
            P::RayTracingHitIntersectionGroup{ dir + "c", dir + "x", std::nullopt },
            P::RayTracingHitIntersectionGroup{ dir + "c", std::nullopt, dir + "i" },
    });
    // Filling the five lists is part of the one group write and must not announce by itself.
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(program->rayGenShaders.get(), (std::vector<std::string>{ dir + "a" }));
    EXPECT_EQ(program->rayAnyHitShaders.get(), (std::vector<std::string>{ dir + "x" }));
    EXPECT_EQ(program->rayClosestHitShaders.get(), (std::vector<std::string>{ dir + "c" }));
    EXPECT_EQ(program->rayMissShaders.get(), (std::vector<std::string>{ dir + "m" }));
    EXPECT_EQ(program->rayIntersectionShaders.get(), (std::vector<std::string>{ dir + "i" }));

    // Indices run on through the lists in the order generation, any-hit, closest-hit, miss,
    // intersection: a is 0, x is 1, c is 2, m is 3 and i is 4. The third group therefore names 2
    // for closest-hit and 1 for any-hit, and the fourth 2 for closest-hit and 4 for intersection.
    const std::vector<P::RayTracingShaderGroupEntry> expected = {
        { 0, 0, std::nullopt, std::nullopt, std::nullopt },
        { 0, 3, std::nullopt, std::nullopt, std::nullopt },
        { 1, std::nullopt, 2, 1, std::nullopt },
        { 2, std::nullopt, 2, std::nullopt, 4 },
    };
    EXPECT_EQ(program->rayTracingShaderGroupTable(), expected);

    // The files do not exist: each module keeps its place, empty.
    EXPECT_EQ(program->rayGenShaderCodes().size(), 1u);
    EXPECT_EQ(program->rayClosestHitShaderCodes().size(), 1u);
    EXPECT_TRUE(program->rayClosestHitShaderCodes()[0].empty());
}

TEST_F(ShaderProgramFixture, BoundRayPathPropertyThrowsOutOfTheGroupWrite)
{
    auto program = make<SpirVShaderProgram>();
    OxBindings::Property<std::vector<std::string>> fixed;
    // A bound property rejects direct writes. The group write has to fill this list, so it fails,
    // and the exception must reach the caller instead of being swallowed.
    program->rayGenShaders = OxBindings::makeBinding(fixed);
    EXPECT_THROW(program->rayTracingShaderGroups.set({ ShaderProgram::RayTracingGenShaderGroup{ "a" } }),
                 OxBindings::ReadOnlyProperty);
}

TEST_F(ShaderProgramFixture, AboutToBeDestroyedComesFirst)
{
    auto program = make<SpirVSourceShaderProgram>();
    program->vertexSource.set(loadSpirv("entity.vert.spv"));
    size_t codeSeen = 0;
    // The handler reads the code through the program, so a full size shows that the signal comes
    // while the members are still alive.
    program->aboutToBeDestroyed.connect([&codeSeen](ShaderProgram* p) { codeSeen = p->vertexShaderCode().size(); });
    program.reset();
    EXPECT_EQ(codeSeen, loadSpirv("entity.vert.spv").size());
}

// A vertex format matching entity.vert: locations 0..3.
OxGpu::VertexOptions entityVertexFormat()
{
    OxGpu::VertexOptions format;
    // The stride is the sum of the attributes below: 12 + 12 + 8 + 16 + 4 = 52, which gives the
    // offsets 0, 12, 24, 32 and 48.
    format.buffers = { { 0, 52, OxGpu::VertexRate::Vertex } };
    // Location 3 is listed first on purpose, so a check that matched by list position instead of
    // by location would fail.
    format.attributes = {
        { 3, 0, OxGpu::Format::R32G32B32A32_UINT, 32 },
        { 0, 0, OxGpu::Format::R32G32B32_SFLOAT, 0 },
        { 1, 0, OxGpu::Format::R32G32B32_SFLOAT, 12 },
        { 2, 0, OxGpu::Format::R32G32_SFLOAT, 24 },
        { 7, 0, OxGpu::Format::R32_SFLOAT, 48 }, // unused by the shader: harmless
    };
    return format;
}

TEST_F(ShaderProgramFixture, VertexFormatCompatibility)
{
    auto withInputs = make<SpirVSourceShaderProgram>();
    withInputs->vertexSource.set(loadSpirv("entity.vert.spv"));
    auto withoutInputs = make<SpirVSourceShaderProgram>();
    withoutInputs->fragmentSource.set(loadSpirv("entity.frag.spv"));
    // Drops whatever loading logged, so the checks below see only messages from the compatibility
    // calls.
    log.clear();

    // A null format is acceptable exactly when the program has no vertex inputs.
    EXPECT_TRUE(withoutInputs->isCompatibleWithVertexFormat(nullptr));
    EXPECT_FALSE(withInputs->isCompatibleWithVertexFormat(nullptr));

    OxGpu::VertexOptions format = entityVertexFormat();
    EXPECT_TRUE(withInputs->isCompatibleWithVertexFormat(&format));
    EXPECT_TRUE(log.text().empty());

    format.attributes.erase(format.attributes.begin()); // location 3 is gone
    EXPECT_FALSE(withInputs->isCompatibleWithVertexFormat(&format));
    EXPECT_TRUE(log.text().empty()) << "a missing location is reported by the result alone";

    format = entityVertexFormat();
    // Index 3 holds location 2, because the list starts with location 3. The shader expects two
    // floats there (103) and now gets three (106); unlike a missing location, this mismatch is
    // logged.
    format.attributes[3].format = OxGpu::Format::R32G32B32_SFLOAT;
    EXPECT_FALSE(withInputs->isCompatibleWithVertexFormat(&format));
    EXPECT_EQ(log.text(), "warning: Shader Attribute (name: vertexTexCoord, location: 2) expects format: 103 but "
                          "VertexFormat attribute at matching location has format: 106\n");
}

// Modules reflected elsewhere can report the vertex index as an input; it needs no attribute.
class ProgramWithVertexIndexInput : public SpirVSourceShaderProgram
{
public:
    // Neither 5 nor 99 is a location in entityVertexFormat(), so only the name can exempt this
    // input from the check.
    void addVertexIndexInput() { m_attributes.push_back({ 5, 99, "gl_VertexIndex", "" }); }
};

TEST_F(ShaderProgramFixture, VertexIndexInputNeedsNoAttribute)
{
    auto program = make<ProgramWithVertexIndexInput>();
    program->vertexSource.set(loadSpirv("entity.vert.spv"));
    // Must follow the source write, since reflection rebuilds the attribute list and would discard
    // the added entry.
    program->addVertexIndexInput();
    const OxGpu::VertexOptions format = entityVertexFormat();
    EXPECT_TRUE(program->isCompatibleWithVertexFormat(&format));
}

TEST_F(ShaderProgramFixture, DumpListsTheInputs)
{
    auto program = make<SpirVSourceShaderProgram>();
    program->vertexSource.set(loadSpirv("semantics.vert.hlsl.spv"));
    log.clear();
    // The listing goes through the logger at warning level, one message for the heading and one
    // per input.
    program->dump();
    EXPECT_EQ(log.text(), "warning: Attributes:\n"
                          "warning:     Attribute (name: position, location: 0, format: 106)\n"
                          "warning:     Attribute (name: uv, location: 1, format: 103)\n");
}

} // namespace
