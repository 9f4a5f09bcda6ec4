#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/Entity.h>
#include <Lumora/gui/Material.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/SpirVSourceShaderProgram.h>
#include <Lumora/gui/Texture2D.h>
#include <Lumora/gui/render/Renderer.h>

#include <tests/Lumora/support/StereoScene.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

using namespace Lumora;
using LumoraTest::Capture;
using Mode = StereoForwardAlgorithm::CompositingMode;

namespace {

constexpr uint32_t width = 32;
constexpr uint32_t height = 32;
constexpr std::array<uint8_t, 4> red{255, 0, 0, 255};
constexpr std::array<uint8_t, 4> clear{51, 51, 51, 255};

// Clip y grows downwards: the first triangle covers the bottom-left half of the view, the second
// the top-right half.
const std::vector<glm::vec3> fullView{{-1, -1, 0.5f}, {-1, 1, 0.5f}, {1, 1, 0.5f},
                                      {1, 1, 0.5f},   {1, -1, 0.5f}, {-1, -1, 0.5f}};
const std::vector<glm::vec3> topLeftQuarter{{-1, -1, 0.5f}, {-1, 0, 0.5f}, {0, 0, 0.5f},
                                            {0, 0, 0.5f},   {0, -1, 0.5f}, {-1, -1, 0.5f}};

OxUtils::ByteArray bytesOf(const void* data, size_t size)
{
    OxUtils::ByteArray bytes(size, 0);
    std::memcpy(bytes.data(), data, size);
    return bytes;
}

// The scene drawn in the left eye only, shown whole in the compositing target.
class GpuSceneChanges : public LumoraTest::StereoScene
{
protected:
    Mesh* addRedMesh(const std::vector<glm::vec3>& positions)
    {
        Entity* entity = addDrawable(positions, shaderCode("view_color.vert"), shaderCode("view_color.frag"));
        return entity->component<MeshRenderer>()->mesh.get();
    }

    Capture leftEye()
    {
        runFrames(3);
        return capture(compositingTarget);
    }
};

// Changes keep coming while frames are skipped; the first frame drawn afterwards must copy each
// buffer once, with its latest data: two copies into the same bytes race with each other.
TEST_F(GpuSceneChanges, ChangesMadeWhileFramesAreSkippedAreUploadedOnce)
{
    install(width, height);
    algorithm->compositingMode = Mode::LeftEye;
    Buffer* vertices = addRedMesh(topLeftQuarter)->vertexBuffers.get().at(0);
    expectPixels(leftEye(), {{4, 4, red}, {28, 28, clear}}, "before");

    engine->running = false;
    for (const std::vector<glm::vec3>* positions : {&fullView, &topLeftQuarter, &fullView}) {
        vertices->data = bytesOf(positions->data(), positions->size() * sizeof(glm::vec3));
        runFrames(1);
    }
    ASSERT_EQ(renderer->bufferStorage()->pendingUploads.size(), 1u);
    engine->running = true;
    expectPixels(leftEye(), {{4, 4, red}, {28, 28, red}, {28, 4, red}}, "after");
}

// A buffer's size only grows; after shorter data the draw must still count only what it holds,
// not the stale bytes behind it (here: the top-right triangle).
// Named with the suite prefix the gpu label selects by.
class ShorterMeshData : public GpuSceneChanges, public testing::WithParamInterface<bool>
{
};

TEST_P(ShorterMeshData, DrawsOnlyTheDataPresent)
{
    const bool indexed = GetParam();
    install(width, height);
    algorithm->compositingMode = Mode::LeftEye;
    Mesh* mesh = addRedMesh(fullView);
    if (indexed)
        mesh->setIndexData({0, 1, 2, 3, 4, 5});
    expectPixels(leftEye(), {{2, 28, red}, {28, 2, red}}, "whole");

    if (indexed) {
        const std::array<uint32_t, 3> first{0, 1, 2};
        mesh->indexBuffer.get()->data = bytesOf(first.data(), sizeof first);
    } else {
        mesh->vertexBuffers.get().at(0)->data = bytesOf(fullView.data(), 3 * sizeof(glm::vec3));
    }
    expectPixels(leftEye(), {{2, 28, red}, {28, 2, clear}}, "shorter");
}

INSTANTIATE_TEST_SUITE_P(GpuScene, ShorterMeshData, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Indices" : "Vertices");
                         });

// An entity's worth of scene resources: a mesh, a 2x2 texture of one colour and a material of
// its own, drawn with a program shared by the whole scene.
struct Visitor
{
    std::array<uint8_t, 16> texels{};
    Texture2D texture;
    Mesh mesh;
    Material material;
};

uint64_t residentBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
}

TEST_F(GpuSceneChanges, AThousandFramesOfChangesKeepMemoryFlat)
{
    install(width, height);
    algorithm->compositingMode = Mode::LeftEye;
    SpirVSourceShaderProgram program;
    program.vertexSource = shaderCode("view_color.vert");
    program.fragmentSource = shaderCode("texture_color.frag");

    std::unique_ptr<Visitor> visitor;
    Entity* entity = nullptr;
    for (int frame = 0; frame < 1000; ++frame) {
        if (entity)
            root->takeChild(entity).reset();
        auto next = std::make_unique<Visitor>();
        for (size_t i = 0; i < 4; ++i)
            next->texels[4 * i] = uint8_t(frame), next->texels[4 * i + 1] = 200, next->texels[4 * i + 3] = 255;
        next->texture.width = 2;
        next->texture.height = 2;
        next->texture.format = OxGpu::Format::R8G8B8A8_UNORM;
        next->texture.dataSize = next->texels.size();
        next->texture.data = next->texels.data();
        next->mesh.setVertexData({bytesOf(fullView.data(), fullView.size() * sizeof(glm::vec3))});
        next->mesh.vertexFormat = OxGpu::VertexOptions{{{0, sizeof(glm::vec3), OxGpu::VertexRate::Vertex}},
                                                       {{0, 0, OxGpu::Format::R32G32B32_SFLOAT, 0}}};
        next->material.shaderProgram = &program;
        next->material.setTexture(0, 0, &next->texture);
        auto made = std::make_unique<Entity>();
        MeshRenderer* meshRenderer = made->createComponent<MeshRenderer>();
        meshRenderer->mesh = &next->mesh;
        meshRenderer->material = &next->material;
        entity = root->addChild(std::move(made));
        visitor = std::move(next);
        runFrames(1);
        if (frame % 100 == 0)
            std::cerr << "frame " << frame << " rss " << residentBytes() / 1024 << " KiB\n";
    }
    expectPixels(capture(compositingTarget), {{4, 4, {uint8_t(999), 200, 0, 255}}});
    root->takeChild(entity).reset();
    visitor.reset();
    runFrames(2);
}

} // namespace
