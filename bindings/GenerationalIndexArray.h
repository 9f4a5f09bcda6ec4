#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace OxBindings::Private {

// Names one position of a GenerationalIndexArray; the generation tells reuses of a position apart.
struct GenerationalIndex
{
    uint32_t index = 0;
    uint32_t generation = 0;

    bool operator==(const GenerationalIndex&) const = default;
};

// Values addressed by index and generation. A freed index is handed out again (last freed first)
// with its generation raised by one, so stale indices never reach the value stored later.
//
// Each entry is a separate allocation: growing the array never moves a stored value, so a signal's
// slot stays intact while a connection made from inside that slot grows the array.
template<typename T>
class GenerationalIndexArray
{
public:
    // 2^32 - 2: the count plus one must still fit into 32 bits.
    static constexpr uint32_t MaxIndices = 0xFFFFFFFEu;

    GenerationalIndexArray() = default;
    // Tests lower the cap to reach the limit without allocating billions of indices.
    explicit GenerationalIndexArray(uint32_t cap) : maxIndices(cap) {}

    GenerationalIndex allocateIndex()
    {
        if (!freeIndices.empty()) {
            const uint32_t index = freeIndices.back();
            freeIndices.pop_back();
            IndexEntry& entry = indexTable[index];
            ++entry.generation; // wraps at 2^32
            entry.alive = true;
            return {index, entry.generation};
        }
        if (indexTable.size() >= maxIndices)
            throw std::length_error("Maximum number of values inside GenerationalIndexArray reached: " +
                                    std::to_string(indexTable.size()));
        indexTable.push_back({true, 0});
        return {uint32_t(indexTable.size() - 1), 0};
    }

    bool freeIndex(const GenerationalIndex& id)
    {
        if (id.index >= indexTable.size())
            return false;
        IndexEntry& entry = indexTable[id.index];
        if (!entry.alive || entry.generation != id.generation)
            return false;
        entry.alive = false;
        freeIndices.push_back(id.index);
        return true;
    }

    void set(const GenerationalIndex& id, T&& value)
    {
        while (entries.size() <= id.index)
            entries.emplace_back();
        entries[id.index] = std::make_unique<Entry>(id.generation, std::move(value));
    }

    GenerationalIndex insert(T&& value)
    {
        const GenerationalIndex id = allocateIndex();
        set(id, std::move(value));
        return id;
    }

    // An index that was allocated but never set has no entry yet: freeing it is all there is to do.
    void erase(const GenerationalIndex& id)
    {
        if (freeIndex(id) && id.index < entries.size())
            entries[id.index].reset();
    }

    T* get(const GenerationalIndex& id)
    {
        if (id.index >= entries.size())
            return nullptr;
        auto& entry = entries[id.index];
        if (!entry || entry->generation != id.generation)
            return nullptr;
        return &entry->value;
    }

    const T* get(const GenerationalIndex& id) const
    {
        return const_cast<GenerationalIndexArray*>(this)->get(id);
    }

    std::optional<GenerationalIndex> indexAtEntry(uint32_t index) const
    {
        const Entry* entry = currentEntry(index);
        if (!entry)
            return std::nullopt;
        return GenerationalIndex{index, entry->generation};
    }

    // The value at the position when indexAtEntry yields an index for it, in one lookup.
    T* valueAtEntry(uint32_t index)
    {
        Entry* entry = currentEntry(index);
        return entry ? &entry->value : nullptr;
    }

    uint32_t entriesSize() const { return uint32_t(entries.size()); }

private:
    struct Entry
    {
        Entry(uint32_t generation, T&& value) : generation(generation), value(std::move(value)) {}
        uint32_t generation;
        T value;
    };
    struct IndexEntry
    {
        bool alive;
        uint32_t generation;
    };

    Entry* currentEntry(uint32_t index) const
    {
        if (index >= entries.size() || index >= indexTable.size())
            return nullptr;
        Entry* entry = entries[index].get();
        const IndexEntry& slot = indexTable[index];
        if (!entry || !slot.alive || slot.generation != entry->generation)
            return nullptr;
        return entry;
    }

    std::vector<std::unique_ptr<Entry>> entries;
    std::vector<IndexEntry> indexTable;
    std::vector<uint32_t> freeIndices;
    uint32_t maxIndices = MaxIndices;
};

} // namespace OxBindings::Private
