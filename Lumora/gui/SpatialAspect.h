#pragma once

#include <Lumora/gui/RayHit.h>
#include <Lumora/gui/SceneGraphTrackingAspectBase.h>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <memory>
#include <vector>

namespace spdlog {
class logger;
}

namespace Lumora {

class BoundingVolume;
class Entity;
class SpatialAspect;
class Transform;

namespace MathUtils {
struct Ray;
}

namespace Spatial {
class EntityTracker;
class TransformTracker;
class BoundingVolumeTracker;
} // namespace Spatial

template <> struct TrackerTraits<SpatialAspect, Entity>
{
    using Type = Spatial::EntityTracker;
};

template <> struct TrackerTraits<SpatialAspect, Transform>
{
    using Type = Spatial::TransformTracker;
};

template <> struct TrackerTraits<SpatialAspect, BoundingVolume>
{
    using Type = Spatial::BoundingVolumeTracker;
};

// Keeps world matrices and world bounding volumes in step with the tree, recomputing only the
// subtree under the lowest common ancestor of what changed, and answers ray queries against
// the tracked bounding volumes. Register it before the render aspect.
class SpatialAspect : public SceneGraphTrackingAspectBase<SpatialAspect, Entity, Transform, BoundingVolume>
{
public:
    using Hit = RayHit;

    SpatialAspect();
    ~SpatialAspect() override;

    // Every hit of every tracked volume, in tracking order; not sorted, not filtered by layer.
    // Reads the world volumes as the last processed frame left them.
    std::vector<Hit> castRay(const MathUtils::Ray& ray) const;

    // The ray through a window position (inside the viewport x, y, width, height) from the
    // near to the far plane; no hits for a position outside or on the viewport's edge.
    std::vector<Hit> screenCastRay(const glm::vec2& windowPosition, const glm::vec4& viewport,
                                   const glm::mat4& viewMatrix, const glm::mat4& projectionMatrix) const;

    void rootEntityAboutToChange(Entity* oldRoot, Entity* newRoot) override;
    void rootEntityChanged(Entity* oldRoot, Entity* newRoot) override;
    void processFrame() override;

private:
    Entity* lowestCommonAncestor(Entity* a, Entity* b) const;
    void updateWorldMatrices(Entity* from);
    void updateBoundingVolumes(Entity* from);

    std::shared_ptr<spdlog::logger> m_logger;
};

} // namespace Lumora
