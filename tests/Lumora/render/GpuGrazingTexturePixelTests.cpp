#include "TestShaders.h"

#include <Lumora/gui/Entity.h>
#include <Lumora/gui/Material.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/SpirVSourceShaderProgram.h>
#include <Lumora/gui/StereoCamera.h>
#include <Lumora/gui/Texture2D.h>
#include <Lumora/gui/Transform.h>
#include <Lumora/gui/render/Renderer.h>
#include <Lumora/gui/render/StereoViewPath.h>

#include <tests/Lumora/support/StereoScene.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

using namespace Lumora;
using LumoraTest::ExpectedPixel;

namespace {

constexpr uint32_t width = 64;
constexpr uint32_t height = 32;
constexpr uint32_t textureSide = 64;
constexpr std::array<uint8_t, 4> red{255, 0, 0, 255};
constexpr std::array<uint8_t, 4> blue{0, 0, 255, 255};

// A floor 0.1 below eyes at z = 5 that look down -Z: x in [-1, 1], from z = 4.7 to z = -200. Its
// texture is red for u < 0.5 and blue beyond, u running with x, v with depth: every fragment of the
// lower half of an eye sees it at under 12.5 degrees, and its far part at a fraction of one, so
// each fragment's footprint in the texture is long and thin.
class GpuGrazingTexturePixels : public LumoraTest::StereoScene
{
protected:
    void SetUp() override
    {
        StereoScene::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        install(width, height);
        camera.interocularDistance = 0.06f;
        camera.convergenceDistance = 3.0f;
        camera.lens()->aspectRatio = float(width) / float(height);
        camera.transform()->worldMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 5));
        algorithm->camera = &camera;

        for (uint32_t y = 0; y < textureSide; ++y) {
            for (uint32_t x = 0; x < textureSide; ++x) {
                const std::array<uint8_t, 4>& color = x < textureSide / 2 ? red : blue;
                std::memcpy(&texels[(y * textureSide + x) * 4], color.data(), 4);
            }
        }
        texture.width = textureSide;
        texture.height = textureSide;
        texture.format = OxGpu::Format::R8G8B8A8_UNORM;
        texture.addressModeU = Texture::AddressMode::ClampToEdge;
        texture.addressModeV = Texture::AddressMode::ClampToEdge;
        texture.dataSize = texels.size();
        texture.data = texels.data();

        // x, y, z, u, v
        const float floorY = -0.1f;
        const std::array<float, 30> vertices{-1, floorY, 4.7f, 0, 0, 1,  floorY, 4.7f, 1, 0,
                                             1,  floorY, -200, 1, 1, -1, floorY, -200, 0, 1,
                                             -1, floorY, 4.7f, 0, 0, 1,  floorY, -200, 1, 1};
        OxUtils::ByteArray bytes(sizeof(vertices), 0);
        std::memcpy(bytes.data(), vertices.data(), sizeof(vertices));
        mesh.setVertexData({bytes});
        mesh.vertexFormat = OxGpu::VertexOptions{{{0, 5 * sizeof(float), OxGpu::VertexRate::Vertex}},
                                                 {{0, 0, OxGpu::Format::R32G32B32_SFLOAT, 0},
                                                  {1, 0, OxGpu::Format::R32G32_SFLOAT, 3 * sizeof(float)}}};
        const std::string folder =
            Render::stereoViewPathFolder(renderer->deviceDecisions().stereoViewPath.value);
        program.vertexSource = testShaderCode(folder + "textured_stereo_camera.vert.spv");
        program.fragmentSource = testShaderCode("texture_coord.frag.spv");
        material.shaderProgram = &program;
        material.setTexture(2, 0, &texture);

        auto entity = std::make_unique<Entity>();
        entity->createComponent<Transform>()->worldMatrix = glm::mat4(1.0f);
        MeshRenderer* meshRenderer = entity->createComponent<MeshRenderer>();
        meshRenderer->mesh = &mesh;
        meshRenderer->material = &material;
        root->addChild(std::move(entity));
    }

    // Outlive the engine, which StereoScene::TearDown destroys.
    StereoCamera camera;
    std::array<uint8_t, textureSide * textureSide * 4> texels{};
    Texture2D texture;
    Mesh mesh;
    SpirVSourceShaderProgram program;
    Material material;
};

// Each eye shows the floor's two colours on either side, from its near edge towards the
// horizon, and the clear colour above it.
TEST_F(GpuGrazingTexturePixels, BothEyesShowTheTexturesColours)
{
    runFrames(3);
    std::vector<ExpectedPixel> pixels;
    for (uint32_t eye = 0; eye < 2; ++eye) {
        const uint32_t left = eye * width;
        // Rows 31, 25 and 21 see the floor at about 12, 8 and 5 degrees.
        for (uint32_t row : {31u, 25u, 21u}) {
            pixels.push_back({left + 4, row, red});
            pixels.push_back({left + width - 5, row, blue});
        }
        pixels.push_back({left + width / 2, 2, LumoraTest::clearGrey});
    }
    expectPixels(capture(stereoTarget), pixels);
}

} // namespace
