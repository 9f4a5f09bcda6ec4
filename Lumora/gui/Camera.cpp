/*
 * Adds a lens to the camera and turns the pose taken from its transform into a look-at matrix.
 */
#include <Lumora/gui/Camera.h>

#include <glm/gtc/matrix_transform.hpp>

namespace Lumora {

Camera::Camera()
{
    createComponent<CameraLens>();
}

CameraLens* Camera::lens() const
{
    return component<CameraLens>();
}

void Camera::updateViewMatrix()
{
    const glm::vec3 eye = position.get();
    viewMatrix = glm::lookAtRH(eye, eye + viewDirection.get(), upVector.get());
}

} // namespace Lumora
