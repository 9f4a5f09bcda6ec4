#pragma once

#include <glm/glm.hpp>

#include <cstdint>

namespace Lumora {

class Entity;
class BoundingVolume;

// One hit of a ray against a bounding volume; SpatialAspect::Hit names this record. Kept in its
// own header so that bounding volumes and the spatial aspect can both use it without including
// each other.
struct RayHit
{
    Entity* entity = nullptr;
    BoundingVolume* volume = nullptr;
    // A plain volume reports the distance along the unit direction; a triangle-based volume the
    // fraction of the ray's segment.
    float distance = 0.0f;
    glm::vec3 position{0.0f};
    uint64_t reserved0 = 0;
    uint64_t reserved1 = 0;
    int32_t reserved2 = -1;
};

} // namespace Lumora
