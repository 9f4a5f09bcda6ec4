/*
 * Casts rays from the window into the scene on each processed frame, to place a 3D cursor under
 * the mouse and to measure a focus distance. Both jobs use the stereo camera's centre view and
 * projection, not those of one eye, and keep the nearest hit of each ray. The cursor is moved
 * directly, while the distance leaves through a signal.
 */
#include <renderer/lumora/PickingApplicationLayer.h>

#include <renderer/lumora/Cursor.h>
#include <renderer/lumora/FocusArea.h>
#include <renderer/lumora/LumoraWindow.h>
#include <renderer/lumora/MarkerGeometry.h>

#include <Lumora/gui/SpatialAspect.h>
#include <Lumora/gui/StereoCamera.h>

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tvk::lumora {

namespace {

// The world point of the nearest hit (the first listed among equals); none without hits.
std::optional<glm::vec3> nearestHit(const std::vector<Lumora::SpatialAspect::Hit>& hits)
{
    const auto nearest = std::min_element(
        hits.begin(), hits.end(), [](const auto& a, const auto& b) { return a.distance < b.distance; });
    if (nearest == hits.end())
        return std::nullopt;
    return nearest->position;
}

} // namespace

PickingApplicationLayer::PickingApplicationLayer(Lumora::SpatialAspect* spatialAspect)
    : m_spatialAspect(spatialAspect)
{
    objectName = "Picking Layer";
}

void PickingApplicationLayer::processFrame()
{
    if (!window.get() || !camera.get())
        return;
    // A minimised window has no pixels to cast rays through.
    const glm::vec4 viewport = window.get()->viewport();
    // updateCursor divides by this width and height, so neither may be zero there.
    if (viewport.z <= 0.0f || viewport.w <= 0.0f)
        return;
    if (cursor.get())
        updateCursor();
    if (autoFocus.get() && focusArea.get())
        updateAutoFocus();
}

void PickingApplicationLayer::updateCursor()
{
    Cursor* target = cursor.get();
    // The lock holds only the cursor still; auto focus goes on measuring.
    if (target->locked.get())
        return;
    const Lumora::StereoCamera* stereoCamera = camera.get();
    const glm::mat4& view = stereoCamera->centerViewMatrix.get();
    const glm::mat4& projection = stereoCamera->lens()->centerProjectionMatrix.get();
    const glm::vec4 viewport = window.get()->viewport();
    const glm::vec2 mouse = window.get()->cursorPosition();

    if (const auto hit = nearestHit(m_spatialAspect->screenCastRay(mouse, viewport, view, projection))) {
        target->setPosition(*hit);
        return;
    }
    // Nothing under the mouse: the point under it on the plane through the convergence point.
    const float depth = focusPlaneDepth(*stereoCamera);
    // Pixels become clip coordinates from -1 to 1: in a viewport 800 wide starting at 0, mouse x
    // 600 gives 0.5. y is not flipped, so the viewport.y edge maps to -1.
    const float x = (mouse.x - viewport.x) / viewport.z * 2.0f - 1.0f;
    const float y = (mouse.y - viewport.y) / viewport.w * 2.0f - 1.0f;
    const glm::vec4 world = glm::inverse(projection * view) * glm::vec4(x, y, depth, 1.0f);
    // Dividing by w undoes the perspective; without it the point would be wrongly scaled.
    target->setPosition(glm::vec3(world) / world.w);
}

void PickingApplicationLayer::updateAutoFocus()
{
    const FocusArea* area = focusArea.get();
    const Lumora::StereoCamera* stereoCamera = camera.get();
    const glm::mat4& view = stereoCamera->centerViewMatrix.get();
    const glm::mat4& projection = stereoCamera->lens()->centerProjectionMatrix.get();
    const glm::vec4 viewport = window.get()->viewport();
    const glm::vec3 center = area->center.get();
    const glm::vec3 size = area->size.get();
    const auto left = static_cast<float>(center.x - size.x * 0.5);
    const auto top = static_cast<float>(center.y - size.y * 0.5);

    float sum = 0.0f;
    int count = 0;
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 2; ++column) {
            // The four corners of the area are sampled, not its middle: centre x 400 and width 200
            // give columns at 300 and 500.
            const glm::vec2 sample(column * size.x + left, row * size.y + top);
            if (const auto hit =
                    nearestHit(m_spatialAspect->screenCastRay(sample, viewport, view, projection))) {
                // From the camera, not along the ray, which starts on the near plane.
                sum += glm::distance(stereoCamera->position.get(), *hit);
                ++count;
            }
        }
    }
    // With no hit there is no distance to report, and the mean below would divide by zero.
    if (count == 0)
        return;
    // Corners that hit nothing do not count in the mean. It is rounded to three decimals, so
    // 2.34567 is sent as 2.346, which hides tinier changes between frames.
    autoFocusDistanceChanged.emit(std::round(sum / static_cast<float>(count) * 1000.0f) / 1000.0f);
}

} // namespace tvk::lumora
