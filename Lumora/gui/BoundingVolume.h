#pragma once

#include <Lumora/gui/Component.h>
#include <Lumora/gui/MathUtils.h>
#include <Lumora/gui/RayHit.h>

#include <bindings/Property.h>
#include <bindings/ScopedConnection.h>
#include <bindings/Signal.h>

#include <glm/glm.hpp>

#include <vector>

namespace Lumora {

// An entity's extent: local sphere and box set by whoever builds the volume, world sphere and box
// bound to them through worldMatrix, which the spatial aspect sets.
class BoundingVolume : public Component
{
public:
    BoundingVolume();
    ~BoundingVolume() override;

    // Empty or one hit: the world sphere alone is tested, between the ray's origin and its length.
    virtual std::vector<RayHit> hitTest(const MathUtils::Ray& ray);

    OxBindings::Property<MathUtils::Sphere> localSphere;
    OxBindings::Property<MathUtils::AABB> localAABB;
    // Outputs: their changes are not announced through `changed`.
    OxBindings::Property<MathUtils::Sphere> worldSphere;
    OxBindings::Property<MathUtils::AABB> worldAABB;

    // Emitted whenever localAABB, localSphere, worldMatrix or entity changes.
    OxBindings::Signal<BoundingVolume*> changed;
    // Emitted first thing in the destructor.
    OxBindings::Signal<BoundingVolume*> aboutToBeDestroyed;

    OxBindings::Property<glm::mat4> worldMatrix{glm::mat4(1.0f)};

private:
    OxBindings::ScopedConnection m_entityConnection;
};

} // namespace Lumora
