#pragma once

#include <Lumora/gui/Transform.h>

#include <glm/gtc/quaternion.hpp>

namespace Lumora {

// A transform whose localMatrix is bound to T x R x S of its three properties: localMatrix is
// read-only here, set scale, rotation and translation instead.
class SrtTransform : public Transform
{
public:
    SrtTransform();
    ~SrtTransform() override;

    OxBindings::Property<glm::vec3> scale{glm::vec3(1.0f)};
    OxBindings::Property<glm::quat> rotation{glm::quat(1.0f, 0.0f, 0.0f, 0.0f)};
    OxBindings::Property<glm::vec3> translation{glm::vec3(0.0f)};
};

// A point is scaled, then rotated (unit quaternion, w the scalar part), then translated.
glm::mat4 update_local_transform_matrix(const glm::vec3& scale, const glm::quat& rotation,
                                        const glm::vec3& translation);

} // namespace Lumora
