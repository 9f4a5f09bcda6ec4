#pragma once

#include <glm/vec3.hpp>

namespace tvk {

// The model's navigation box and the SpaceMouse rotation pivot, shared by the renderer
// initializer, the application renderer and the SpaceMouse navigation.
struct ModelNavParameters
{
    glm::vec3 min{0.0f};
    glm::vec3 max{0.0f};
    glm::vec3 pivot{0.0f};
};

} // namespace tvk
