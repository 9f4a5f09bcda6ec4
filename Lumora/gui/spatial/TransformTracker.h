#pragma once

#include <Lumora/gui/SceneGraphTracker.h>
#include <Lumora/gui/SpatialAspect.h>

namespace Lumora::Spatial {

// Tracking a transform also tracks the nearest transform above it, since its world matrix is
// the base of this one's.
class TransformTracker : public SceneGraphTracker<SpatialAspect, Transform>
{
public:
    using SceneGraphTracker::SceneGraphTracker;

    bool track(Transform* transform) override;
};

} // namespace Lumora::Spatial
