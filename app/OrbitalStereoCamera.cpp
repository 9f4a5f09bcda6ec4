#include <app/OrbitalStereoCamera.h>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include <cmath>

namespace tvk {

bool OrbitalStereoCamera::orbit(float yaw, float pitch)
{
    // A zero-size window turns the pointer motion into infinite angles.
    if (!std::isfinite(yaw) || !std::isfinite(pitch))
        return false;

    // An equal write emits nothing but throws when the property is bound: both are checked
    // before anything moves.
    position.set(position.get());
    upVector.set(upVector.get());

    const glm::vec3 up = upVector.get();
    const glm::vec3 center = viewCenter.get();
    const glm::vec3 origin = orbitCenter.get();

    glm::mat4 pitchRotation(1.0f);
    if (pitch != 0.0f) {
        const glm::vec3 axis = glm::cross(up, viewDirection.get());
        // With the up vector along the view direction there is no pitch axis: leave the camera.
        if (glm::length(axis) == 0.0f)
            return false;
        pitchRotation = glm::rotate(glm::mat4(1.0f), pitch, glm::normalize(axis));
    }
    const glm::mat4 yawRotation = glm::rotate(glm::mat4(1.0f), -yaw, glm::vec3(0.0f, 1.0f, 0.0f));
    const glm::mat4 orbitMatrix = glm::translate(glm::mat4(1.0f), origin) * yawRotation * pitchRotation *
                                  glm::translate(glm::mat4(1.0f), -origin);

    const glm::vec3 newPosition = orbitMatrix * glm::vec4(position.get(), 1.0f);
    const glm::vec3 newCenter = orbitMatrix * glm::vec4(center, 1.0f);
    const glm::vec3 newUp = orbitMatrix * glm::vec4(up, 0.0f);

    position.set(newPosition);
    upVector.set(newUp);
    const glm::vec3 direction = newCenter - newPosition;
    if (direction != glm::vec3(0.0f))
        viewDirection.set(direction / glm::length(direction));
    return glm::dot(up, upVector.get()) < 0.0f;
}

void OrbitalStereoCamera::dolly(float distance)
{
    const glm::vec3 eye = position.get();
    const glm::vec3 toTarget = target.get() - eye;
    const float length = glm::length(toTarget);
    // At the target there is no direction to move in.
    if (length == 0.0f || !std::isfinite(length) || !std::isfinite(distance))
        return;
    position.set(eye + toTarget / length * distance);
}

} // namespace tvk
