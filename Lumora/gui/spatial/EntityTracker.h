#pragma once

#include <Lumora/gui/ComponentList.h>
#include <Lumora/gui/EntityTrackerBase.h>
#include <Lumora/gui/SpatialAspect.h>

namespace Lumora::Spatial {

// The spatial aspect's entity tracker: an entity's first transform and all its bounding volumes.
class EntityTracker
    : public EntityTrackerBase<SpatialAspect, ComponentList<Transform>, ComponentList<BoundingVolume>>
{
public:
    using EntityTrackerBase::EntityTrackerBase;
};

} // namespace Lumora::Spatial
