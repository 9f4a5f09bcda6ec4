/*
 * Checks the table that turns a preset name into a finished material. The parameterised test looks
 * a name up, calls the stored function and compares the material's class, shader files, uniform
 * block and textures with a row of expected values. Two further tests cover the table itself:
 * exact keys, a new material from each call, and textures that cannot be read. Texture paths are
 * relative, so the working directory has to be set before a preset is made.
 */
#include "WorkingDirectory.h"

#include <renderer/lumora/CustomMaterialFactory.h>
#include <renderer/lumora/GlossyMaterial.h>
#include <renderer/lumora/SkyboxMaterial.h>

#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/ShaderProgram.h>
#include <Lumora/gui/Texture.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>

namespace {

using Params = std::array<float, 24>;

// One row of expectations: the key to look up, the base name of the shader pair, the texture paths
// and the whole uniform block.
struct PresetCase
{
    const char* name;
    const char* program;
    // The position in the list is the binding number, so changing the order of a row changes which
    // slot each picture is expected in.
    std::vector<std::string> textures; // as bound at set 4, bindings 0, 1, ...
    // Six groups of four floats, 24 values in all. At four bytes each they fill the 96 bytes the
    // test expects of the buffer.
    Params params;
};

class MaterialPresets : public ::testing::TestWithParam<PresetCase>
{
protected:
    // The preset textures are read from "assets/" under the working directory.
    WorkingDirectory m_runtimeDirectory{OX_RUNTIME_DIR};
};

const char* const Env = "assets/gltf/venice1-env-2k.png";
const char* const Blurred = "assets/gltf/venice1-env-spec0_05-512.png";
const char* const White = "assets/white.png";
const char* const Normal = "assets/normal.png";

} // namespace

TEST_P(MaterialPresets, ExactNameMakesItsProgramBlockAndTextures)
{
    const PresetCase& c = GetParam();
    const auto& presets = tvk::lumora::customMaterialFactory();
    const auto factory = presets.find(c.name);
    // The iterator is dereferenced next, so an unknown name has to end the test here.
    ASSERT_NE(factory, presets.end());
    const std::unique_ptr<Lumora::Material> material = factory->second();

    // The expected class follows from the program name: only the "skybox" program goes with the
    // skybox material, and the other rows expect the glossy one.
    const bool skybox = std::string(c.program) == "skybox";
    if (skybox)
        EXPECT_NE(dynamic_cast<tvk::lumora::SkyboxMaterial*>(material.get()), nullptr);
    else
        EXPECT_NE(dynamic_cast<tvk::lumora::GlossyMaterial*>(material.get()), nullptr);
    const Lumora::ShaderProgram* program = material->shaderProgram.get();
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->vertexShader.get(), appShaderFile(c.program, "vert"));
    EXPECT_EQ(program->fragmentShader.get(), appShaderFile(c.program, "frag"));
    // The program is parented to this very material, so two preset materials cannot have the same
    // program object between them.
    EXPECT_EQ(program->parent(), material.get());

    ASSERT_EQ(material->ubos.get().size(), 1u);
    const auto& ubo = material->ubos.get()[0];
    EXPECT_EQ(ubo.set, 3u);
    EXPECT_EQ(ubo.binding, 0u);
    // This must stop the test on a mismatch, because the copy below reads a full 96 bytes whatever
    // the buffer holds.
    ASSERT_EQ(ubo.buffer->data.get().size(), 96u);
    EXPECT_EQ(ubo.buffer->size.get(), 96u);
    Params block;
    std::memcpy(block.data(), ubo.buffer->data.get().data(), sizeof(block));
    // Arrays compare element by element with no tolerance, so the block must hold exactly the
    // floats of the table.
    EXPECT_EQ(block, c.params);

    const auto& textures = material->textures.get();
    // Equal lengths are required before the loop, which uses one index for both lists.
    ASSERT_EQ(textures.size(), c.textures.size());
    for (size_t i = 0; i < textures.size(); ++i) {
        EXPECT_EQ(textures[i].set, 4u);
        EXPECT_EQ(textures[i].binding, i);
        EXPECT_EQ(textures[i].texture->path.get(), c.textures[i]);
        EXPECT_EQ(textures[i].texture->minificationFilter.get(), 1u);
        // The build draws every preset texture.
        EXPECT_EQ(textures[i].texture->status.get(), Lumora::Texture::Status::Loaded) << c.textures[i];
    }
}

// The table of presets, group by group (x, y, z, w); unlisted groups are zero.
INSTANTIATE_TEST_SUITE_P(
    Table, MaterialPresets,
    ::testing::Values(
        PresetCase{"CarPaint", "glossy", {Env, White, Normal}, {-1, 1, 1.5f, 2,    0.1f, 0.1f, 0.1f, 0,
                                                                1,  1, 1,    2.5f, 1,    0.5f, 0.7f, 0,
                                                                0,  0, 0,    0,    1,    1,    1.2f, 0}},
        PresetCase{"DarkGlass", "glossy", {White, White, Normal}, {-1, 1, 1.5f, 2, 0.08f, 0.08f, 0.08f, 0, 1,
                                                                   1,  1, 1.5f, 0, 0,     0,     0,     0, 0,
                                                                   0,  0, 0,    1, 1.2f,  0}},
        PresetCase{"DarkGloss", "glossy", {Env, White, Normal}, {1,    1,    1,    2, 0, 0, 0,    0,
                                                                 0.7f, 0.7f, 0.7f, 1, 0, 0, 0,    0,
                                                                 0,    0,    0,    0, 1, 1, 1.2f, 0}},
        PresetCase{"Dark", "glossy", {Blurred, White, Normal}, {1, 1, 1.5f, 2, 0, 0, 0, 0, 1, 1, 1,    0.3f,
                                                                0, 0, 0,    0, 0, 0, 0, 0, 1, 1, 1.2f, 0}},
        PresetCase{"Chrome", "glossy", {Blurred, White, Normal}, {1, 1, 0.5f, 2, 1,    1, 1,    0,
                                                                  0, 0, 0,    2, 0,    0, 0,    0,
                                                                  0, 0, 0,    0, 0.8f, 1, 1.2f, 0}},
        PresetCase{"Plate",
                   "glossy",
                   {White, "assets/gltf/plate-brakwell.png", "assets/gltf/plate-brakwell-normal.png"},
                   {1, 1, 1, 2, 0.25f, 0.25f, 0.25f, 0, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0, 1, 1.2f, 0}},
        PresetCase{"Tire",
                   "glossy",
                   {Blurred, White, "assets/gltf/tire-normal.png"},
                   {1, 1, 1, 2, 0, 0, 0, 0, 1, 1, 1, 0.5f, 0, 0, 0, 0, 1, 1, 1, 0.1f, 0.09f, 1, 1.2f, 0}},
        PresetCase{"ShadowPlane",
                   "glossy",
                   {White, "assets/gltf/shadow-car-2-opaque.png", Normal},
                   {1,     1,     1,     2, 0,     0,     0,     0, 1, 1, 1,    0,
                    0.37f, 0.37f, 0.42f, 0, 0.37f, 0.37f, 0.42f, 1, 0, 1, 1.2f, 0}},
        PresetCase{"Skybox", "skybox", {Blurred}, {1, 1, 1, 2, 0, 0, 0, 0, 1, 1, 1,    1,
                                                   0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1.2f, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MaterialPresetTable, KeysAreExactNamesAndEveryCallMakesANewMaterial)
{
    const auto& presets = tvk::lumora::customMaterialFactory();
    // Equal addresses show that the table is one lasting object handed out by reference, not a
    // copy for each caller.
    EXPECT_EQ(&presets, &tvk::lumora::customMaterialFactory());
    // Lookup is case-sensitive: "Chrome" is a key and "chrome" is not.
    EXPECT_EQ(presets.count("chrome"), 0u);
    EXPECT_EQ(presets.count("SKYBOX"), 0u);
    const auto first = presets.at("Chrome")();
    const auto second = presets.at("Chrome")();
    EXPECT_NE(first.get(), second.get());
    // Each material has a block of its own, so writing new values for one chrome part leaves
    // another as it was.
    EXPECT_NE(first->ubos.get().at(0).buffer, second->ubos.get().at(0).buffer);
}

TEST(MaterialPresetTable, AMissingPresetTextureIsBoundAllTheSame)
{
    const std::filesystem::path empty = std::filesystem::temp_directory_path() / "vistrel-no-assets";
    // An existing folder is accepted as it is, so a second run does not fail here.
    std::filesystem::create_directories(empty);
    // The switch comes before the preset is made, since its paths starting with "assets/" are then
    // looked up in a folder without them.
    const WorkingDirectory noAssets(empty);
    const auto chrome = tvk::lumora::customMaterialFactory().at("Chrome")();
    const auto& textures = chrome->textures.get();
    // The three bindings of the Chrome row are still there. A failed picture shows in the
    // texture's status, not as a gap in the list, so the binding numbers do not shift.
    ASSERT_EQ(textures.size(), 3u);
    for (const auto& bound : textures)
        EXPECT_EQ(bound.texture->status.get(), Lumora::Texture::Status::Failed);
}
