/*
 * Drives the picking layer frame by frame against small scenes and checks where the cursor lands
 * and which auto focus distances are reported. The fixture wires camera, window, cursor and focus
 * area into the layer and collects each reported distance in one vector. A test adds geometry,
 * sets the mouse or the layer's switches, calls frame() and then reads the cursor position and
 * that vector. Expected points come from projecting and unprojecting with the same camera matrices
 * and viewport.
 */
#include "MarkerTestSupport.h"

#include <renderer/lumora/Cursor.h>
#include <renderer/lumora/FocusArea.h>
#include <renderer/lumora/PickingApplicationLayer.h>

#include <Lumora/gui/AspectEngine.h>
#include <Lumora/gui/BoundingVolume.h>
#include <Lumora/gui/MathUtils.h>
#include <Lumora/gui/SpatialAspect.h>
#include <Lumora/gui/SrtTransform.h>
#include <Lumora/gui/StereoCamera.h>
#include <Lumora/gui/TriangleBoundingVolume.h>
#include <tests/Lumora/PositionRenderer.h>

#include <glm/glm.hpp>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <list>
#include <optional>
#include <string>
#include <vector>

using tvk::lumora::Cursor;
using tvk::lumora::FocusArea;
using tvk::lumora::PickingApplicationLayer;

namespace {

// The focus area's corners in an 800 x 600 window: top-left, top-right, bottom-left, bottom-right.
const std::array<glm::vec2, 4> Corners{{{350, 250}, {450, 250}, {350, 350}, {450, 350}}};

// A camera at z 10 looking at the origin, converging 4 units ahead; the cursor and the focus
// area (centred, 100 x 100) are handed to the layer; the scene starts empty.
class PickingTest : public ::testing::Test
{
protected:
    // The root entity has to be in place before a test adds geometry, since both add functions
    // create children of it.
    PickingTest()
    {
        engine.setRootEntity(std::make_unique<Lumora::Entity>());
        camera.lens()->setPerspectiveProjection(45.0f, 800.0f / 600.0f, 0.1f, 100.0f);
        // Differs from the 10 units to the origin, so a cursor on the convergence plane cannot be
        // mistaken for one on a surface at z 0.
        camera.convergenceDistance = 4.0f;
        placeCamera(camera, {0, 0, 10}, {0, 0, 0});
        cursor.camera = &camera;
        // In window pixels: the middle of 800 x 600, which puts the corners 50 pixels away on each
        // axis.
        area.center = glm::vec3(400, 300, 0);
        layer->camera = &camera;
        layer->window = &window;
        layer->cursor = &cursor;
        layer->focusArea = &area;
        layer->autoFocusDistanceChanged.connect([this](float distance) { reported.push_back(distance); });
    }

    // Drops the scene while the renderers its volumes point to still exist. Members are destroyed
    // in reverse order, so the renderers would otherwise go before the engine.
    ~PickingTest() override { engine.setRootEntity(nullptr); }

    // A square of the given half size facing the camera at depth z, pickable from both sides.
    void addQuad(float z, float halfSize)
    {
        // Two triangles sharing the diagonal from corner 0 to corner 2. The volume below keeps a
        // pointer into this element.
        auto& quad = renderers.emplace_back(std::vector<glm::vec3>{{-halfSize, -halfSize, z},
                                                                   {halfSize, -halfSize, z},
                                                                   {halfSize, halfSize, z},
                                                                   {-halfSize, halfSize, z}},
                                            std::vector<uint32_t>{0, 1, 2, 2, 3, 0});
        auto* volume = engine.rootEntity()
                           ->createChildEntity<Lumora::Entity>()
                           ->createComponent<Lumora::TriangleBoundingVolume>();
        volume->meshRenderer = &quad.renderer;
        volume->backFaceCulling = false;
    }

    // A small ball on the ray through a window point, its near side `distance` from the camera.
    void addBallOnRay(const glm::vec2& windowPoint, float distance)
    {
        const float radius = 0.05f;
        // Window depth 1 is the far plane; with the camera position it gives the direction of the
        // ray through that pixel.
        const glm::vec3 far = unproject({windowPoint, 1.0f});
        const glm::vec3 direction = glm::normalize(far - camera.position.get());
        auto* volume = engine.rootEntity()
                           ->createChildEntity<Lumora::Entity>()
                           ->createComponent<Lumora::BoundingVolume>();
        // The centre lies one radius beyond the wanted distance: for 2.0 it is at 2.05, so the ray
        // enters the ball at 2.0.
        volume->localSphere =
            Lumora::MathUtils::Sphere{camera.position.get() + direction * (distance + radius), radius};
    }

    // One engine frame: the spatial aspect of the previous frame has run before the layer.
    void frame()
    {
        // Runs first so that the layer picks against bounds that include what the test has just
        // added.
        spatial->processFrame();
        layer->processFrame();
    }

    // World to window coordinates, with x and y in pixels and z as window depth; unproject is the
    // inverse.
    glm::vec3 project(const glm::vec3& world) const
    {
        return Lumora::MathUtils::project(world, camera.centerViewMatrix.get(),
                                          camera.lens()->centerProjectionMatrix.get(), window.viewport());
    }
    glm::vec3 unproject(const glm::vec3& windowPoint) const
    {
        return Lumora::MathUtils::unproject(windowPoint, camera.centerViewMatrix.get(),
                                            camera.lens()->centerProjectionMatrix.get(), window.viewport());
    }

    RuntimeFolder runtime;
    // Declared before the cursor, which takes its address on construction. In the same way the
    // engine precedes the aspect and the layer, and the aspect precedes the layer that receives
    // it.
    FakeWindow window{800, 600};
    Lumora::AspectEngine engine;
    Lumora::SpatialAspect* spatial = engine.registerAspect(std::make_unique<Lumora::SpatialAspect>());
    PickingApplicationLayer* layer =
        engine.addApplicationLayer(std::make_unique<PickingApplicationLayer>(spatial));
    Lumora::LayerManager layers;
    Cursor cursor{presenterLayers(layers), &window};
    FocusArea area;
    Lumora::StereoCamera camera;
    // A list, because adding an element never moves the earlier ones and the volumes hold pointers
    // to them.
    std::list<PositionRenderer> renderers;
    std::vector<float> reported;
};

} // namespace

TEST_F(PickingTest, TheCursorLandsOnTheNearestSurfaceUnderTheMouse)
{
    // The far quad is tracked first, so the nearest hit is not simply the first one.
    addQuad(0.0f, 50.0f);
    // At z 2 this quad is 8 units from the camera and the other one 10, so it has to win. Both are
    // far larger than the view and lie under every pixel.
    addQuad(2.0f, 50.0f);
    window.mouse = {500, 200};
    frame();
    EXPECT_NEAR(cursor.position().z, 2.0f, 1e-4f);
    // Projecting the hit back has to give the mouse position, which is off centre so that a
    // swapped or mirrored axis would show.
    const glm::vec3 onScreen = project(cursor.position());
    EXPECT_NEAR(onScreen.x, 500.0f, 1e-2f);
    EXPECT_NEAR(onScreen.y, 200.0f, 1e-2f);
    // Placing it also scaled it for its distance.
    EXPECT_NE(cursor.transform()->scale.get(), glm::vec3(1.0f));
}

TEST_F(PickingTest, OverTheBackgroundTheCursorFollowsTheMouseOnTheConvergencePlane)
{
    // At 10 units the view is about 8.28 high, so half a unit is some 36 pixels and the quad ends
    // near x 436, well short of 700.
    addQuad(0.0f, 0.5f); // not under the mouse
    window.mouse = {700, 100};
    frame();
    const glm::vec3 onScreen = project(cursor.position());
    EXPECT_NEAR(onScreen.x, 700.0f, 1e-2f);
    EXPECT_NEAR(onScreen.y, 100.0f, 1e-2f);
    // Measured along the view direction, since the plane is perpendicular to it; the straight
    // distance to an off-centre point would be more than 4.
    const float depth = glm::dot(cursor.position() - camera.position.get(), camera.viewDirection.get());
    EXPECT_NEAR(depth, 4.0f, 1e-4f);
}

TEST_F(PickingTest, ALockedCursorStaysWhileAutoFocusGoesOn)
{
    addQuad(0.0f, 50.0f);
    cursor.setPosition({1, 1, 1});
    cursor.locked = true;
    layer->autoFocus = true;
    // The mouse is over the quad, so an unlocked cursor would have moved to z 0.
    window.mouse = {400, 300};
    frame();
    EXPECT_EQ(cursor.position(), glm::vec3(1, 1, 1));
    EXPECT_EQ(reported.size(), 1u);
}

TEST_F(PickingTest, AutoFocusReportsTheMeanCornerDistanceToThreeDecimals)
{
    addQuad(0.0f, 50.0f);
    layer->autoFocus = true;
    frame();
    frame();

    // The quad is parallel to the image plane, so its points share one window depth and the
    // origin's depth serves for all four corners.
    const float planeDepth = project({0, 0, 0}).z;
    float sum = 0.0f;
    for (const glm::vec2& corner : Corners)
        sum += glm::distance(camera.position.get(), unproject({corner, planeDepth}));
    // The corners are about 0.69 units off axis in x and y, which gives a mean near 10.048 rather
    // than the 10 units along the axis.
    const float expected = std::round(sum / 4.0f * 1000.0f) / 1000.0f;
    // Every frame reports, with the same value while nothing moves.
    ASSERT_EQ(reported.size(), 2u);
    // Allows one step of 0.001, because a tiny float difference can tip the rounding to the
    // neighbouring thousandth.
    EXPECT_NEAR(reported[0], expected, 1.1e-3f);
    EXPECT_EQ(reported[1], reported[0]);
    // Shows that the value was rounded: a thousand times it is a whole number.
    EXPECT_NEAR(reported[0] * 1000.0f, std::round(reported[0] * 1000.0f), 1e-2f);
}

struct CornerCase
{
    const char* name;
    std::array<float, 4> distances; // per corner; 0: nothing there
    std::optional<float> reported;
};

class AutoFocusCorners : public PickingTest, public ::testing::WithParamInterface<CornerCase>
{
};

// At 2 units the corner rays are about 0.28 apart, while a ball is 0.1 across, so each ball is hit
// by its own corner only.
TEST_P(AutoFocusCorners, AverageOnlyWhatTheCornersHit)
{
    for (size_t i = 0; i < Corners.size(); ++i) {
        if (GetParam().distances[i] > 0.0f)
            addBallOnRay(Corners[i], GetParam().distances[i]);
    }
    layer->autoFocus = true;
    frame();
    if (GetParam().reported) {
        ASSERT_EQ(reported.size(), 1u);
        EXPECT_FLOAT_EQ(reported[0], *GetParam().reported);
    } else {
        EXPECT_TRUE(reported.empty());
    }
}

// 2.34567 rounds to 2346 thousandths. Hits at 2 and 3 give 5 / 2 = 2.5; counting the two empty
// corners as zeros would give 1.25.
INSTANTIATE_TEST_SUITE_P(
    Picking, AutoFocusCorners,
    ::testing::Values(CornerCase{"OneCornerRoundedToThreeDecimals", {2.34567f, 0, 0, 0}, 2.346f},
                      CornerCase{"TwoCornersAveraged", {2.0f, 0, 0, 3.0f}, 2.5f},
                      CornerCase{"BackgroundReportsNothing", {0, 0, 0, 0}, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// Each condition is taken away in turn over a quad that all corners hit, so a missing report can
// only come from the condition.
TEST_F(PickingTest, AutoFocusNeedsItsSwitchAndTheFocusArea)
{
    addQuad(0.0f, 50.0f);
    frame();
    EXPECT_TRUE(reported.empty());
    layer->autoFocus = true;
    layer->focusArea = nullptr;
    frame();
    EXPECT_TRUE(reported.empty());
}

TEST_F(PickingTest, NothingHappensWithoutWindowOrCamera)
{
    addQuad(0.0f, 50.0f);
    layer->autoFocus = true;
    layer->window = nullptr;
    frame();
    // The window is put back before the camera is removed, so each null pointer is tried on its
    // own.
    layer->window = &window;
    layer->camera = nullptr;
    frame();
    EXPECT_EQ(cursor.position(), glm::vec3(0.0f));
    EXPECT_TRUE(reported.empty());
}

TEST_F(PickingTest, AWindowWithoutPixelsCastsNoRays)
{
    layer->autoFocus = true;
    addQuad(0.0f, 50.0f);
    // Only the width becomes zero, which is enough to leave the viewport without area. Auto focus
    // is on, so both the mouse ray and the corner rays are covered.
    window.pixelWidth = 0;
    window.mouse = {0, 0};
    frame();
    EXPECT_EQ(cursor.position(), glm::vec3(0.0f));
    EXPECT_TRUE(reported.empty());
}
