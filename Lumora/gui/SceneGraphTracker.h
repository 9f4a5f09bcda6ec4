#pragma once

#include <Lumora/gui/Aspect.h>

#include <bindings/Property.h>
#include <bindings/Signal.h>

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Lumora {

// Follows the scene objects of one kind T for the aspect A: which are tracked now, and which
// were added, changed or removed since the aspect last took the lists. T must offer the
// signals `changed` and `aboutToBeDestroyed`, both passing the object's pointer. A is a
// SceneGraphTrackingAspectBase, which holds the dirty bit of every kind.
template <typename A, typename T> class SceneGraphTracker
{
public:
    // The aspect may still be under construction: it is only stored here, and used as an A
    // once it is complete.
    explicit SceneGraphTracker(Aspect* aspect) : m_aspect(aspect) {}

    // Disconnects whatever is still connected, so that a late signal of a tracked object
    // cannot reach a destroyed tracker.
    virtual ~SceneGraphTracker() { disconnectAll(); }

    SceneGraphTracker(const SceneGraphTracker&) = delete;
    SceneGraphTracker& operator=(const SceneGraphTracker&) = delete;

    // True when the object was newly tracked, false when it was tracked already.
    virtual bool track(T* object)
    {
        if (isTracked(object))
            return false;
        addConnection(object, object->changed.connect([this](T* o) { markChanged(o); }));
        addConnection(object,
                      object->aboutToBeDestroyed.connect([this](T* o) { SceneGraphTracker::untrack(o); }));
        m_tracked.push_back(object);
        m_added.push_back(object);
        setDirty();
        return true;
    }

    void untrack(T* object)
    {
        const auto it = std::find(m_tracked.begin(), m_tracked.end(), object);
        if (it == m_tracked.end())
            return;
        m_tracked.erase(it);

        if (auto entry = m_connections.find(object); entry != m_connections.end()) {
            for (auto& handle : entry->second)
                handle.disconnect();
            m_connections.erase(entry);
        }
        std::erase(m_changed, object);
        untracked(object);

        if (const auto added = std::find(m_added.begin(), m_added.end(), object); added != m_added.end()) {
            // The aspect never saw it, so it is not reported as removed.
            m_added.erase(added);
            if (m_added.empty() && m_changed.empty() && m_removed.empty())
                aspect()->clearDirtyBits(A::template kindBit<T>());
        } else {
            m_removed.push_back(object);
            setDirty();
        }
    }

    void markChanged(T* object)
    {
        if (std::find(m_changed.begin(), m_changed.end(), object) == m_changed.end())
            m_changed.push_back(object);
        setDirty();
    }

    bool isTracked(T* object) const
    {
        return std::find(m_tracked.begin(), m_tracked.end(), object) != m_tracked.end();
    }

    const std::vector<T*>& tracked() const { return m_tracked; }
    const std::vector<T*>& added() const { return m_added; }
    const std::vector<T*>& changed() const { return m_changed; }
    // Pointers here may belong to objects already destroyed: use them as identities only.
    const std::vector<T*>& removed() const { return m_removed; }

    // Taking a list leaves the tracker with an empty one.
    std::vector<T*> takeAdded() { return std::exchange(m_added, {}); }
    std::vector<T*> takeChanged() { return std::exchange(m_changed, {}); }
    std::vector<T*> takeRemoved() { return std::exchange(m_removed, {}); }

    // Drops every connection and empties every list without reporting anything as removed;
    // the dirty bit is left alone.
    void untrackAll()
    {
        disconnectAll();
        m_tracked.clear();
        m_changed.clear();
        m_removed.clear();
        m_added.clear();
    }

protected:
    A* aspect() const { return static_cast<A*>(m_aspect); }

    // Every connection made for an object, so that untracking it drops them all.
    void addConnection(T* object, OxBindings::ConnectionHandle handle)
    {
        m_connections[object].push_back(std::move(handle));
    }

    void setDirty() { aspect()->setDirtyBits(A::template kindBit<T>()); }

    // Related resources: what an owner refers to through one of its properties is tracked with
    // the aspect's tracker of its kind (so that its own related resources follow), now and after
    // every change of the owner. Untracking the owner drops the watch, not the resources.
    template <typename R> void registerRelatedResourceToTrack(T* owner, OxBindings::Property<R*> T::*property)
    {
        watchRelatedResources<R>(owner,
                                 [owner, property]() { return std::vector<R*>{(owner->*property).get()}; });
    }

    template <typename R>
    void registerRelatedResourcesToTrack(T* owner, OxBindings::Property<std::vector<R*>> T::*property)
    {
        watchRelatedResources<R>(owner, [owner, property]() { return (owner->*property).get(); });
    }

    // resourceOf picks the resource out of each entry of a list, or out of the one value.
    template <typename R, typename E, typename P, typename F>
    void registerRelatedResourcesToTrack(T* owner, OxBindings::Property<P> T::*property, F resourceOf)
    {
        watchRelatedResources<R>(owner, [owner, property, resourceOf]() {
            std::vector<R*> resources;
            const P& value = (owner->*property).get();
            if constexpr (std::is_same_v<P, std::vector<E>>) {
                for (const E& entry : value)
                    resources.push_back(resourceOf(entry));
            } else {
                resources.push_back(resourceOf(value));
            }
            return resources;
        });
    }

    // Runs when an object stops being tracked, after its connections are dropped.
    virtual void untracked(T*) {}

private:
    template <typename R, typename Read> void watchRelatedResources(T* owner, Read read)
    {
        const auto trackAll = [this, read]() {
            auto* resources = aspect()->template tracker<R>();
            for (R* resource : read()) {
                if (resource)
                    resources->track(resource);
            }
        };
        addConnection(owner, owner->changed.connect([trackAll](T*) { trackAll(); }));
        trackAll();
    }

    void disconnectAll()
    {
        for (auto& [object, handles] : m_connections) {
            for (auto& handle : handles)
                handle.disconnect();
        }
        m_connections.clear();
    }

    Aspect* m_aspect;
    std::unordered_map<T*, std::vector<OxBindings::ConnectionHandle>> m_connections;
    std::vector<T*> m_tracked;
    std::vector<T*> m_changed;
    std::vector<T*> m_removed;
    std::vector<T*> m_added;
};

} // namespace Lumora
