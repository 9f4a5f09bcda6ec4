#pragma once

#include <OxGpu/Handle.h>

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace OxGpu {

// Generation-counted store of the records of one kind. Records lie contiguously and move only
// when every slot is in use and the capacity doubles; freed slots are reused most recently freed
// first. A record pointer from get() is valid until the next emplace.
template <typename Record, typename Tag> class Pool
{
public:
    explicit Pool(uint32_t initialCapacity) : m_capacity(initialCapacity) { reserveLists(); }

    Handle<Tag> emplace(Record&& record)
    {
        if (m_states.size() - m_freeIndices.size() >= m_capacity)
            reserve();

        if (!m_freeIndices.empty()) {
            const uint32_t index = m_freeIndices.back();
            m_freeIndices.pop_back();
            State& state = m_states[index];
            state.alive = true;
            m_elements[index] = std::move(record);
            return {index, state.generation};
        }

        m_elements.push_back(std::move(record));
        m_states.push_back({1, true});
        return {uint32_t(m_states.size() - 1), 1};
    }

    Record* get(Handle<Tag> handle) { return resolves(handle) ? &m_elements[handle.index] : nullptr; }

    const Record* get(Handle<Tag> handle) const
    {
        return resolves(handle) ? &m_elements[handle.index] : nullptr;
    }

    void remove(Handle<Tag> handle)
    {
        if (!resolves(handle))
            return;
        State& state = m_states[handle.index];
        state.alive = false;
        // A generation that would wrap to 0 would hand out the null handle (and let ancient
        // handles resolve again), so such a slot is retired for good instead of reused.
        if (state.generation == std::numeric_limits<uint32_t>::max())
            return;
        ++state.generation;
        m_freeIndices.push_back(handle.index);
    }

    uint32_t capacity() const noexcept { return m_capacity; }
    uint32_t slotCount() const noexcept { return uint32_t(m_states.size()); }

protected:
    struct State
    {
        uint32_t generation;
        bool alive;
    };

    bool resolves(Handle<Tag> handle) const
    {
        return handle.generation != 0 && handle.index < m_states.size() &&
               m_states[handle.index].generation == handle.generation && m_states[handle.index].alive;
    }

    void reserve()
    {
        m_capacity = m_capacity == 0 ? 1 : m_capacity * 2;
        reserveLists();
    }

    void reserveLists()
    {
        m_elements.reserve(m_capacity);
        m_states.reserve(m_capacity);
        m_freeIndices.reserve(m_capacity);
    }

    std::vector<Record> m_elements;
    std::vector<State> m_states;
    std::vector<uint32_t> m_freeIndices;
    uint32_t m_capacity;
};

} // namespace OxGpu
