/*
 * Renders a two-triangle mesh with damaged vertex data through three materials and checks that the
 * undamaged triangle still appears in each eye. The parameters cross a material factory with a
 * function that spoils three vertices, giving 3 x 8 = 24 tests. Each test fills the vertex array,
 * spoils its second half, uploads it, builds the material on the entity that owns it, runs frames,
 * then reads one pixel per eye from the captured target. The entity points at buffers and controls
 * held by the fixture, so it is removed before the test ends.
 */
#include "AppStereoScene.h"
#include "MarkerTestSupport.h"

#include <renderer/lumora/GlossyMaterial.h>
#include <renderer/lumora/PhongMaterial.h>
#include <renderer/lumora/ShaderPair.h>
#include <renderer/lumora/SkyboxMaterial.h>

#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/Entity.h>
#include <Lumora/gui/Light.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/SpirVShaderProgram.h>
#include <Lumora/gui/StereoCamera.h>
#include <Lumora/gui/StereoCameraLens.h>
#include <Lumora/gui/Texture2D.h>
#include <Lumora/gui/Transform.h>
#include <tests/Lumora/support/StereoScene.h>

#include <glm/glm.hpp>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using LumoraTest::Capture;

namespace {

// Size of one eye's picture. The capture puts the eyes side by side, so the right eye starts at
// column 64.
constexpr uint32_t width = 64;
constexpr uint32_t height = 32;
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// Three floats per field, 36 bytes in all with no padding. The vertex format in the test describes
// this layout, so the two must change together.
struct Vertex
{
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec3 texCoord;
};

// The application's shading programs over bad vertex data, as files from other tools bring it.
struct ProgramCase
{
    const char* name;
    // The material belongs to the owner entity and the returned pointer only borrows it. A factory
    // may use both entries of the controls array or neither.
    std::function<Lumora::Material*(Lumora::Entity& owner, OxBindings::Property<float>* controls)> make;
};

struct DataCase
{
    const char* name;
    // Applied to the second triangle; the first stays good.
    std::function<void(Vertex*)> spoil;
};

using DegenerateCase = std::tuple<ProgramCase, DataCase>;

// GoogleTest finds this through the namespace of the tuple's template arguments, so it has to stay
// beside the two structs. Without it a failure would print them as raw bytes.
void PrintTo(const DegenerateCase& c, std::ostream* out)
{
    *out << std::get<0>(c).name << " over " << std::get<1>(c).name;
}

std::vector<ProgramCase> programs()
{
    const auto phong = [](const char* pair, bool textured) {
        // Captured by value because this closure outlives the call to programs(). The pair name is
        // a string literal, so its pointer stays valid too.
        return [pair, textured](Lumora::Entity& owner, OxBindings::Property<float>* controls) {
            tvk::lumora::PhongData data;
            data.ambient = {0.05f, 0.05f, 0.05f, 1.0f};
            data.diffuse = {0.8f, 0.8f, 0.8f, 1.0f};
            data.specular = {0.5f, 0.5f, 0.5f, 1.0f};
            data.shininess = 20.0f;
            data.contrast = 0.5f;
            auto* material = owner.createChild<tvk::lumora::PhongMaterial>(&controls[0], &controls[1], data);
            material->shaderProgram =
                static_cast<Lumora::ShaderProgram*>(tvk::lumora::createShaderPair(*material, pair));
            if (textured) {
                // Also a child of the owner, so the texture goes away together with the material
                // that uses it.
                auto* texture = owner.createChild<Lumora::Texture2D>();
                texture->setPath("assets/normal.png");
                material->setTexture(4, 0, texture);
            }
            return static_cast<Lumora::Material*>(material);
        };
    };
    const auto glossy = [](Lumora::Entity& owner, OxBindings::Property<float>*) -> Lumora::Material* {
        tvk::lumora::GlossyData data;
        data.params0 = {1.0f, 1.0f, 5.0f, 1.0f};
        data.params1 = {0.5f, 0.5f, 0.5f, 0.0f};
        data.params2 = {1.0f, 1.0f, 1.0f, 1.0f};
        data.params3 = {0.2f, 0.2f, 0.2f, 0.0f};
        data.params4 = {0.0f, 0.0f, 0.0f, 1.0f};
        data.params5 = {0.04f, 1.0f, 1.0f, 0.0f};
        return owner.adoptObject(std::make_unique<tvk::lumora::GlossyMaterial>(
            tvk::lumora::MaterialTextures{"white.png", "normal.png", "normal.png"}, data));
    };
    return {{"Phong", phong("multiview.phong", false)},
            {"TexturedPhong", phong("multiview.phong.texture", true)},
            {"Glossy", glossy}};
}

// Spoiling one vertex is enough for NaN: interpolation is a weighted sum of the three corners, so
// the bad value spreads over the triangle's pixels. A zero normal has no length, so normalising it
// divides by zero.
std::vector<DataCase> dataCases()
{
    return {
        {"ZeroNormals", [](Vertex* v) { v[0].normal = v[1].normal = v[2].normal = glm::vec3(0.0f); }},
        {"NaNNormals", [](Vertex* v) { v[1].normal = glm::vec3(nan); }},
        {"NaNTextureCoordinates", [](Vertex* v) { v[2].texCoord = glm::vec3(nan); }},
        {"InfiniteTextureCoordinates", [](Vertex* v) { v[1].texCoord = glm::vec3(infinity, -infinity, 0); }},
        {"HugeTextureCoordinates",
         [](Vertex* v) {
             // Finite, but its square would be 1e60, far past the float limit of about 3.4e38. The
             // 1e-30 on the next vertex squares to zero instead.
             v[1].texCoord = glm::vec3(1e30f, 0, 0);
             v[2].texCoord = glm::vec3(0, 1e-30f, 0);
         }},
        {"EdgeOnTriangle",
         [](Vertex* v) {
             // Seen edge-on: its texture coordinates change without bound across a pixel.
             v[0].position = {0.2f, -0.5f, 0.0f};
             // All three corners share x 0.2, so a depth of 3 units is squeezed into a pixel or
             // two of width.
             v[1].position = {0.2f, 0.5f, 0.0f};
             v[2].position = {0.2f, 0.0f, -3.0f};
             v[2].texCoord = {1e6f, 1e6f, 0};
         }},
        {"CollapsedTriangle", [](Vertex* v) { v[1].position = v[2].position = v[0].position; }},
        {"NaNPosition", [](Vertex* v) { v[0].position = glm::vec3(nan, 0, 0); }},
    };
}

// Two triangles side by side facing the camera: the first with sound data, the second spoilt.
// Every frame finishes (a shader operation undefined for these inputs could spin the device),
// without a validation message, and the sound triangle still shows in both eyes.
class GpuDegenerateInputs : public AppStereoScene,
                            public ::testing::WithParamInterface<DegenerateCase>
{
protected:
    RuntimeFolder runtime;
    Lumora::StereoCamera camera;
    OxBindings::Property<float> controls[2]{OxBindings::Property<float>{0.0f},
                                            OxBindings::Property<float>{0.5f}};
    Lumora::Buffer vertices;
    // Holds a plain pointer to vertices and is declared after it, so it is destroyed first.
    Lumora::Mesh mesh;
};

TEST_P(GpuDegenerateInputs, EveryFrameFinishesAndTheSoundTriangleShows)
{
    const auto& [program, data] = GetParam();
    install(width, height, Lumora::SamplesCount::Samples4);
    camera.lens()->setPerspectiveProjection(45.0f, float(width) / float(height), 0.1f, 100.0f);
    camera.interocularDistance = 0.1f;
    // Equal to the camera's distance from the triangles' plane, which puts them at zero parallax.
    camera.convergenceDistance = 3.0f;
    placeCamera(camera, {0, 0, 3}, {0, 0, 0});
    algorithm->camera = &camera;

    for (const glm::vec3 direction : {glm::vec3(-1, -1, -1), glm::vec3(1, 1, -1)}) {
        auto* light = root->createComponent<Lumora::Light>();
        light->type = Lumora::Light::Type::Directional;
        light->direction = glm::normalize(direction);
        light->intensity = 0.5f;
    }

    std::vector<Vertex> triangles{
        {{-1.2f, -0.5f, 0}, {0, 0, 1}, {0, 0, 0}},   {{-0.2f, -0.5f, 0}, {0, 0, 1}, {1, 0, 0}},
        {{-0.7f, 0.5f, 0}, {0, 0, 1}, {0.5f, 1, 0}}, {{0.2f, -0.5f, 0}, {0, 0, 1}, {0, 0, 0}},
        {{1.2f, -0.5f, 0}, {0, 0, 1}, {1, 0, 0}},    {{0.7f, 0.5f, 0}, {0, 0, 1}, {0.5f, 1, 0}}};
    // Entries 3 to 5 are the second triangle. A spoiler may index only 0 to 2, since there is
    // nothing after them.
    data.spoil(&triangles[3]);
    OxUtils::ByteArray bytes(triangles.size() * sizeof(Vertex), 0);
    std::memcpy(bytes.data(), triangles.data(), bytes.size());
    vertices.data = bytes;
    // GPU-only memory is filled by a copy, which needs the transfer destination flag beside the
    // vertex one.
    vertices.usage = OxGpu::Flags(OxGpu::BufferUsageFlagBits::VertexBufferBit) |
                     OxGpu::Flags(OxGpu::BufferUsageFlagBits::TransferDstBit);
    vertices.memoryUsage = OxGpu::MemoryUsage::GpuOnly;
    mesh.vertexBuffers = std::vector<Lumora::Buffer*>{&vertices};
    // One interleaved buffer with a stride of 36: position at 0, normal at 12, texture coordinates
    // at 24.
    mesh.vertexFormat =
        OxGpu::VertexOptions{{{0, sizeof(Vertex), OxGpu::VertexRate::Vertex}},
                             {{0, 0, OxGpu::Format::R32G32B32_SFLOAT, 0},
                              {1, 0, OxGpu::Format::R32G32B32_SFLOAT, offsetof(Vertex, normal)},
                              {2, 0, OxGpu::Format::R32G32B32_SFLOAT, offsetof(Vertex, texCoord)}}};

    auto entity = std::make_unique<Lumora::Entity>();
    entity->createComponent<Lumora::Transform>();
    Lumora::Material* material = program.make(*entity, controls);
    auto* meshRenderer = entity->createComponent<Lumora::MeshRenderer>();
    meshRenderer->mesh = &mesh;
    meshRenderer->material = material;
    // The unique_ptr is empty after the move, so this pointer is kept for removing the entity
    // later.
    Lumora::Entity* drawn = root->addChild(std::move(entity));

    runFrames(3);
    const Capture stereo = capture(stereoTarget);
    ASSERT_FALSE(stereo.empty());
    // The sound triangle's middle, seen from each eye.
    for (uint32_t eye = 0; eye < 2; ++eye) {
        const glm::mat4 viewProjection =
            eye == 0 ? camera.lens()->leftEyeProjectionMatrix.get() * camera.leftEyeViewMatrix.get()
                     : camera.lens()->rightEyeProjectionMatrix.get() * camera.rightEyeViewMatrix.get();
        // At y -0.15 the sound triangle spans x from -1.025 to -0.375, so this point lies well
        // inside its edges.
        const glm::vec4 clip = viewProjection * glm::vec4(-0.7f, -0.15f, 0.0f, 1.0f);
        // Maps -1..1 to pixels: a ratio of -0.28 gives 0.36 x 64, column 23, which the right eye
        // reads at 87.
        const uint32_t x = uint32_t((clip.x / clip.w + 1.0f) / 2.0f * width);
        const uint32_t y = uint32_t((clip.y / clip.w + 1.0f) / 2.0f * height);
        const auto pixel = stereo.pixel(eye * width + x, y);
        // 51 is the background grey, 0.2 x 255. A different colour passes, so this proves coverage
        // and not correct shading. It does not stop the test, so both eyes are checked and the
        // picture can still be saved.
        EXPECT_NE(pixel, (std::array<uint8_t, 4>{51, 51, 51, 255})) << "eye " << eye << ": nothing drawn";
    }
    if (HasFailure())
        stereo.save(std::string("GpuDegenerateInputs_") + program.name + "_" + data.name);
    // Destroys the entity while the mesh, buffer and controls it refers to still exist, then draws
    // two frames without it.
    root->takeChild(drawn).reset();
    runFrames(2);
}

INSTANTIATE_TEST_SUITE_P(GpuShaders, GpuDegenerateInputs,
                         ::testing::Combine(::testing::ValuesIn(programs()),
                                            ::testing::ValuesIn(dataCases())),
                         [](const auto& info) {
                             // Gives names such as Phong_ZeroNormals. GoogleTest accepts only
                             // letters, digits and underscores here, and the names must be unique.
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    std::get<1>(info.param).name;
                         });

} // namespace
