#include <Lumora/gui/AbstractCamera.h>

#include <Lumora/gui/Transform.h>

namespace Lumora {

AbstractCamera::AbstractCamera()
{
    Transform* t = createComponent<Transform>();
    // The transform is a component of this camera and dies with it, taking the connection along.
    t->worldMatrix.valueChanged().connect([this](const glm::mat4&) {
        syncFromTransform();
        updateViewMatrix();
    });
    // The pose of the transform as it stands, so that a view computed before the transform first
    // moves (a stereo setting changed, say) has a direction and an up vector to work with.
    syncFromTransform();
}

Transform* AbstractCamera::transform() const
{
    return component<Transform>();
}

void AbstractCamera::syncFromTransform()
{
    const Transform* t = transform();
    glm::mat4 m = t->worldMatrix.get();
    if (m == glm::mat4(1.0f))
        m = t->localMatrix.get(); // the world matrix has not been computed yet
    position = glm::vec3(m * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    upVector = glm::vec3(m * glm::vec4(0.0f, 1.0f, 0.0f, 0.0f));
    viewDirection = glm::vec3(m * glm::vec4(0.0f, 0.0f, -1.0f, 0.0f));
}

} // namespace Lumora
