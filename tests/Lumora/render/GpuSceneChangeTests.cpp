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
#include <memory>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of live heap bytes (GCC installs no header declaring it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace Lumora;
using LumoraTest::Capture;
using Mode = StereoForwardAlgorithm::CompositingMode;

namespace {

constexpr uint32_t width = 32;
constexpr uint32_t height = 32;
using LumoraTest::clearGrey;
using LumoraTest::fullView;
using LumoraTest::leftEyeRed;

using LumoraTest::topLeftQuarter;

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

// Changes keep coming while frames are skipped (here the engine stops; a window without area
// does the same); the first frame drawn afterwards must copy each buffer once, with its latest
// data: two copies into the same bytes race with each other.
TEST_F(GpuSceneChanges, ChangesMadeWhileFramesAreSkippedAreUploadedOnce)
{
    install(width, height);
    algorithm->compositingMode = Mode::LeftEye;
    Buffer* vertices = addRedMesh(topLeftQuarter)->vertexBuffers.get().at(0);
    expectPixels(leftEye(), {{4, 4, leftEyeRed}, {28, 28, clearGrey}}, "before");

    engine->running = false;
    for (const std::vector<glm::vec3>* positions : {&fullView, &topLeftQuarter, &fullView}) {
        vertices->data = bytesOf(positions->data(), positions->size() * sizeof(glm::vec3));
        runFrames(1);
    }
    EXPECT_EQ(renderer->bufferStorage()->pendingUploads.size(), 1u);
    engine->running = true;
    expectPixels(leftEye(), {{4, 4, leftEyeRed}, {28, 28, leftEyeRed}, {28, 4, leftEyeRed}}, "after");
}

// A buffer's size only grows; after shorter data the draw must still count only what it holds,
// not the stale bytes behind it (here: the top-right triangle).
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
    expectPixels(leftEye(), {{2, 28, leftEyeRed}, {28, 2, leftEyeRed}}, "whole");

    if (indexed) {
        const std::array<uint32_t, 3> first{0, 1, 2};
        mesh->indexBuffer.get()->data = bytesOf(first.data(), sizeof first);
    } else {
        mesh->vertexBuffers.get().at(0)->data = bytesOf(fullView.data(), 3 * sizeof(glm::vec3));
    }
    expectPixels(leftEye(), {{2, 28, leftEyeRed}, {28, 2, clearGrey}}, "shorter");
}

// The prefix puts the cases under the gpu label.
INSTANTIATE_TEST_SUITE_P(GpuScene, ShorterMeshData, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Indices" : "Vertices");
                         });

// What each frame of a long run brings: an entity with a mesh, a 2x2 texture of one colour and a
// material of its own, drawn with the scene's one program.
struct Visitor
{
    Visitor(uint8_t red, ShaderProgram* program)
    {
        for (size_t i = 0; i < texels.size(); i += 4) {
            texels[i] = red;
            texels[i + 1] = 200;
            texels[i + 3] = 255;
        }
        texture.width = 2;
        texture.height = 2;
        texture.format = OxGpu::Format::R8G8B8A8_UNORM;
        texture.dataSize = texels.size();
        texture.data = texels.data();
        mesh.setVertexData({bytesOf(fullView.data(), fullView.size() * sizeof(glm::vec3))});
        mesh.vertexFormat = OxGpu::VertexOptions{{{0, sizeof(glm::vec3), OxGpu::VertexRate::Vertex}},
                                                 {{0, 0, OxGpu::Format::R32G32B32_SFLOAT, 0}}};
        material.shaderProgram = program;
        material.setTexture(0, 0, &texture);
    }

    std::array<uint8_t, 16> texels{};
    Texture2D texture;
    Mesh mesh;
    Material material;
};

// Under AddressSanitizer freed memory waits in its quarantine, so resident memory grows without
// any leak; its count of live heap bytes stands in then.
uint64_t memoryInUse()
{
#if defined(__SANITIZE_ADDRESS__)
    return __sanitizer_get_current_allocated_bytes();
#else
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoull(line.substr(6)) * 1024;
    }
    return 0;
#endif
}

// Everything a frame makes is released once the two frames in flight are done with it, so after
// a warm-up (pipelines, staging buffers, pools and caches at their working size) memory stays
// put. The bound, 1 MiB over 800 frames (1.3 KiB a frame), lies well above what the run drifts
// by (about 0.25 KiB a frame) and below any per-frame leak of a driver object: the
// synchronisation validation alone kept 3 KiB for every command buffer ever allocated, three a
// frame here, while command buffers were allocated afresh for each recording.
TEST_F(GpuSceneChanges, AThousandFramesOfChangesKeepMemoryFlat)
{
    constexpr int frames = 1000;
    constexpr int warmUp = 200;
    constexpr uint64_t bound = 1 << 20;
    install(width, height);
    algorithm->compositingMode = Mode::LeftEye;
    SpirVSourceShaderProgram program;
    program.vertexSource = shaderCode("view_color.vert");
    program.fragmentSource = shaderCode("texture_color.frag");

    std::unique_ptr<Visitor> visitor;
    Entity* entity = nullptr;
    uint64_t afterWarmUp = 0;
    for (int frame = 0; frame < frames; ++frame) {
        if (entity)
            root->takeChild(entity).reset();
        visitor = std::make_unique<Visitor>(uint8_t(frame), &program);
        auto made = std::make_unique<Entity>();
        MeshRenderer* meshRenderer = made->createComponent<MeshRenderer>();
        meshRenderer->mesh = &visitor->mesh;
        meshRenderer->material = &visitor->material;
        entity = root->addChild(std::move(made));
        runFrames(1);
        if (frame == warmUp)
            afterWarmUp = memoryInUse();
    }
    const uint64_t atTheEnd = memoryInUse();
    EXPECT_LE(atTheEnd, afterWarmUp + bound)
        << "grew by " << (atTheEnd - afterWarmUp) / 1024 << " KiB over " << frames - warmUp << " frames";
    // The last visitor's colour is on screen.
    expectPixels(capture(compositingTarget), {{4, 4, {uint8_t(frames - 1), 200, 0, 255}}});

    root->takeChild(entity).reset();
    visitor.reset();
    runFrames(2);
}

} // namespace
