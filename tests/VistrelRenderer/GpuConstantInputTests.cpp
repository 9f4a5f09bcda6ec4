/*
 * Renders a quad that has positions only with two of the application's materials and compares
 * pixels of both eyes with the plain material colour. Each case supplies a function that makes its
 * material, since the cases are listed before any test has set up its scene. The test installs the
 * scene, draws a few frames, captures the stereo target and then takes the quad out again before
 * the material is destroyed.
 */
#include "AppStereoScene.h"
#include "MarkerTestSupport.h"

#include <renderer/lumora/GlossyMaterial.h>
#include <renderer/lumora/PhongMaterial.h>
#include <renderer/lumora/ShaderPair.h>

#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/SpirVShaderProgram.h>
#include <Lumora/gui/StereoCamera.h>
#include <Lumora/gui/StereoCameraLens.h>
#include <tests/Lumora/support/StereoScene.h>

#include <glm/glm.hpp>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using LumoraTest::Capture;
using LumoraTest::ExpectedPixel;

namespace {

// The size of one eye's picture. The capture holds both side by side and is twice as wide.
constexpr uint32_t width = 64;
constexpr uint32_t height = 32;

// A material drawing a mesh that carries positions only.
struct InputCase
{
    const char* name;
    // Receives the fixture's gain and contrast by address. The fixture outlives the material,
    // which is local to the test.
    std::function<std::unique_ptr<Lumora::Material>(const OxBindings::Property<float>*,
                                                    const OxBindings::Property<float>*)>
        make;
    // What the shading gives a surface without normals: its colour unlit.
    std::array<uint8_t, 4> expected;
};

// GoogleTest finds this by its name in the namespace of InputCase and prints the case name;
// otherwise a failure would show the raw bytes of the struct.
void PrintTo(const InputCase& c, std::ostream* out)
{
    *out << c.name;
}

std::vector<InputCase> inputCases()
{
    return {
        {"PhongWithoutNormals",
         [](const auto* evGain, const auto* contrast) {
             tvk::lumora::PhongData data;
             // Ambient and diffuse add up to the expected colour: 0.1 + 0.5 = 0.6, times 255 is
             // 153; 0.4 gives 102 and 0.2 gives 51.
             data.ambient = {0.1f, 0.1f, 0.1f, 1.0f};
             data.diffuse = {0.5f, 0.3f, 0.1f, 1.0f};
             data.contrast = 0.5f;
             auto material = std::make_unique<tvk::lumora::PhongMaterial>(evGain, contrast, data);
             material->shaderProgram = static_cast<Lumora::ShaderProgram*>(
                 tvk::lumora::createShaderPair(*material, "multiview.phong"));
             return material;
         },
         {153, 102, 51, 255}},
        {"GlossyWithoutNormalsOrTextureCoordinates",
         [](const auto*, const auto*) -> std::unique_ptr<Lumora::Material> {
             tvk::lumora::GlossyData data;
             // The first three values come out as the colour: 0.2, 0.4 and 0.6 times 255 are 51,
             // 102 and 153.
             data.params1 = {0.2f, 0.4f, 0.6f, 0.0f};
             data.params5 = {0.0f, 1.0f, 0.0f, 0.0f};
             return std::make_unique<tvk::lumora::GlossyMaterial>(
                 tvk::lumora::MaterialTextures{"white.png", "white.png", "normal.png"}, data);
         },
         {51, 102, 153, 255}},
    };
}

// The application's shader pairs drawing a quad whose mesh gives positions only: the inputs the
// shaders read beyond them come from the constant stream, without a validation message, and the
// quad shows its colour unlit in both eyes.
class GpuConstantInputs : public AppStereoScene, public ::testing::WithParamInterface<InputCase>
{
protected:
    RuntimeFolder runtime;
    Lumora::StereoCamera camera;
    OxBindings::Property<float> evGain{0.0f};
    OxBindings::Property<float> contrast{0.5f};
};

TEST_P(GpuConstantInputs, MissingVertexInputsReadTheConstantStream)
{
    install(width, height);
    camera.lens()->setPerspectiveProjection(45.0f, float(width) / float(height), 0.1f, 100.0f);
    camera.interocularDistance = 0.1f;
    // The quad at z 0 is 5 units from the camera at z 5, exactly on the convergence plane, so both
    // eyes see it in the same place despite their distance.
    camera.convergenceDistance = 5.0f;
    placeCamera(camera, {0, 0, 5}, {0, 0, 0});
    algorithm->camera = &camera;

    const std::unique_ptr<Lumora::Material> material = GetParam().make(&evGain, &contrast);
    // At this distance the view is about 4.1 units high and the quad 2, so it covers the middle of
    // each picture but not the corners.
    const std::vector<glm::vec3> quad{{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}};
    Lumora::Entity* entity = addDrawable(quad, {}, {});
    entity->component<Lumora::MeshRenderer>()->material = material.get();
    runFrames(3);
    // The left eye's middle is at x 32 and the right eye's at 64 + 32 = 96. The two corner pixels
    // lie outside the quad and must show the background, so a quad that fills the picture fails
    // too.
    expectPixels(capture(stereoTarget), {{width / 2, height / 2, GetParam().expected, 3},
                                         {width + width / 2, height / 2, GetParam().expected, 3},
                                         {1, 1, {51, 51, 51, 255}},
                                         {width + 1, 1, {51, 51, 51, 255}}});
    // The entity only borrows the material, so the pointer is cleared before the local owner
    // destroys it at the end of the test.
    entity->component<Lumora::MeshRenderer>()->material = nullptr;
    root->takeChild(entity).reset();
    // These frames run while the material still exists, so rendering can take in the removal
    // first.
    runFrames(2);
}

INSTANTIATE_TEST_SUITE_P(GpuMaterials, GpuConstantInputs, ::testing::ValuesIn(inputCases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
