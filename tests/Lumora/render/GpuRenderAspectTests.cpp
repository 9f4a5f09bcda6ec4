/*
 * These tests check how changes to the scene tree reach the renderer's storages and the algorithm.
 * Changes made between two frames are gathered by the aspect, and frame() passes them on:
 * resources first, then the mesh renderers that use them. The test algorithm writes each call it
 * receives into a list of strings, and most checks compare that list or look a resource up in its
 * storage. Replacing the root is the exception, as it takes effect without a frame.
 */
#include "RenderAspectFixture.h"
#include "TestShaders.h"

#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/Material.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/SpirVSourceShaderProgram.h>
#include <Lumora/gui/Texture2D.h>
#include <Lumora/gui/render/RenderTrackers.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Lumora;

namespace {

// A drawable entity whose mesh, buffers, material, program and texture are all new to the
// render aspect; the resources belong to the test, the entity to the scene.
class GpuRenderAspect : public RenderAspectFixture
{
protected:
    // Fills in one complete set of resources, but attaches nothing to the scene. A test decides
    // when the aspect first meets them by adding the entity from drawable().
    void SetUp() override
    {
        RenderAspectFixture::SetUp();
        if (HasFatalFailure())
            return;
        program.vertexSource = testShaderCode("storages.vert.spv");
        program.fragmentSource = testShaderCode("storages.frag.spv");
        texels = {255, 128, 64, 255};
        texture.width = 1;
        texture.height = 1;
        texture.format = OxGpu::Format::R8G8B8A8_UNORM;
        texture.dataSize = texels.size();
        // The texture gets a pointer to the bytes, so texels must neither be resized nor go away
        // while the texture is in use.
        texture.data = texels.data();
        uniforms.data = OxUtils::ByteArray(256, 0xAB);
        uniforms.memoryUsage = OxGpu::MemoryUsage::CpuToGpu;
        uniforms.usage = 0x10 | 0x2;
        // 36 zero bytes are three vertices at the 12-byte stride set below.
        vertices.data = OxUtils::ByteArray(36, 0);
        vertices.usage = 0x80 | 0x2;
        vertices.memoryUsage = OxGpu::MemoryUsage::GpuOnly;
        mesh.vertexBuffers = std::vector<Buffer*>{&vertices};
        mesh.vertexFormat = OxGpu::VertexOptions{{{0, 12, OxGpu::VertexRate::Vertex}},
                                                 {{0, 0, OxGpu::Format::R32G32B32_SFLOAT, 0}}};
        material.shaderProgram = &program;
        material.setTexture(3, 0, &texture);
        material.setUBO(3, 1, &uniforms, 0);

        root = setRoot();
        install();
        // Drops the calls made during setup, so that index 0 is the first call a test causes.
        algorithm->calls.clear();
    }

    // An entity with a complete mesh renderer, not yet in the scene.
    std::unique_ptr<Entity> drawable()
    {
        auto entity = std::make_unique<Entity>();
        // Remembers the latest mesh renderer; a second call to drawable() replaces the pointer.
        meshRenderer = entity->createComponent<MeshRenderer>();
        meshRenderer->mesh = &mesh;
        meshRenderer->material = &material;
        // The name under which this mesh renderer appears in the recorded calls, as in
        // "addMeshRenderer it".
        algorithm->names[meshRenderer] = "it";
        return entity;
    }

    SpirVSourceShaderProgram program;
    std::vector<uint8_t> texels;
    Texture2D texture;
    Buffer uniforms;
    Buffer vertices;
    Mesh mesh;
    Material material;
    // Set from setRoot(); the test that replaces the root has to store the new one here.
    Entity* root = nullptr;
    // Belongs to its entity, so it dangles once that entity is destroyed.
    MeshRenderer* meshRenderer = nullptr;
};

// Everything a mesh renderer needs is in the storages when it reaches the algorithm, and the
// entity's add comes after it.
TEST_F(GpuRenderAspect, ResourcesArriveBeforeWhatUsesThem)
{
    // The hook runs inside frame(), at the moment the algorithm is told of the mesh renderer.
    // Looking in the storages after the frame would not show the order, so the gaps are noted here
    // and checked later.
    std::vector<std::string> missing;
    algorithm->onAddMeshRenderer = [&](MeshRenderer*) {
        if (!renderer->shaderProgramStorage()->resource(&program))
            missing.push_back("program");
        if (!renderer->textureStorage()->resource(&texture))
            missing.push_back("texture");
        if (!renderer->bufferStorage()->resource(&vertices) ||
            !renderer->bufferStorage()->resource(&uniforms))
            missing.push_back("buffer");
        if (!renderer->meshStorage()->resource(&mesh))
            missing.push_back("mesh");
        if (!renderer->materialStorage()->resource(&material))
            missing.push_back("material");
    };
    root->addChild(drawable());
    frame();
    // GoogleTest evaluates the streamed message on failure alone, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(missing.empty()) << missing.front();
    EXPECT_EQ(algorithm->calls[0], "addMeshRenderer it");
    EXPECT_EQ(algorithm->calls[1], "updateMeshRenderer it");
    // A frame must leave no change pending.
    EXPECT_EQ(aspect->dirtyFlags(), 0u);
}

// An add and a removal within one interval cancel out. The entity is already destroyed when the
// frame runs, so a leftover entry for it would point at freed memory.
TEST_F(GpuRenderAspect, AnEntityAddedAndRemovedBetweenFramesIsNeverSeen)
{
    Entity* entity = root->addChild(drawable());
    root->takeChild(entity).reset();
    frame();
    // Searching for the common part of the names covers add, update and remove calls alike.
    for (const std::string& call : algorithm->calls)
        EXPECT_EQ(call.find("MeshRenderer"), std::string::npos) << call;
    EXPECT_TRUE(renderer->meshRenderers().empty());
}

// The first frame takes in the add and the update that comes with it, and the list is then
// cleared, so the single call counted at the end stems from the three changes.
TEST_F(GpuRenderAspect, ManyChangesBetweenFramesAreOneUpdate)
{
    root->addChild(drawable());
    frame();
    algorithm->calls.clear();
    // Each round sets a different count, so each is a real change of value.
    for (uint32_t count = 1; count <= 3; ++count)
        meshRenderer->drawCommands = std::vector<MeshRenderer::DrawCommand>{{count}};
    frame();
    EXPECT_EQ(std::count(algorithm->calls.begin(), algorithm->calls.end(), "updateMeshRenderer it"), 1);
}

// The move happens between two frames, so the aspect sees a removal and an add of the same mesh
// renderer. The removal has to be passed on first, or the algorithm would drop what it had just
// added.
TEST_F(GpuRenderAspect, AMovedEntityIsRemovedThenAddedAndItsResourcesStay)
{
    Entity* first = root->addChild(std::make_unique<Entity>());
    Entity* second = root->addChild(std::make_unique<Entity>());
    Entity* entity = first->addChild(drawable());
    frame();
    algorithm->calls.clear();

    second->addChild(first->takeChild(entity));
    frame();
    EXPECT_EQ(algorithm->calls, (std::vector<std::string>{"removeMeshRenderer it", "addMeshRenderer it",
                                                          "updateMeshRenderer it"}));
    // Its mesh and material are in use again when the frame runs, so they keep their records.
    EXPECT_NE(renderer->meshStorage()->resource(&mesh), nullptr);
    EXPECT_NE(renderer->materialStorage()->resource(&material), nullptr);
}

// Setting a root empties the storages at once; the checks up to the null shader run without a
// frame in between.
TEST_F(GpuRenderAspect, ANewRootResetsTheRenderer)
{
    root->addChild(drawable());
    frame();
    algorithm->calls.clear();

    root = setRoot();
    EXPECT_EQ(renderer->meshStorage()->resource(&mesh), nullptr);
    EXPECT_EQ(renderer->shaderProgramStorage()->resource(&program), nullptr);
    EXPECT_TRUE(renderer->meshRenderers().empty());
    // The algorithm first lets go of the old mesh renderer and then makes its resources for the
    // new scene.
    EXPECT_EQ(algorithm->calls, (std::vector<std::string>{"removeMeshRenderer it", "createSceneResources"}));
    // The algorithm's null shader lives under the new root and is registered anew.
    ASSERT_NE(algorithm->nullShader(), nullptr);
    EXPECT_EQ(algorithm->nullShader()->parent(), root);
    EXPECT_NE(renderer->shaderProgramStorage()->resource(algorithm->nullShader()), nullptr);

    // The same mesh and material objects can be taken in again after the reset.
    root->addChild(drawable());
    frame();
    EXPECT_NE(renderer->meshStorage()->resource(&mesh), nullptr);
}

// Two mesh renderers on one entity reach the same program through different materials, and the
// tracker must list it once.
TEST_F(GpuRenderAspect, ASharedProgramIsAddedOnce)
{
    Material other;
    other.shaderProgram = &program;
    Entity* entity = root->addChild(drawable());
    entity->createComponent<MeshRenderer>()->material = &other;

    // Read before frame(), while the additions are still waiting in the tracker.
    const auto& added = aspect->tracker<ShaderProgram>()->added();
    EXPECT_EQ(std::count(added.begin(), added.end(), &program), 1);
    frame();
    EXPECT_NE(renderer->shaderProgramStorage()->resource(&program), nullptr);
    // The second material is local to this test, so its user leaves the scene, and a frame passes
    // that on, before the material is destroyed.
    root->takeChild(entity).reset();
    frame();
}

} // namespace
