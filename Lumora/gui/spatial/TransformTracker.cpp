/*
 * Tracks a transform and then, by recursion, the chain of transforms above it, until the base
 * class returns false or no ancestor carries one.
 */
#include <Lumora/gui/spatial/TransformTracker.h>

#include <Lumora/gui/Entity.h>
#include <Lumora/gui/Transform.h>

namespace Lumora::Spatial {

bool TransformTracker::track(Transform* transform)
{
    if (!SceneGraphTracker::track(transform))
        return false;
    const Entity* entity = transform->entity.get();
    if (!entity)
        return true;
    for (const Entity* ancestor = entity->parentEntity(); ancestor; ancestor = ancestor->parentEntity()) {
        if (auto* above = ancestor->component<Transform>()) {
            track(above);
            break;
        }
    }
    // The result speaks only for the transform passed in; what the call for the one above returned
    // is ignored.
    return true;
}

} // namespace Lumora::Spatial
