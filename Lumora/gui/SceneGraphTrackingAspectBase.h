#pragma once

#include <Lumora/gui/Aspect.h>
#include <Lumora/gui/SceneGraphTracker.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Lumora {

// The tracker class an aspect A uses for the kind T. Aspects whose trackers do more than the
// generic one specialise this before they define themselves.
template <typename A, typename T> struct TrackerTraits
{
    using Type = SceneGraphTracker<A, T>;
};

template <typename A, typename T> using TrackerType = typename TrackerTraits<A, T>::Type;

// An aspect that follows the scene through one tracker per kind, in the order of Kinds. Bit i
// of the dirty flags belongs to the kind at position i; the aspect reads and clears the flags
// and takes the trackers' lists itself, once per frame.
template <typename A, typename... Kinds> class SceneGraphTrackingAspectBase : public Aspect
{
public:
    SceneGraphTrackingAspectBase()
        // A braced list evaluates its elements in order: trackers are created in kind order.
        : m_trackers{std::make_unique<TrackerType<A, Kinds>>(static_cast<Aspect*>(this))...}
    {
    }

    ~SceneGraphTrackingAspectBase() override { destroyTrackers(std::index_sequence_for<Kinds...>{}); }

    template <typename T> static constexpr size_t kindIndex()
    {
        constexpr bool matches[] = {std::is_same_v<T, Kinds>...};
        for (size_t i = 0; i < sizeof...(Kinds); ++i) {
            if (matches[i])
                return i;
        }
        return sizeof...(Kinds);
    }

    template <typename T> static constexpr uint32_t kindBit()
    {
        static_assert(kindIndex<T>() < sizeof...(Kinds), "kind is not tracked by this aspect");
        return 1u << kindIndex<T>();
    }

    template <typename T> TrackerType<A, T>* tracker() const
    {
        return std::get<kindIndex<T>()>(m_trackers).get();
    }

    uint32_t dirtyFlags() const { return m_dirtyFlags; }
    void setDirtyBits(uint32_t bits) { m_dirtyFlags |= bits; }
    void clearDirtyBits(uint32_t bits) { m_dirtyFlags &= ~bits; }

    // Forgets everything tracked, tracker by tracker in kind order: every connection is
    // dropped, every list emptied, nothing is reported as removed; the dirty flags stay.
    void untrackAll() { (tracker<Kinds>()->untrackAll(), ...); }

private:
    template <size_t... I> void destroyTrackers(std::index_sequence<I...>)
    {
        (std::get<I>(m_trackers).reset(), ...);
    }

    std::tuple<std::unique_ptr<TrackerType<A, Kinds>>...> m_trackers;
    uint32_t m_dirtyFlags = 0;
};

} // namespace Lumora
