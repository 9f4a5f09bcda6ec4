/*
 * Checks that a focus area places, highlights, drags and resizes itself, and that it and a preview
 * quad are drawn on the camera's convergence plane. The fixture connects one camera and one fake
 * window to the area; most tests change these, then read back the vertices the area has written.
 * Projecting those world positions into the window lets the expectations be given in pixels. A
 * press acts on the zone found by the last mouse move, so the drag tests call moveTo before press,
 * and a later moveTo does the dragging.
 */
#include "MarkerTestSupport.h"

#include <renderer/lumora/FocusArea.h>
#include <renderer/lumora/FocusPlanePreview.h>

#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/MathUtils.h>
#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/StereoCamera.h>
#include <OxGui/MouseMoveEvent.h>
#include <OxGui/MousePressEvent.h>
#include <OxGui/MouseReleaseEvent.h>

#include <glm/glm.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using tvk::lumora::FocusArea;
using tvk::lumora::FocusPlanePreview;
using Vertex = FocusArea::Vertex;

namespace {

// The two handle colours: white at rest, red while hovered or dragged.
const glm::vec3 White(1.0f);
const glm::vec3 Red(1.0f, 0.0f, 0.0f);

// Compares window positions in pixels. The default tolerance of a hundredth of a pixel absorbs the
// rounding of going from pixels to world space and back in single precision.
void expectNear(const glm::vec2& actual, const glm::vec2& expected, float tolerance = 1e-2f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// A camera 10 units before the origin converging at 5, and a focus area on an 800 x 600 window.
class FocusAreaTest : public ::testing::Test
{
protected:
    FocusAreaTest()
    {
        // The aspect ratio matches the 800 x 600 window, so a square in pixels stays square after
        // the round trip through world space.
        camera.lens()->setPerspectiveProjection(45.0f, 800.0f / 600.0f, 0.1f, 100.0f);
        camera.convergenceDistance = 5.0f;
        placeCamera(camera, {0, 0, 10}, {0, 0, 0});
        // Both connections are needed before anything is drawn. No update is forced afterwards, so
        // the set-up test also shows that connecting them is enough for the first drawing.
        area.camera = &camera;
        area.window = &window;
    }

    // The mouse moves to (x, y): the window reports it, the event carries it too.
    void moveTo(float x, float y)
    {
        // The window's position is set before the event is sent, because the area takes the
        // pointer from the window when it has one. The event's copy is cut to whole pixels.
        window.mouse = {x, y};
        area.handleMouseMove(OxGui::MouseMoveEvent(0, 0, static_cast<int64_t>(x), static_cast<int64_t>(y)));
    }
    // Presses at the window's current mouse position. A test can therefore change window.mouse
    // without a moveTo to make the press position differ from the last hovered one.
    void press()
    {
        area.handleMousePress(OxGui::MousePressEvent(0, 1, 1, static_cast<int16_t>(window.mouse.x),
                                                     static_cast<int16_t>(window.mouse.y)));
    }
    void release() { area.handleMouseRelease(OxGui::MouseReleaseEvent(0, 1, 0, 0, 0)); }

    // Returns a snapshot of the buffer, so a test has to call it again after each change it wants
    // to see.
    std::vector<Vertex> vertices() const { return valuesOf<Vertex>(area.vertexBuffer()); }

    // Where a drawn vertex lands in the window, and at which depth.
    glm::vec3 onScreen(const glm::vec3& world) const
    {
        return Lumora::MathUtils::project(world, camera.centerViewMatrix.get(),
                                          camera.lens()->centerProjectionMatrix.get(), window.viewport());
    }
    // The depth that every point of the focus plane must have. One point on the view axis is
    // enough, since perspective depth depends only on the distance along the view direction. With
    // the camera at z 10 and a convergence distance of 5 the point is at z 5.
    float focusDepth() const
    {
        return onScreen(camera.position.get() + camera.viewDirection.get() * camera.convergenceDistance.get())
            .z;
    }

    // Members are destroyed in reverse order, so the window and the camera outlive the area that
    // points at them, and the runtime folder outlives them all.
    RuntimeFolder runtime;
    FakeWindow window{800, 600};
    Lumora::StereoCamera camera;
    FocusArea area;
};

} // namespace

TEST_F(FocusAreaTest, SetUpCentresTheAreaAndDrawsItOnTheFocusPlane)
{
    // The centre starts in the middle of the window, 800 / 2 and 600 / 2, in pixels.
    EXPECT_EQ(area.center.get(), glm::vec3(400, 300, 0));
    EXPECT_EQ(area.size.get(), glm::vec3(100, 100, 0));
    const auto drawn = vertices();
    ASSERT_EQ(drawn.size(), 14u);
    // 14 vertices of 24 bytes: a position and a colour of three floats each.
    EXPECT_EQ(area.vertexBuffer()->size.get(), 336u);

    // Read as pairs, one line each: four sides of the square (0 to 7), the two bars of the cross
    // (8 to 11) reaching 20 pixels from the centre, and the stroke across the corner (12 and 13).
    // The corners are 50 pixels from the centre, half of the size.
    const std::vector<glm::vec2> expected{{350, 350}, {350, 250}, {350, 250}, {450, 250}, {450, 250},
                                          {450, 350}, {450, 350}, {350, 350}, {400, 320}, {400, 280},
                                          {380, 300}, {420, 300}, {450, 330}, {430, 350}};
    for (size_t i = 0; i < drawn.size(); ++i) {
        SCOPED_TRACE("vertex " + std::to_string(i));
        const glm::vec3 window = onScreen(drawn[i].position);
        expectNear(glm::vec2(window), expected[i]);
        // Depth is checked apart from the pixels: a vertex at the wrong distance could still
        // project to the right pixel.
        EXPECT_NEAR(window.z, focusDepth(), 1e-5f);
        EXPECT_EQ(drawn[i].color, White);
    }
    EXPECT_EQ(area.meshRenderer()->renderStates.get().primitiveRasterizerState().topology.get(),
              OxGpu::PrimitiveTopology::LineList);
    EXPECT_FALSE(area.meshRenderer()->triangleParsingEnabled.get());
}

// A pointer position and the zone it must hit while the area has its initial centre (400, 300) and
// size of 100 x 100.
struct ZoneCase
{
    const char* name;
    glm::vec2 pointer;
    FocusArea::Zone zone;
};

class FocusAreaZones : public FocusAreaTest, public ::testing::WithParamInterface<ZoneCase>
{
};

TEST_P(FocusAreaZones, HoverFindsTheZoneUnderThePointer)
{
    moveTo(GetParam().pointer.x, GetParam().pointer.y);
    EXPECT_EQ(area.hoveredZone(), GetParam().zone);
}

// The stroke runs from (450, 330) to (430, 350), where x + y is 780. (445, 345) adds up to 790 and
// is inside the triangle, (440, 340) gives exactly 780 and still counts, (430, 330) gives 760 and
// misses. For the cross the limit is exclusive: (410, 310) is about 14.1 pixels from the centre
// and hits, while exactly 20 does not.
INSTANTIATE_TEST_SUITE_P(FocusArea, FocusAreaZones,
                         ::testing::Values(ZoneCase{"InsideTheCornerTriangle", {445, 345}, FocusArea::Resize},
                                           ZoneCase{"OnTheStroke", {440, 340}, FocusArea::Resize},
                                           ZoneCase{"OnTheCorner", {450, 350}, FocusArea::Resize},
                                           ZoneCase{"NearTheCentre", {410, 310}, FocusArea::Move},
                                           ZoneCase{
                                               "ExactlyTwentyFromTheCentre", {400, 320}, FocusArea::None},
                                           ZoneCase{"BesideTheStroke", {430, 330}, FocusArea::None},
                                           ZoneCase{"OutsideTheArea", {100, 100}, FocusArea::None}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FocusAreaTest, TheHoveredHandleTurnsRed)
{
    moveTo(410, 310);
    auto drawn = vertices();
    // All four vertices of the cross must change together; colours are per vertex, so a single
    // white one would blend along its bar.
    for (size_t i = 8; i < 12; ++i)
        EXPECT_EQ(drawn[i].color, Red) << "vertex " << i;
    EXPECT_EQ(drawn[12].color, White);

    // Moving straight from one handle to the other must also turn the first one white again.
    moveTo(445, 345);
    drawn = vertices();
    EXPECT_EQ(drawn[8].color, White);
    EXPECT_EQ(drawn[12].color, Red);
    EXPECT_EQ(drawn[13].color, Red);
}

TEST_F(FocusAreaTest, DraggingTheCrossMovesTheArea)
{
    moveTo(410, 310);
    press();
    EXPECT_EQ(area.dragZone(), FocusArea::Move);
    // The centre keeps its offset to the pointer instead of jumping to it: grabbed 10 pixels off
    // the centre, it ends at 500 - 10 = 490 and 310 - 10 = 300.
    moveTo(500, 310);
    EXPECT_EQ(area.center.get(), glm::vec3(490, 300, 0));
    // The grabbed handle stays red while dragged.
    EXPECT_EQ(area.hoveredZone(), FocusArea::Move);
    EXPECT_EQ(vertices()[8].color, Red);
    release();
    EXPECT_EQ(area.dragZone(), FocusArea::None);
    // After the release the same kind of move must leave the centre where the drag put it.
    moveTo(600, 310);
    EXPECT_EQ(area.center.get(), glm::vec3(490, 300, 0));
}

TEST_F(FocusAreaTest, DraggingTheStrokeScalesAboutTheCentreDownToFiftyPixels)
{
    moveTo(445, 345);
    press();
    EXPECT_EQ(area.dragZone(), FocusArea::Resize);
    // The size scales with the pointer's distance from the centre: from (45, 45) to (90, 90)
    // doubles it, 100 to 200.
    moveTo(490, 390);
    EXPECT_NEAR(area.size.get().x, 200.0f, 1e-3f);
    EXPECT_NEAR(area.size.get().y, 200.0f, 1e-3f);
    // An offset of (5, 5) would give about 11 pixels, which the minimum of 50 replaces. The centre
    // stays put throughout.
    moveTo(405, 305);
    EXPECT_EQ(area.size.get(), glm::vec3(50, 50, 0));
    EXPECT_EQ(area.center.get(), glm::vec3(400, 300, 0));
}

TEST_F(FocusAreaTest, APressOutsideTheHandlesStartsNoDrag)
{
    moveTo(100, 100);
    press();
    EXPECT_EQ(area.dragZone(), FocusArea::None);
    // The move passes over the cross with the button still down: it may hover, but a drag begins
    // only with a press on a handle.
    moveTo(410, 310);
    EXPECT_EQ(area.center.get(), glm::vec3(400, 300, 0));
    EXPECT_EQ(area.hoveredZone(), FocusArea::Move);
}

TEST_F(FocusAreaTest, APressOnTheCentreGivesTheResizeNothingToScaleBy)
{
    // Hovered on the stroke, but pressed with the pointer (moved without an event) on the centre.
    moveTo(445, 345);
    // With the press on the centre the starting distance is zero, so there is no ratio to scale
    // by, and the size has to stay at 100 rather than become infinite or undefined.
    window.mouse = {400, 300};
    press();
    moveTo(490, 390);
    EXPECT_EQ(area.size.get(), glm::vec3(100, 100, 0));
}

TEST_F(FocusAreaTest, HidingDetachesTheMeshAndDropsTheHandles)
{
    // Kept so that the test can tell whether showing attaches the same mesh again.
    auto* mesh = area.meshRenderer()->mesh.get();
    moveTo(410, 310);
    ASSERT_EQ(area.hoveredZone(), FocusArea::Move);

    area.visible = false;
    EXPECT_EQ(area.meshRenderer()->mesh.get(), nullptr);
    // Hidden, it neither holds off navigation nor starts a drag.
    EXPECT_EQ(area.hoveredZone(), FocusArea::None);
    // The pointer is still where the cross was, so this press would start a drag if the hovered
    // zone had survived the hiding.
    press();
    moveTo(500, 310);
    EXPECT_EQ(area.dragZone(), FocusArea::None);
    EXPECT_EQ(area.hoveredZone(), FocusArea::None);
    EXPECT_EQ(area.center.get(), glm::vec3(400, 300, 0));
    release();

    // Showing it redraws at once: the area moved meanwhile.
    area.center = glm::vec3(200, 200, 0);
    area.visible = true;
    EXPECT_EQ(area.meshRenderer()->mesh.get(), mesh);
    // Vertex 8 is the end of the cross's vertical bar, 20 pixels from the centre in y, so it shows
    // whether the new centre was drawn.
    expectNear(glm::vec2(onScreen(vertices()[8].position)), {200, 220});
}

TEST_F(FocusAreaTest, HidingInTheMiddleOfADragEndsIt)
{
    moveTo(410, 310);
    press();
    // Hiding and showing without a release in between: the drag must not resume, although the
    // button was never let go.
    area.visible = false;
    area.visible = true;
    moveTo(500, 310);
    EXPECT_EQ(area.center.get(), glm::vec3(400, 300, 0));
}

TEST_F(FocusAreaTest, ANewViewportSizeRecentresAtTheNextUpdate)
{
    area.center = glm::vec3(100, 100, 0);
    // Setting the window's size updates nothing by itself. The change of convergence distance
    // below triggers the update that notices the new size and replaces the centre set above.
    window.pixelWidth = 1000;
    window.pixelHeight = 500;
    camera.convergenceDistance = 6.0f;
    EXPECT_EQ(area.center.get(), glm::vec3(500, 250, 0));
    EXPECT_EQ(area.size.get(), glm::vec3(100, 100, 0));
    // Vertex 0 lies 50 pixels left of the centre and 50 further in y: (500 - 50, 250 + 50).
    expectNear(glm::vec2(onScreen(vertices()[0].position)), {450, 300});
}

TEST_F(FocusAreaTest, AMoveRightAfterAResizeKeepsTheMovedCentre)
{
    // The window is resized in the middle of a drag: the first update after it is the centre's
    // own change, which cannot re-centre from inside its own signal; the user's move wins.
    moveTo(410, 310);
    press();
    window.pixelWidth = 1000;
    window.pixelHeight = 500;
    EXPECT_NO_THROW(moveTo(300, 200));
    // The drag keeps its grab offset of 10 pixels: 300 - 10 and 200 - 10, not the new middle (500,
    // 250).
    EXPECT_EQ(area.center.get(), glm::vec3(290, 190, 0));
    expectNear(glm::vec2(onScreen(vertices()[8].position)), {290, 210});
    // Later updates see the size as known and keep the centre.
    camera.convergenceDistance = 6.0f;
    EXPECT_EQ(area.center.get(), glm::vec3(290, 190, 0));
}

TEST_F(FocusAreaTest, AWindowWithoutPixelsSkipsTheUpdate)
{
    // The whole content is compared, so a redraw with unusable positions would show even though
    // the centre kept its value.
    const auto drawn = area.vertexBuffer()->data.get();
    window.pixelHeight = 0;
    camera.convergenceDistance = 6.0f;
    EXPECT_EQ(area.center.get(), glm::vec3(400, 300, 0));
    EXPECT_EQ(area.vertexBuffer()->data.get(), drawn);
}

TEST_F(FocusAreaTest, NothingIsDrawnWithoutCameraOrWindow)
{
    // A window without a camera is not enough: the buffer stays empty and the centre is not moved
    // to the middle of the window.
    FocusArea fresh;
    fresh.window = &window;
    EXPECT_TRUE(fresh.vertexBuffer()->data.get().empty());
    EXPECT_EQ(fresh.center.get(), glm::vec3(0.0f));
    // Without the window the event's own position is the pointer.
    FocusArea unplaced;
    // The centre is still at the origin, and (5, 5) is about 7 pixels away, within the 20 of the
    // cross.
    unplaced.handleMouseMove(OxGui::MouseMoveEvent(0, 0, 5, 5));
    EXPECT_EQ(unplaced.hoveredZone(), FocusArea::Move);
}

TEST_F(FocusAreaTest, AreaAndPreviewFollowTheConvergenceDistance)
{
    FocusPlanePreview preview;
    preview.camera = &camera;
    // Connecting draws nothing by itself.
    EXPECT_TRUE(preview.vertexBuffer()->data.get().empty());

    // This change makes both redraw. The plane moves to z 3, 7 units in front of the camera at z
    // 10.
    camera.convergenceDistance = 7.0f;
    for (const Vertex& vertex : vertices())
        EXPECT_NEAR(onScreen(vertex.position).z, focusDepth(), 1e-5f);
    const auto corners = valuesOf<glm::vec3>(preview.vertexBuffer());
    // Two triangles without an index buffer, so the corners A and C appear twice.
    ASSERT_EQ(corners.size(), 6u);
    // A, D, C, C, B, A: the middle half of the view in each direction.
    const std::vector<glm::vec2> expected{{200, 450}, {200, 150}, {600, 150},
                                          {600, 150}, {600, 450}, {200, 450}};
    for (size_t i = 0; i < corners.size(); ++i) {
        SCOPED_TRACE("corner " + std::to_string(i));
        expectNear(glm::vec2(onScreen(corners[i])), expected[i]);
        EXPECT_NEAR(onScreen(corners[i]).z, focusDepth(), 1e-5f);
        // Only z is taken from the corner, which gives the distance along the view axis; the
        // distance to the corner itself would be longer.
        EXPECT_NEAR(glm::distance(camera.position.get(), glm::vec3(0, 0, corners[i].z)), 7.0f, 1e-3f);
    }
}

TEST_F(FocusAreaTest, HidingThePreviewDetachesItsMeshAndShowingRedraws)
{
    FocusPlanePreview preview;
    preview.camera = &camera;
    auto* mesh = preview.meshRenderer()->mesh.get();
    ASSERT_NE(mesh, nullptr);
    EXPECT_FALSE(preview.meshRenderer()->triangleParsingEnabled.get());
    preview.visible = false;
    EXPECT_EQ(preview.meshRenderer()->mesh.get(), nullptr);
    preview.visible = true;
    EXPECT_EQ(preview.meshRenderer()->mesh.get(), mesh);
    // The preview had drawn nothing since it was connected, so these six corners come from showing
    // it.
    EXPECT_EQ(valuesOf<glm::vec3>(preview.vertexBuffer()).size(), 6u);
}
