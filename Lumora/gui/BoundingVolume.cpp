#include <Lumora/gui/BoundingVolume.h>

#include <bindings/Binding.h>

namespace Lumora {

BoundingVolume::BoundingVolume()
{
    // Connected before the world bindings, so `changed` reaches observers before the world
    // sphere and box follow a new worldMatrix.
    localAABB.valueChanged().connect([this](const MathUtils::AABB&) { changed.emit(this); });
    localSphere.valueChanged().connect([this](const MathUtils::Sphere&) { changed.emit(this); });
    worldMatrix.valueChanged().connect([this](const glm::mat4&) { changed.emit(this); });
    m_entityConnection = entity.valueChanged().connect([this](Entity* const&) { changed.emit(this); });

    worldSphere = OxBindings::makeBinding(
        OxBindings::makeOperatorNode(&MathUtils::transformSphere, worldMatrix, localSphere));
    worldAABB = OxBindings::makeBinding(
        OxBindings::makeOperatorNode(&MathUtils::transformAABB, worldMatrix, localAABB));
}

BoundingVolume::~BoundingVolume()
{
    aboutToBeDestroyed.emit(this);
}

std::vector<RayHit> BoundingVolume::hitTest(const MathUtils::Ray& ray)
{
    const float d = MathUtils::raySphereIntersection(ray, worldSphere.get());
    // Written so that a NaN distance counts as a miss.
    if (!(d >= 0.0f) || d > ray.length)
        return {};
    return {RayHit{entity.get(), this, d, ray.origin + ray.direction * d, 0, 0, -1}};
}

} // namespace Lumora
