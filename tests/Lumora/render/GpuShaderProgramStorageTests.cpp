/*
 * Checks how the storage turns a program's SPIR-V into a record with one module per stage and one
 * bind group layout per set number. The record is looked up by the program's address and stays in
 * place when the program is updated, so material records can point to it. Removing the program
 * ends the record and has to reset those pointers.
 */
#include "RendererFixture.h"

#include <Lumora/gui/Material.h>
#include <Lumora/gui/SpirVSourceShaderProgram.h>

#include <gtest/gtest.h>

using namespace Lumora;

namespace {

class GpuShaderProgramStorage : public RendererFixture
{
protected:
    ShaderProgramStorage& storage() { return *renderer->shaderProgramStorage(); }
};

TEST_F(GpuShaderProgramStorage, ModulesPerStageAndOneLayoutPerSetNumber)
{
    SpirVSourceShaderProgram program;
    program.vertexSource.set(spirv("storages.vert.spv"));
    program.fragmentSource.set(spirv("storages.frag.spv"));
    storage().add(&program);
    const auto* record = storage().resource(&program);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->program, &program);
    ASSERT_EQ(record->shaderModules.size(), 2u);
    EXPECT_EQ(record->shaderModules[0].stage, 1u);
    EXPECT_EQ(record->shaderModules[1].stage, 16u);
    EXPECT_TRUE(record->shaderModules[0].module.isValid());
    // Layouts are indexed by set number. The vertex shader alone reaches set 1 and the fragment
    // shader uses sets 2 and 3, so the highest number, 3, gives 3 + 1 = 4 layouts.
    ASSERT_EQ(record->bindGroupLayouts.size(), 4u);
    ASSERT_EQ(record->bindGroupLayoutHandles.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(record->bindGroupLayouts[i].isValid());
        // The handles are a parallel list and must stay in step with the layouts that own them.
        EXPECT_EQ(record->bindGroupLayoutHandles[i], record->bindGroupLayouts[i].handle());
    }
}

TEST_F(GpuShaderProgramStorage, GapsInTheSetNumbersGetEmptyLayouts)
{
    SpirVSourceShaderProgram program;
    program.fragmentSource.set(spirv("storages.frag.spv")); // sets 2 and 3 only
    storage().add(&program);
    const auto* record = storage().resource(&program);
    ASSERT_EQ(record->bindGroupLayouts.size(), 4u);
    // Without these placeholders set 2 would slide to index 0 and no longer match the number in
    // the shader.
    EXPECT_TRUE(record->bindGroupLayouts[0].isValid());
    EXPECT_TRUE(record->bindGroupLayouts[1].isValid());
}

TEST_F(GpuShaderProgramStorage, UpdateKeepsTheRecordWithNewLayouts)
{
    SpirVSourceShaderProgram program;
    program.vertexSource.set(spirv("storages.vert.spv"));
    storage().add(&program);
    auto* record = storage().resource(&program);
    // A copy, since the update rewrites the list inside the record.
    const auto oldLayouts = record->bindGroupLayoutHandles;
    ASSERT_EQ(oldLayouts.size(), 2u);

    program.fragmentSource.set(spirv("storages.frag.spv"));
    storage().update(&program);
    // The address must not change, because material records keep a pointer to it.
    EXPECT_EQ(storage().resource(&program), record);
    EXPECT_EQ(record->shaderModules.size(), 2u);
    ASSERT_EQ(record->bindGroupLayoutHandles.size(), 4u);
    // Sets 0 and 1 get new layouts as well, although the vertex code did not change, so a handle
    // fetched before the update is out of date.
    EXPECT_NE(record->bindGroupLayoutHandles[0], oldLayouts[0]);
    EXPECT_NE(record->bindGroupLayoutHandles[1], oldLayouts[1]);
}

TEST_F(GpuShaderProgramStorage, ProgramWithoutCodeHasNothing)
{
    SpirVSourceShaderProgram program;
    storage().add(&program);
    // An update that still finds no code has to leave the record empty as well.
    storage().update(&program);
    const auto* record = storage().resource(&program);
    EXPECT_TRUE(record->shaderModules.empty());
    EXPECT_TRUE(record->bindGroupLayouts.empty());
}

TEST_F(GpuShaderProgramStorage, RemovalForgetsTheRecordAndWarnsOnceGone)
{
    SpirVSourceShaderProgram program;
    program.objectName = "lit";
    program.vertexSource.set(spirv("storages.vert.spv"));
    storage().add(&program);
    storage().remove(&program);
    EXPECT_EQ(storage().resource(&program), nullptr);
    // Removing a known program is silent, so the warning checked below can only come from the
    // update.
    EXPECT_TRUE(log.text().empty()) << log.text();
    storage().update(&program);
    EXPECT_NE(log.text().find("warning: Unable to find renderer resource for ShaderProgram lit"),
              std::string::npos)
        << log.text();
}

// A material's pointer to its program's record must not outlive the record.
TEST_F(GpuShaderProgramStorage, RemovalClearsTheMaterialsPointerToTheRecord)
{
    SpirVSourceShaderProgram program;
    program.vertexSource.set(spirv("storages.vert.spv"));
    Material material;
    material.shaderProgram.set(&program);
    // The program goes in first, so that adding the material finds a record to point to.
    storage().add(&program);
    renderer->materialStorage()->add(&material);
    auto* materialRecord = renderer->materialStorage()->resource(&material);
    ASSERT_EQ(materialRecord->shaderProgramResources, storage().resource(&program));

    storage().remove(&program);
    // The material's own record survives the removal; just its pointer is reset.
    EXPECT_EQ(materialRecord->shaderProgramResources, nullptr);
}

} // namespace
