#pragma once

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>

namespace Lumora {

// The camera of one eye. The seven matrices from viewMatrix to viewportMatrix, in this order,
// are the shaders' camera block; the other fields serve sorting and culling on the host.
struct CameraData
{
    glm::vec4 position{0.0f};
    glm::vec4 viewDirection{0.0f};
    glm::vec4 upVector{0.0f};
    glm::vec3 viewCenter{0.0f};
    glm::mat4 viewMatrix{1.0f};
    glm::mat4 inverseViewMatrix{1.0f};
    glm::mat4 projectionMatrix{1.0f};
    glm::mat4 inverseProjectionMatrix{1.0f};
    glm::mat4 viewProjectionMatrix{1.0f};
    glm::mat4 inverseViewProjectionMatrix{1.0f};
    glm::mat4 viewportMatrix{1.0f};
    std::array<glm::vec4, 6> frustumPlanes{}; // left, right, bottom, top, near, far
};

} // namespace Lumora
