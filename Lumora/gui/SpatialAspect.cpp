/*
 * Keeps world matrices of transforms and bounding volumes current and answers ray queries against
 * the tracked volumes. Each frame, processFrame drains the trackers, folds the affected entities
 * into one lowest common ancestor and recomputes the subtree below it. Transforms go first,
 * because the bounding volume pass reads the world matrices they have just stored. castRay does no
 * updating itself, so changes made since the last processFrame have not yet reached the volumes'
 * world matrices.
 */
#include <Lumora/gui/SpatialAspect.h>

#include <Lumora/gui/AspectEngine.h>
#include <Lumora/gui/BoundingVolume.h>
#include <Lumora/gui/Entity.h>
#include <Lumora/gui/MathUtils.h>
#include <Lumora/gui/Transform.h>
#include <Lumora/gui/spatial/BoundingVolumeTracker.h>
#include <Lumora/gui/spatial/EntityTracker.h>
#include <Lumora/gui/spatial/TransformTracker.h>

#include <OxUtils/Logger.h>

#include <glm/geometric.hpp>

#include <cfloat>
#include <cmath>
#include <limits>

namespace Lumora {

namespace {

// Together with the template below, this lets foldAncestors take lists of entities and lists of
// components alike.
Entity* entityOf(Entity* entity)
{
    return entity;
}

template <typename C> Entity* entityOf(C* component)
{
    // A component without an entity yields null, which foldAncestors skips.
    return component ? component->entity.get() : nullptr;
}

// The world matrix the subtree under `entity` inherits: that of the nearest ancestor with a
// transform, or the identity.
glm::mat4 inheritedWorldMatrix(const Entity* entity)
{
    // Starts at the parent because the visitors apply the entity's own transform themselves. The
    // matrix found is the stored one, so it must be up to date above the subtree being visited.
    for (const Entity* ancestor = entity->parentEntity(); ancestor; ancestor = ancestor->parentEntity()) {
        if (const auto* transform = ancestor->component<Transform>())
            return transform->worldMatrix.get();
    }
    return glm::mat4(1.0f);
}

void visitWorldMatrices(Entity* entity, const glm::mat4& parentWorld)
{
    // An entity without a transform passes its parent's matrix on unchanged. With a parent moved
    // by 5 along x and a local move of 2, the entity and its children get 7.
    glm::mat4 handedDown = parentWorld;
    if (auto* transform = entity->component<Transform>()) {
        handedDown = parentWorld * transform->localMatrix.get();
        transform->worldMatrix = handedDown;
    }
    for (const auto& child : entity->childEntities())
        visitWorldMatrices(child.get(), handedDown);
}

void visitBoundingVolumes(Entity* entity, const glm::mat4& inherited)
{
    const auto* transform = entity->component<Transform>();
    const glm::mat4 world = transform ? transform->worldMatrix.get() : inherited;
    // An entity may carry several bounding volumes, so its components are all checked instead of
    // asking for a single one.
    for (const auto& component : entity->allComponents()) {
        if (auto* volume = dynamic_cast<BoundingVolume*>(component.get()))
            volume->worldMatrix = world;
    }
    for (const auto& child : entity->childEntities())
        visitBoundingVolumes(child.get(), world);
}

} // namespace

SpatialAspect::SpatialAspect()
{
    m_logger = OxUtils::createLogger("spatial aspect", 2);
    objectName = "Spatial Aspect";
}

SpatialAspect::~SpatialAspect()
{
    m_logger.reset();
}

void SpatialAspect::rootEntityAboutToChange(Entity* oldRoot, Entity*)
{
    // Tracking of the old tree ends before the switch; rootEntityChanged then starts on the new
    // root, if there is one.
    if (oldRoot)
        untrackAll();
}

void SpatialAspect::rootEntityChanged(Entity*, Entity* newRoot)
{
    if (newRoot)
        tracker<Entity>()->track(newRoot);
}

Entity* SpatialAspect::lowestCommonAncestor(Entity* a, Entity* b) const
{
    // A null argument gives way to the other, which lets a fold start from an empty result.
    if (!a)
        return b;
    if (!b)
        return a;
    Entity* deeper = a;
    Entity* other = b;
    if (b->depth() >= a->depth())
        std::swap(deeper, other);
    // Brings both to the same depth before they climb together. For depths 2 and 4, the deeper one
    // climbs two steps first; otherwise the two could pass the shared ancestor without meeting.
    while (deeper && deeper->depth() > other->depth())
        deeper = deeper->parentEntity();
    while (deeper && other && deeper != other) {
        deeper = deeper->parentEntity();
        other = other->parentEntity();
    }
    // The entities have no common ancestor, so the engine's root stands in, or null when there is
    // no engine.
    if (!deeper || !other)
        return engine ? engine->rootEntity() : nullptr;
    return deeper;
}

namespace {

// Folds the entities of `items` into `result` by the lowest common ancestor; stops early once
// the result is a root, since nothing can lie above it.
template <typename Items, typename Fold> void foldAncestors(Entity*& result, const Items& items, Fold fold)
{
    for (auto* item : items) {
        if (result && result->depth() == 0)
            return;
        Entity* entity = entityOf(item);
        if (!entity)
            continue;
        result = fold(result, entity);
    }
}

} // namespace

void SpatialAspect::processFrame()
{
    const uint32_t flags = dirtyFlags();
    const auto fold = [this](Entity* a, Entity* b) { return lowestCommonAncestor(a, b); };

    Entity* l1 = nullptr;
    if (flags & (kindBit<Entity>() | kindBit<Transform>())) {
        auto* entities = tracker<Entity>();
        auto* transforms = tracker<Transform>();
        // Removed items are taken but not used: only added and changed ones decide which subtree
        // is recomputed.
        entities->takeRemoved();
        transforms->takeRemoved();
        const auto addedEntities = entities->takeAdded();
        const auto changedEntities = entities->takeChanged();
        const auto addedTransforms = transforms->takeAdded();
        const auto changedTransforms = transforms->takeChanged();

        foldAncestors(l1, addedEntities, fold);
        foldAncestors(l1, changedEntities, fold);
        foldAncestors(l1, addedTransforms, fold);
        foldAncestors(l1, changedTransforms, fold);
        // Stays null when there was nothing added or changed with an entity, for example after
        // removals alone.
        if (l1)
            updateWorldMatrices(l1);
    }

    if (flags & (kindBit<Entity>() | kindBit<Transform>() | kindBit<BoundingVolume>())) {
        auto* volumes = tracker<BoundingVolume>();
        volumes->takeRemoved();
        const auto addedVolumes = volumes->takeAdded();
        const auto changedVolumes = volumes->takeChanged();

        // Starts from l1 since volumes below a recomputed transform need its new matrix. If l1 is
        // one child of a body and a changed volume sits under another child, l2 becomes the body
        // while transforms were recomputed only below l1.
        Entity* l2 = l1;
        foldAncestors(l2, addedVolumes, fold);
        foldAncestors(l2, changedVolumes, fold);
        if (l2)
            updateBoundingVolumes(l2);
    }

    // The flags are read again here, so bits raised while the updates ran are cleared as well.
    clearDirtyBits(dirtyFlags());
}

void SpatialAspect::updateWorldMatrices(Entity* from)
{
    visitWorldMatrices(from, inheritedWorldMatrix(from));
}

void SpatialAspect::updateBoundingVolumes(Entity* from)
{
    visitBoundingVolumes(from, inheritedWorldMatrix(from));
}

std::vector<SpatialAspect::Hit> SpatialAspect::castRay(const MathUtils::Ray& ray) const
{
    std::vector<Hit> hits;
    // Hits are gathered volume by volume and not sorted by distance, so a caller that wants the
    // nearest has to search for it.
    for (BoundingVolume* volume : tracker<BoundingVolume>()->tracked()) {
        auto volumeHits = volume->hitTest(ray);
        hits.insert(hits.end(), volumeHits.begin(), volumeHits.end());
    }
    return hits;
}

std::vector<SpatialAspect::Hit> SpatialAspect::screenCastRay(const glm::vec2& windowPosition,
                                                             const glm::vec4& viewport,
                                                             const glm::mat4& viewMatrix,
                                                             const glm::mat4& projectionMatrix) const
{
    const MathUtils::Ray ray =
        MathUtils::rayFromWindowPoint(windowPosition, viewport, viewMatrix, projectionMatrix);
    // Written as negated comparisons so that NaN is rejected too: a comparison with NaN is false.
    // A zero direction or an infinite length likewise gives no hits.
    if (!(glm::length(ray.direction) > FLT_EPSILON) || !(ray.length < std::numeric_limits<float>::infinity()))
        return {};
    return castRay(ray);
}

} // namespace Lumora
