#include "AppStereoScene.h"
#include "MarkerTestSupport.h"

#include <renderer/lumora/Cursor.h>
#include <renderer/lumora/PickingApplicationLayer.h>

#include <Lumora/gui/SpatialAspect.h>
#include <Lumora/gui/StereoCamera.h>
#include <Lumora/gui/TriangleBoundingVolume.h>
#include <tests/Lumora/PositionRenderer.h>
#include <tests/Lumora/support/StereoScene.h>

#include <glm/glm.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

using LumoraTest::Capture;
using tvk::CursorType;
using tvk::lumora::Cursor;
using tvk::lumora::PickingApplicationLayer;

namespace {

constexpr uint32_t width = 160;
constexpr uint32_t height = 120;

// Where the red pixels of one eye's layer lie: their bounding box.
struct RedPixels
{
    uint32_t count = 0;
    uint32_t minX = UINT32_MAX;
    uint32_t minY = UINT32_MAX;
    uint32_t maxX = 0;
    uint32_t maxY = 0;

    glm::vec2 centre() const
    {
        return {(float(minX) + float(maxX) + 1.0f) / 2, (float(minY) + float(maxY) + 1.0f) / 2};
    }
};

RedPixels redPixelsOf(const Capture& image, uint32_t layer)
{
    RedPixels red;
    const uint32_t first = layer * image.layerWidth();
    for (uint32_t y = 0; y < image.height(); ++y) {
        for (uint32_t x = 0; x < image.layerWidth(); ++x) {
            const auto pixel = image.pixel(first + x, y);
            if (pixel[0] < 200 || pixel[1] > 60 || pixel[2] > 60)
                continue;
            ++red.count;
            red.minX = std::min(red.minX, x);
            red.minY = std::min(red.minY, y);
            red.maxX = std::max(red.maxX, x);
            red.maxY = std::max(red.maxY, y);
        }
    }
    return red;
}

// The presenter's cursor in a stereo scene: a camera ten units in front of a large quad at z 0
// that only the picking sees, eyes converging at four units so the cursor on the quad lies
// behind the convergence plane and the two eyes see it apart.
class GpuCursorPixels : public AppStereoScene
{
protected:
    void SetUp() override
    {
        AppStereoScene::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        install(width, height);
        spatial = engine->registerAspect(std::make_unique<Lumora::SpatialAspect>());
        // A fresh root, so that the spatial aspect registered after the harness's root tracks it.
        engine->setRootEntity(std::make_unique<Lumora::Entity>());
        root = engine->rootEntity();
        picking = engine->addApplicationLayer(std::make_unique<PickingApplicationLayer>(spatial));

        camera.lens()->setPerspectiveProjection(45.0f, float(width) / float(height), 0.1f, 100.0f);
        camera.interocularDistance = 0.4f;
        camera.convergenceDistance = 4.0f;
        placeCamera(camera, {0, 0, 10}, {0, 0, 0});
        algorithm->camera = &camera;
        algorithm->compositingMode = Lumora::StereoForwardAlgorithm::CompositingMode::SideBySide;

        auto* volume =
            root->createChildEntity<Lumora::Entity>()->createComponent<Lumora::TriangleBoundingVolume>();
        volume->meshRenderer = &quad.renderer;
        volume->backFaceCulling = false;

        auto made = std::make_unique<Cursor>(presenterLayers(layers), &window);
        made->camera = &camera;
        made->type = CursorType::Cross;
        made->color = tvk::lumora::ColorData{1.0f, 0.0f, 0.0f, 1.0f};
        cursor = root->addChild(std::move(made));
        picking->camera = &camera;
        picking->window = &window;
        picking->cursor = cursor;
    }

    // The pixel column where an eye sees a world point; rows are the same for both eyes.
    float columnSeenBy(const glm::mat4& view, const glm::mat4& projection, const glm::vec3& point) const
    {
        const glm::vec4 clip = projection * view * glm::vec4(point, 1.0f);
        return (clip.x / clip.w + 1.0f) / 2.0f * float(width);
    }

    RuntimeFolder runtime;
    FakeWindow window{width, height};
    Lumora::LayerManager layers;
    Lumora::StereoCamera camera;
    PositionRenderer quad{{{-50, -50, 0}, {50, -50, 0}, {50, 50, 0}, {-50, 50, 0}}, {0, 1, 2, 2, 3, 0}};
    Lumora::SpatialAspect* spatial = nullptr;
    PickingApplicationLayer* picking = nullptr;
    Cursor* cursor = nullptr;
};

} // namespace

// The pick puts the cursor on the quad under the mouse; each eye then shows the cross centred where
// that eye sees the picked point, on the mouse's row, and nothing red anywhere else.
TEST_F(GpuCursorPixels, CrossIsDrawnWhereThePickPutIt)
{
    // Off centre in both directions: a mirrored axis shows.
    window.mouse = {110, 40};
    // An engine frame: the spatial aspect has run the frame before, the layer picks, then the
    // spatial aspect carries the cursor's new place into the world matrices the renderer draws.
    spatial->processFrame();
    picking->processFrame();
    ASSERT_NEAR(cursor->position().z, 0.0f, 1e-4f) << "the pick missed the quad";
    spatial->processFrame();

    runFrames(3);
    const Capture stereo = capture(stereoTarget);
    ASSERT_FALSE(stereo.empty());

    const float left = columnSeenBy(camera.leftEyeViewMatrix.get(),
                                    camera.lens()->leftEyeProjectionMatrix.get(), cursor->position());
    const float right = columnSeenBy(camera.rightEyeViewMatrix.get(),
                                     camera.lens()->rightEyeProjectionMatrix.get(), cursor->position());
    // Behind the convergence plane the left eye sees the point further left.
    ASSERT_GT(right - left, 4.0f);
    EXPECT_NEAR((left + right) / 2, window.mouse.x, 0.5f);

    // A unit of the cursor spans 10 pixels on screen (20 for its height): the bars reach 30 each way.
    const std::vector<float> expectedColumns{left, right};
    for (uint32_t eye = 0; eye < 2; ++eye) {
        SCOPED_TRACE(eye == 0 ? "left eye" : "right eye");
        const RedPixels red = redPixelsOf(stereo, eye);
        ASSERT_GT(red.count, 0u) << "no cursor drawn";
        EXPECT_NEAR(red.centre().x, expectedColumns[eye], 1.5f);
        EXPECT_NEAR(red.centre().y, window.mouse.y, 1.5f);
        EXPECT_NEAR(float(red.maxX + 1 - red.minX), 60.0f, 3.0f);
        EXPECT_NEAR(float(red.maxY + 1 - red.minY), 60.0f, 3.0f);
        // Bars of about two pixels: a cross, not a filled square.
        EXPECT_LT(red.count, 60u * 8u);
    }
    if (HasFailure())
        stereo.save("GpuCursorPixels_stereo");
}
