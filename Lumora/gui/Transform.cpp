/*
 * Merges edits of a transform's local matrix and entity into one signal, and aims an entity by
 * writing a new local matrix, which fires that same signal. World-space aiming reads an ancestor's
 * stored world matrix, so that matrix must be current before the call.
 */
#include <Lumora/gui/Transform.h>

#include <Lumora/gui/Entity.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <stdexcept>

namespace Lumora {

namespace {

glm::mat4 nearestAncestorWorldMatrix(const Entity* entity)
{
    // Starts at the parent, since the entity's own matrix must not enter its parent space.
    for (const Entity* e = entity ? entity->parentEntity() : nullptr; e; e = e->parentEntity()) {
        if (const auto* transform = e->component<Transform>())
            return transform->worldMatrix.get();
    }
    return glm::mat4(1.0f);
}

} // namespace

Transform::Transform()
{
    localMatrix.valueChanged().connect([this](const glm::mat4&) { changed.emit(this); });
    m_entityConnection = entity.valueChanged().connect([this](Entity* const&) { changed.emit(this); });
}

Transform::~Transform()
{
    aboutToBeDestroyed.emit(this);
}

void setTransformLookAt(Entity* entity, const glm::vec3& position, const glm::vec3& target,
                        const glm::vec3& up, bool inputsInWorldSpace)
{
    Transform* transform = entity ? entity->component<Transform>() : nullptr;
    if (!transform)
        throw std::invalid_argument("Lumora::setTransformLookAt: the entity has no Transform");

    const glm::vec3 direction = glm::normalize(target - position);
    glm::vec3 localPosition = position;
    glm::vec3 localDirection = direction;
    glm::vec3 localUp = glm::normalize(up);
    if (inputsInWorldSpace) {
        const glm::mat4 inv = glm::inverse(nearestAncestorWorldMatrix(entity));
        // With w = 1 the ancestor's translation counts: under an ancestor moved by (10, 0, 0),
        // position (12, 0, 0) becomes (2, 0, 0). Directions take w = 0 and ignore it.
        localPosition = glm::vec3(inv * glm::vec4(position, 1.0f));
        localDirection = glm::vec3(inv * glm::vec4(direction, 0.0f));
        localUp = glm::normalize(glm::vec3(inv * glm::vec4(up, 0.0f)));
    }

    const glm::quat q = glm::quatLookAtRH(localDirection, localUp);
    // Rotates first, then translates; any scale in the previous local matrix is lost.
    transform->localMatrix = glm::translate(glm::mat4(1.0f), localPosition) * glm::mat4_cast(q);
}

} // namespace Lumora
