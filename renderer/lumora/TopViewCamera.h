#pragma once

#include <glm/vec3.hpp>

namespace tvk::lumora {

// Where the frustum view's camera stands: above the middle of the source camera's depth range,
// looking down onto it.
struct TopViewCameraLookAtInfo
{
    glm::vec3 position{0.0f};
    glm::vec3 center{0.0f};
    glm::vec3 up{0.0f};

    bool operator==(const TopViewCameraLookAtInfo&) const = default;
};

// The frustum view's orthographic volume: left x, right -x, bottom y, top -y.
struct TopViewCameraProjInfo
{
    float x = 0.0f;
    float y = 0.0f;
    float nearPlane = 0.0f;
    float farPlane = 0.0f;

    bool operator==(const TopViewCameraProjInfo&) const = default;
};

TopViewCameraLookAtInfo topViewLookAtFrom(const glm::vec3& position, const glm::vec3& viewDirection,
                                          const glm::vec3& up, const float& nearPlane, const float& farPlane);

// Wide enough for the whole depth range and the eyes' spread at its far end; the eyes add their
// separation only when their frustums are shifted (not toed in).
TopViewCameraProjInfo topViewProjectionFrom(const float& nearPlane, const float& farPlane,
                                            const float& verticalFieldOfView, const float& aspectRatio,
                                            const float& interocularDistance, const bool& toeIn);

} // namespace tvk::lumora
