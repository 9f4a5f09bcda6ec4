#include <Lumora/gui/SrtTransform.h>

#include <bindings/Binding.h>

#include <glm/gtc/matrix_transform.hpp>

namespace Lumora {

SrtTransform::SrtTransform()
{
    localMatrix = OxBindings::makeBinding(
        OxBindings::makeOperatorNode(&update_local_transform_matrix, scale, rotation, translation));
}

// Members go in reverse order (translation, rotation, scale), then Transform announces the
// destruction.
SrtTransform::~SrtTransform() = default;

glm::mat4 update_local_transform_matrix(const glm::vec3& scale, const glm::quat& rotation,
                                        const glm::vec3& translation)
{
    return glm::translate(glm::mat4(1.0f), translation) * glm::mat4_cast(rotation) *
           glm::scale(glm::mat4(1.0f), scale);
}

} // namespace Lumora
