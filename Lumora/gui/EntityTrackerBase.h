/*
 * Follows an entity tree and passes what it finds to trackers: entities to its own base, their
 * components to the trackers the aspect supplies per kind. Tracking an entity connects to its
 * signals, records its current components and descends into its children; later signals run the
 * same steps again. The records say which components were already handed over, and each comparison
 * with the entity's present components sends only the differences on.
 */
#pragma once

#include <Lumora/gui/ComponentList.h>
#include <Lumora/gui/Entity.h>
#include <Lumora/gui/SceneGraphTracker.h>

#include <algorithm>
#include <tuple>
#include <unordered_map>
#include <vector>

namespace Lumora {

// Only the specialisation below has a body, so both kind arguments must be ComponentLists.
template <typename A, typename SingleKinds, typename MultipleKinds> class EntityTrackerBase;

// Tracks the entities of the tree under a root and keeps the watched components of every
// entity tracked: at most one per single kind (the entity's first component of that kind) and
// every component of each multiple kind. The component kinds' trackers come from the aspect.
template <typename A, typename... Single, typename... Multiple>
class EntityTrackerBase<A, ComponentList<Single...>, ComponentList<Multiple...>>
    : public SceneGraphTracker<A, Entity>
{
    using Base = SceneGraphTracker<A, Entity>;

public:
    using Base::Base;

    bool track(Entity* entity) override { return trackEntity(entity); }

    // Untracks the entity's subtree (children first), its watched components, then the entity.
    void untrack(Entity* entity)
    {
        for (const auto& child : entity->childEntities())
            untrack(child.get());
        untrackComponents(entity);
        Base::untrack(entity);
    }

    void untrackAll()
    {
        Base::untrackAll();
        m_singleRecords.clear();
        m_multipleRecords.clear();
    }

    void trackComponents(Entity* entity)
    {
        (connectSingle<Single>(entity), ...);
        (connectMultiple<Multiple>(entity), ...);
    }

    template <typename S> void trackComponentOfType(Entity* entity)
    {
        S* current = entity->template component<S>();
        // std::get selects by type, so a kind may appear only once in the single list.
        S*& recorded = std::get<S*>(m_singleRecords[entity]);
        // A layerMask change also leads here; current then equals recorded and neither branch
        // runs. If the first component of this kind went from x to y, x is untracked before y is
        // tracked.
        if (recorded && recorded != current) {
            this->aspect()->template tracker<S>()->untrack(recorded);
            recorded = nullptr;
        }
        if (current && current != recorded) {
            this->aspect()->template tracker<S>()->track(current);
            recorded = current;
        }
    }

    template <typename M> void trackComponentsOfType(Entity* entity)
    {
        const std::vector<M*> current = entity->template components<M>();
        std::vector<M*>& record = std::get<std::vector<M*>>(m_multipleRecords[entity]);
        // Starts as the whole record and loses what is still present. With record {a, b} and
        // current {b, c}, gone ends as {a}, fresh as {c} and the record as {b, c}.
        std::vector<M*> gone = record;
        std::vector<M*> fresh;
        for (M* component : current) {
            if (std::find(record.begin(), record.end(), component) == record.end())
                fresh.push_back(component);
            else
                std::erase(gone, component);
        }
        auto* kindTracker = this->aspect()->template tracker<M>();
        for (M* component : gone) {
            kindTracker->untrack(component);
            std::erase(record, component);
        }
        for (M* component : fresh) {
            kindTracker->track(component);
            record.push_back(component);
        }
    }

    void untrackComponents(Entity* entity)
    {
        (untrackSingle<Single>(entity), ...);
        (untrackMultiple<Multiple>(entity), ...);
        // If a record stayed, tracking the entity again would find recorded equal to current and
        // skip the component's tracker.
        m_singleRecords.erase(entity);
        m_multipleRecords.erase(entity);
    }

protected:
    // A destroyed entity is untracked through its aboutToBeDestroyed alone; its records must
    // go with it, or a later entity at the same address would inherit them.
    void untracked(Entity* entity) override
    {
        m_singleRecords.erase(entity);
        m_multipleRecords.erase(entity);
    }

private:
    bool trackEntity(Entity* entity)
    {
        // An entity the base turns down gets no second set of connections, and its children are
        // not visited.
        if (!Base::track(entity))
            return false;
        trackComponents(entity);
        // A child added later brings its whole subtree, since trackEntity recurses. On removal the
        // child is still alive when childRemoved fires, both in takeChild and in the Entity
        // destructor, so untrack can walk its subtree.
        this->addConnection(entity,
                            entity->childAdded.connect([this](Entity* child) { trackEntity(child); }));
        this->addConnection(entity, entity->childRemoved.connect([this](Entity* child) { untrack(child); }));
        for (const auto& child : entity->childEntities())
            trackEntity(child.get());
        return true;
    }

    template <typename S> void connectSingle(Entity* entity)
    {
        // Starts with an empty record, so the first comparison below counts the components already
        // on the entity as new.
        m_singleRecords.try_emplace(entity);
        this->addConnection(entity,
                            entity->changed.connect([this](Entity* e) { trackComponentOfType<S>(e); }));
        trackComponentOfType<S>(entity);
    }

    template <typename M> void connectMultiple(Entity* entity)
    {
        m_multipleRecords.try_emplace(entity);
        this->addConnection(entity,
                            entity->changed.connect([this](Entity* e) { trackComponentsOfType<M>(e); }));
        trackComponentsOfType<M>(entity);
    }

    template <typename S> void untrackSingle(Entity* entity)
    {
        // Reads the component from the entity, not from the record, so the entity must still hold
        // its components at this point.
        if (S* component = entity->template component<S>())
            this->aspect()->template tracker<S>()->untrack(component);
    }

    template <typename M> void untrackMultiple(Entity* entity)
    {
        auto* kindTracker = this->aspect()->template tracker<M>();
        for (M* component : entity->template components<M>())
            kindTracker->untrack(component);
    }

    // Keyed by entity address, with one tuple slot per kind. The pointers do not own the
    // components; the entities do.
    std::unordered_map<Entity*, std::tuple<Single*...>> m_singleRecords;
    std::unordered_map<Entity*, std::tuple<std::vector<Multiple*>...>> m_multipleRecords;
};

} // namespace Lumora
