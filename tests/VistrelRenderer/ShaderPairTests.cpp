/*
 * Creates shader pairs by name and checks, through the reflection data the program offers, that
 * the SPIR-V fits what the C++ side binds to it. The parameterized suite compares vertex inputs,
 * block sizes and texture bindings with one table row per pair, while the two plain tests cover
 * the entity and light blocks and the choice between the multiview and layered variants. In each
 * test a WorkingDirectory for the runtime folder comes before the first createShaderPair call,
 * because the shader paths are relative.
 */
#include "WorkingDirectory.h"

#include <renderer/lumora/ShaderPair.h>

#include <Lumora/gui/ShaderIntrospection.h>
#include <Lumora/gui/SpirVShaderProgram.h>

#include <OxFoundation/Object.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>

namespace {

struct ShaderPairCase
{
    const char* name;
    // Compared as a whole vector, so the order and the number of the attributes count as well as
    // their values.
    std::vector<std::pair<uint32_t, uint32_t>> inputs; // location, format
    uint32_t materialBlockSize;
    // Left empty for a pair without textures, which then must report no binding at set 4.
    std::vector<uint32_t> textureBindings; // at set 4
};

class ShaderPairs : public ::testing::TestWithParam<ShaderPairCase>
{
protected:
    // Built with the fixture, hence before the test body creates a pair: names such as
    // lumora/shaders/glossy.vert.spv are resolved against the current directory.
    WorkingDirectory m_runtimeDirectory{OX_RUNTIME_DIR};
};

// Searches by the set and binding numbers stored in the entries, not by vector index, so gaps
// between the sets do no harm. The result points into the given format and must not outlive it;
// nullptr means no such binding, so callers assert before they dereference it.
const Lumora::ResourceBinding* findBinding(const Lumora::ResourceFormat& format, uint32_t set,
                                           uint32_t binding)
{
    for (const auto& s : format.resourceSets) {
        if (s.set != set)
            continue;
        for (const auto& b : s.bindings) {
            if (b.binding == binding)
                return &b;
        }
    }
    return nullptr;
}

} // namespace

// What the render core and the loader rely on: the vertex inputs of the mesh layout (position
// named so that picking finds it), the engine's blocks at sets 0 to 2, the material's block at
// set 3 and its textures at set 4.
TEST_P(ShaderPairs, InterfaceMatchesTheMaterialsAndTheVertexLayout)
{
    const ShaderPairCase& c = GetParam();
    // Becomes the parent of the program, as the first assertion checks, so it has to stay in scope
    // for as long as the program is used.
    OxFoundation::Object owner;
    Lumora::SpirVShaderProgram* program = tvk::lumora::createShaderPair(owner, c.name);
    ASSERT_EQ(program->parent(), &owner);
    ASSERT_FALSE(program->vertexShaderCode().empty());
    ASSERT_FALSE(program->fragmentShaderCode().empty());

    std::vector<std::pair<uint32_t, uint32_t>> inputs;
    for (const auto& attribute : program->attributes())
        inputs.emplace_back(attribute.location, attribute.format);
    EXPECT_EQ(inputs, c.inputs);
    // Has to be fatal: the next line indexes element 0, which an empty list does not have.
    ASSERT_FALSE(program->attributes().empty());
    EXPECT_EQ(program->attributes()[0].name, "vertexPosition");

    const Lumora::ResourceFormat& format = program->resourceFormat();
    const auto* camera = findBinding(format, 1, 0);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(Lumora::Render::standardResourceTypeFromName(camera->block.typeName),
              Lumora::Render::StandardResourceType::Camera);
    EXPECT_EQ(camera->block.size, 896u);

    const auto* block = findBinding(format, 3, 0);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Lumora::Render::standardResourceTypeFromName(block->block.typeName),
              Lumora::Render::StandardResourceType::Material);
    EXPECT_EQ(block->block.size, c.materialBlockSize);

    // Collected in reflection order without sorting, so glossy has to report 0, 1, 2 in just that
    // order.
    std::vector<uint32_t> textures;
    for (const auto& s : format.resourceSets) {
        if (s.set == 4) {
            for (const auto& b : s.bindings)
                textures.push_back(b.binding);
        }
    }
    EXPECT_EQ(textures, c.textureBindings);
}

INSTANTIATE_TEST_SUITE_P(
    Application, ShaderPairs,
    ::testing::Values(ShaderPairCase{"multiview.phong", {{0, 106}, {1, 106}}, 64, {}},
                      ShaderPairCase{"multiview.phong.texture", {{0, 106}, {1, 106}, {2, 106}}, 64, {0}},
                      ShaderPairCase{"glossy", {{0, 106}, {1, 106}, {2, 106}}, 96, {0, 1, 2}},
                      ShaderPairCase{"skybox", {{0, 106}}, 96, {0}}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores in a parameter name, so
        // multiview.phong is registered as multiview_phong.
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), '.', '_');
        return name;
    });

TEST(ShaderPair, LightsAndEntityBlocksHaveTheEnginesSizes)
{
    const WorkingDirectory runtime(OX_RUNTIME_DIR);
    OxFoundation::Object owner;
    const auto& format = tvk::lumora::createShaderPair(owner, "multiview.phong")->resourceFormat();
    const auto* entity = findBinding(format, 0, 0);
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->block.size, 64u);
    const auto* lights = findBinding(format, 2, 0);
    ASSERT_NE(lights, nullptr);
    // Eight 80-byte lights, then the count.
    ASSERT_EQ(lights->block.members.size(), 2u);
    EXPECT_EQ(lights->block.members[0].size, 640u);
    EXPECT_EQ(lights->block.members[1].offset, 640u);
}

// The pair is read in the variant of the path set last, and the layered variant has the same
// interface.
TEST(ShaderPair, ReadsTheVariantOfTheSetPath)
{
    const WorkingDirectory runtime(OX_RUNTIME_DIR);
    // The path is shared state that outlives this test, so the old value is kept and put back for
    // the tests that follow.
    const Lumora::Render::StereoViewPath previous = tvk::lumora::shaderPairPath();
    OxFoundation::Object owner;
    tvk::lumora::setShaderPairPath(Lumora::Render::StereoViewPath::Layered);
    Lumora::SpirVShaderProgram* layered = tvk::lumora::createShaderPair(owner, "glossy");
    tvk::lumora::setShaderPairPath(Lumora::Render::StereoViewPath::Multiview);
    Lumora::SpirVShaderProgram* multiview = tvk::lumora::createShaderPair(owner, "glossy");
    // Restored ahead of the checks, since a failing ASSERT leaves the function at once and would
    // skip a later restore.
    tvk::lumora::setShaderPairPath(previous);

    EXPECT_EQ(layered->vertexShader.get(), "lumora/shaders/layered/glossy.vert.spv");
    EXPECT_EQ(layered->fragmentShader.get(), "lumora/shaders/layered/glossy.frag.spv");
    EXPECT_EQ(multiview->vertexShader.get(), "lumora/shaders/glossy.vert.spv");
    ASSERT_FALSE(layered->vertexShaderCode().empty());
    // Different paths alone would not show that different files were read; the differing code
    // does.
    EXPECT_NE(layered->vertexShaderCode(), multiview->vertexShaderCode());
    EXPECT_EQ(layered->resourceFormat().resourceSets.size(), multiview->resourceFormat().resourceSets.size());
}
