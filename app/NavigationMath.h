#pragma once

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <optional>

namespace tvk::qt {

// Factor of a pan step for the menu's mouse sensitivity (1 to 10): 0.01 at 1, 1 at 5, 100 at 10.
float mouseSensitivityFactor(float sensitivity);

// Distance of the focus plane for a focus position (percent of the way from the near to the far
// plane) pushed out or in by a pop-out percentage, which is clamped to [-99, 100].
float focusPlaneDistance(float nearPlane, float farPlane, float focusPercent, float popOut);

// The focus position (percent, 0 to 100) of a plane at `distance` in front of the eye.
float focusPercentForDistance(float nearPlane, float farPlane, float distance);

// Where the camera goes to show a whole scene of the given centre and size: the scene's box whole
// in view, with a small margin, and between the near and far planes.
struct SceneFraming
{
    glm::vec3 position{0.0f};
    float farPlane = 0.0f;
    float nearPlane = 0.0f;
    float distance = 0.0f;
};
SceneFraming frameScene(const glm::vec3& center, const glm::vec3& extent, float aspectRatio,
                        float verticalFieldOfView);

// The dolly of one wheel notch from an eye `distanceToCenter` away from the centre of a scene of
// the given size: the distance to move toward the target (negative: away), or nothing when the
// notch would pass the limits or there is no scene to measure against.
std::optional<float> dollyDistance(float distanceToCenter, const glm::vec3& extent, float zoomAmount,
                                   bool forward);

// Zoom and pan of a stereo picture, in normalised window coordinates (-1 to 1).
struct PictureView
{
    float zoom = 1.0f;
    glm::vec2 translation{0.0f};
};
// One wheel notch at the pointer (x, y): the point under the pointer stays in place, and zooming
// out to the window fit or below re-centres the picture.
PictureView zoomPicture(const PictureView& view, float x, float y, bool forward);

} // namespace tvk::qt
