#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/Entity.h>
#include <Lumora/gui/EnvironmentLight.h>
#include <Lumora/gui/Material.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/SpirVSourceShaderProgram.h>
#include <Lumora/gui/Texture2D.h>
#include <Lumora/gui/render/RenderAspect.h>
#include <Lumora/gui/render/RenderTrackers.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Lumora;

namespace {

// The render aspect's tracking alone, on no device: nothing is handed over, the trackers'
// lists show what the next frame would hand over.
class RenderAspectTracking : public ::testing::Test
{
protected:
    RenderAspectTracking()
    {
        vertices = mesh.createChild<Buffer>();
        indices = mesh.createChild<Buffer>();
        geometryVertices = mesh.createChild<Buffer>();
        mesh.vertexBuffers = std::vector<Buffer*>{vertices};
        mesh.indexBuffer = indices;
        material.shaderProgram = &program;
        material.setTexture(3, 0, &texture);
        material.setUBO(3, 1, &uniforms, 0);
        meshRenderer = root.createComponent<MeshRenderer>();
        meshRenderer->mesh = &mesh;
        meshRenderer->material = &material;
    }

    template <typename T> const std::vector<T*>& added() { return aspect->tracker<T>()->added(); }
    template <typename T> const std::vector<T*>& changed() { return aspect->tracker<T>()->changed(); }

    SpirVSourceShaderProgram program;
    Texture2D texture;
    Buffer uniforms;
    Mesh mesh;
    Buffer* vertices = nullptr;
    Buffer* indices = nullptr;
    Buffer* geometryVertices = nullptr;
    Material material;
    Entity root;
    MeshRenderer* meshRenderer = nullptr;
    std::unique_ptr<RenderAspect> aspect = std::make_unique<RenderAspect>(OxGpu::Device());
};

TEST_F(RenderAspectTracking, TrackingAMeshRendererPullsInEverythingItUses)
{
    aspect->tracker<Entity>()->track(&root);
    EXPECT_EQ(added<Entity>(), std::vector<Entity*>{&root});
    EXPECT_EQ(added<MeshRenderer>(), std::vector<MeshRenderer*>{meshRenderer});
    EXPECT_EQ(added<Mesh>(), std::vector<Mesh*>{&mesh});
    EXPECT_EQ(added<Material>(), std::vector<Material*>{&material});
    EXPECT_EQ(added<Buffer>(), (std::vector<Buffer*>{vertices, indices, &uniforms}));
    EXPECT_EQ(added<Texture>(), std::vector<Texture*>{&texture});
    EXPECT_EQ(added<ShaderProgram>(), std::vector<ShaderProgram*>{&program});
    EXPECT_EQ(aspect->dirtyFlags(), 0x7Fu);
}

// Related resources are read again at every change of their owner; what it no longer refers to
// stays tracked.
TEST_F(RenderAspectTracking, ResourcesAnOwnerTakesUpLaterAreTracked)
{
    aspect->tracker<Entity>()->track(&root);
    aspect->tracker<Texture>()->takeAdded();
    aspect->tracker<Buffer>()->takeAdded();

    Texture2D replacement;
    material.setTexture(3, 0, &replacement);
    EXPECT_EQ(added<Texture>(), std::vector<Texture*>{&replacement});
    EXPECT_TRUE(aspect->tracker<Texture>()->isTracked(&texture));
    EXPECT_EQ(changed<Material>(), std::vector<Material*>{&material});

    mesh.accelerationStructureGeometry = Mesh::TriangleData{geometryVertices, indices};
    EXPECT_EQ(added<Buffer>(), std::vector<Buffer*>{geometryVertices});
    aspect->untrackAll();
}

TEST_F(RenderAspectTracking, AnEnvironmentLightBringsItsTextures)
{
    Texture2D environment;
    Texture2D irradiance;
    auto* light = root.createComponent<EnvironmentLight>();
    light->environmentTexture = &environment;
    light->irradianceTexture = &irradiance;
    aspect->tracker<Entity>()->track(&root);
    EXPECT_EQ(added<EnvironmentLight>(), std::vector<EnvironmentLight*>{light});
    const std::vector<Texture*> textures = added<Texture>();
    EXPECT_NE(std::find(textures.begin(), textures.end(), &environment), textures.end());
    EXPECT_NE(std::find(textures.begin(), textures.end(), &irradiance), textures.end());
    aspect->untrackAll();
}

// The trackers let go of every signal with the aspect: objects that outlive it can still change
// and be destroyed.
TEST_F(RenderAspectTracking, ADestroyedAspectHearsNothingMore)
{
    auto child = std::make_unique<Entity>();
    Entity* lateChild = child.get();
    aspect->tracker<Entity>()->track(&root);
    aspect.reset();

    // A slot left behind would write into the destroyed trackers: the sanitizer run reports it.
    int announced = 0;
    meshRenderer->changed.connect([&announced](MeshRenderer*) { ++announced; });
    meshRenderer->drawCommands = std::vector<MeshRenderer::DrawCommand>{{3}};
    material.setTexture(3, 0, nullptr);
    mesh.indexBuffer = nullptr;
    root.addChild(std::move(child));
    root.takeChild(lateChild).reset();
    EXPECT_EQ(announced, 3); // its draw commands, its material, its mesh
}

} // namespace
