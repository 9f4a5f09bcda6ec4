/*
 * Derives the frustum view's camera from the source camera's values; both functions are pure and
 * keep no state between calls.
 */
#include <renderer/lumora/TopViewCamera.h>

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace tvk::lumora {

TopViewCameraLookAtInfo topViewLookAtFrom(const glm::vec3& position, const glm::vec3& viewDirection,
                                          const glm::vec3& up, const float& nearPlane, const float& farPlane)
{
    const float middle = (farPlane - nearPlane) * 0.5f + nearPlane;
    const glm::vec3 center = position + viewDirection * middle;
    const glm::vec3 axis = glm::normalize(glm::cross(up, viewDirection));
    const glm::mat4 rotation = glm::rotate(glm::mat4(1.0f), 1.5707964f, axis);
    TopViewCameraLookAtInfo info;
    // The quarter turn takes viewDirection to -up, so the camera lands at center + up * middle. An
    // eye at the origin looking along -z with near 1 and far 9 gives center (0, 0, -5) and
    // position (0, 5, -5).
    info.position = center - glm::vec3(rotation * glm::vec4(viewDirection * middle, 0.0f));
    info.center = center;
    info.up = glm::normalize(glm::vec3(rotation * glm::vec4(up, 0.0f)));
    return info;
}

TopViewCameraProjInfo topViewProjectionFrom(const float& nearPlane, const float& farPlane,
                                            const float& verticalFieldOfView, const float& aspectRatio,
                                            const float& interocularDistance, const bool& toeIn)
{
    const float horizontalHalfAngle =
        std::atan(std::tan(verticalFieldOfView * 0.01745329f * 0.5f) * aspectRatio);
    const float slope = std::tan(horizontalHalfAngle);
    const float extra = toeIn ? 0.0f : 2.0f * std::abs(interocularDistance);
    const float depth = farPlane - nearPlane;
    // With a 90 degree field, aspect 1, near 1, far 11 and separation 0.5, not toed in, this is
    // max(5, 10 + 1) = 11.
    const float halfWidth = std::max(depth * 0.5f, slope * depth + extra);
    return {-halfWidth, halfWidth * aspectRatio, nearPlane, farPlane * 3.0f};
}

} // namespace tvk::lumora
