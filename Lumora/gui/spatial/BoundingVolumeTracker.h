/*
 * Binds the scene graph tracker to the spatial aspect's bounding volumes, inheriting its
 * constructors and adding nothing.
 */
#pragma once

#include <Lumora/gui/SceneGraphTracker.h>
#include <Lumora/gui/SpatialAspect.h>

namespace Lumora::Spatial {

class BoundingVolumeTracker : public SceneGraphTracker<SpatialAspect, BoundingVolume>
{
public:
    using SceneGraphTracker::SceneGraphTracker;
};

} // namespace Lumora::Spatial
