/*
 * Computes the centre, left and right view matrices of a stereo camera and passes its stereo
 * values on to its lens. Each stereo change first updates the lens copy, then recomputes the
 * views.
 */
#include <Lumora/gui/StereoCamera.h>

#include <glm/gtc/matrix_transform.hpp>

namespace Lumora {

StereoCamera::StereoCamera()
{
    StereoCameraLens* l = createComponent<StereoCameraLens>();
    // The lens starts from the camera's values, so its frusta converge where the views aim.
    l->convergenceDistance = convergenceDistance.get();
    l->interocularDistance = interocularDistance.get();
    l->toeIn = toeIn.get();

    convergenceDistance.valueChanged().connect([this](const float& value) {
        lens()->convergenceDistance = value;
        updateViewMatrix();
    });
    interocularDistance.valueChanged().connect([this](const float& value) {
        lens()->interocularDistance = value;
        updateViewMatrix();
    });
    toeIn.valueChanged().connect([this](const bool& value) {
        lens()->toeIn = value;
        updateViewMatrix();
    });
}

StereoCameraLens* StereoCamera::lens() const
{
    return component<StereoCameraLens>();
}

void StereoCamera::updateViewMatrix()
{
    const glm::vec3 eye = position.get();
    const glm::vec3 direction = viewDirection.get();
    const glm::vec3 up = upVector.get();
    // The cross product points to the viewer's right, so direction and up must not be parallel.
    // Looking along (0, 0, -1) with up (0, 1, 0) and a distance of 0.06, the offset is (0.03, 0,
    // 0).
    const glm::vec3 offset = glm::normalize(glm::cross(direction, up)) * (interocularDistance.get() * 0.5f);
    const glm::vec3 target = eye + direction * convergenceDistance.get();

    centerViewMatrix = glm::lookAtRH(eye, target, up);
    if (toeIn.get()) {
        leftEyeViewMatrix = glm::lookAtRH(eye - offset, target, up);
        rightEyeViewMatrix = glm::lookAtRH(eye + offset, target, up);
    } else {
        // Moving eye and target by the same offset keeps both view directions parallel.
        leftEyeViewMatrix = glm::lookAtRH(eye - offset, target - offset, up);
        rightEyeViewMatrix = glm::lookAtRH(eye + offset, target + offset, up);
    }
}

} // namespace Lumora
