// Handle resolution in a generation-counted pool against the obvious alternative, a hash map from
// a 64-bit id to the record, for the per-frame kinds' typical population.
#include <OxGpu/Pool.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace {

struct Record
{
    uint64_t payload[8];
};

// Never defined: it serves only as a type argument that ties handles to their pool.
struct Tag;

std::vector<uint32_t> shuffledIndices(std::size_t count)
{
    std::vector<uint32_t> order(count);
    for (std::size_t i = 0; i < count; ++i)
        order[i] = uint32_t(i);
    // The fixed seed gives both benchmarks the same visiting order for a given count, and
    // shuffling keeps lookups from walking the records in insertion order.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    return order;
}

void PoolResolve(benchmark::State& state)
{
    const std::size_t count = std::size_t(state.range(0));
    OxGpu::Pool<Record, Tag> pool(128);
    std::vector<OxGpu::Handle<Tag>> handles;
    for (std::size_t i = 0; i < count; ++i)
        handles.push_back(pool.emplace(Record{{i}}));
    const std::vector<uint32_t> order = shuffledIndices(count);
    for (auto _ : state) {
        uint64_t sum = 0;
        // The result of get is dereferenced unchecked, which relies on nothing being removed from
        // the pool after the fill. For 128 records each pass sums 0 to 127, giving 8128.
        for (uint32_t i : order)
            sum += pool.get(handles[i])->payload[0];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
}

void HashMapResolve(benchmark::State& state)
{
    const std::size_t count = std::size_t(state.range(0));
    std::unordered_map<uint64_t, Record> map;
    std::vector<uint64_t> ids;
    for (std::size_t i = 0; i < count; ++i) {
        // The upper half is always 1 and the lower half is the index, so index 5 becomes
        // 0x100000005 and no two ids are equal.
        const uint64_t id = (uint64_t(1) << 32) | i;
        map.emplace(id, Record{{i}});
        ids.push_back(id);
    }
    const std::vector<uint32_t> order = shuffledIndices(count);
    for (auto _ : state) {
        uint64_t sum = 0;
        // Every id in ids was inserted above, so find cannot return end() here.
        for (uint32_t i : order)
            sum += map.find(ids[i])->second.payload[0];
        benchmark::DoNotOptimize(sum);
    }
    // One iteration resolves count ids, so the reported rate is per lookup, as in PoolResolve.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
}

BENCHMARK(PoolResolve)->Arg(128)->Arg(4096);
BENCHMARK(HashMapResolve)->Arg(128)->Arg(4096);

} // namespace
