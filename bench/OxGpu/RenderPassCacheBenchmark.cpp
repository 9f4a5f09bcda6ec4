// The device's render-pass cache compares every hashed field of a key, so that two attachment
// sets whose hashes collide never share a render pass. Side by side: that lookup against a map
// keyed by the 64-bit hash alone, for a typical population of cached passes.
#include <OxGpu/vulkan/VulkanRenderPassCaches.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace {

using namespace OxGpu;

// Keys like a frame's passes: one or two colour attachments, some with depth, a few formats.
std::vector<RenderPassKey> makeKeys(std::size_t count)
{
    std::vector<RenderPassKey> keys;
    for (std::size_t i = 0; i < count; ++i) {
        RenderPassKey key;
        key.colorAttachments.push_back({uint32_t(37 + i % 7), 0, 1, 0, 0, uint32_t(2 + i % 5)});
        if (i % 2)
            key.colorAttachments.push_back({44, 0, uint32_t(i % 3), 0, 0, 5});
        if (i % 3 == 0)
            key.depthStencilAttachment = std::array<uint32_t, 8>{126, 0, 1, 1, 2, 1, 0, 3};
        key.samples = i % 4 ? 1 : 4;
        key.viewCount = i % 5 ? 1 : 2;
        keys.push_back(key);
    }
    return keys;
}

void BM_LookupComparingFields(benchmark::State& state)
{
    const std::vector<RenderPassKey> keys = makeKeys(std::size_t(state.range(0)));
    RenderPassCache cache;
    for (uint32_t i = 0; i < keys.size(); ++i)
        cache.emplace(keys[i], Handle<RenderPass_t>{i, 1});
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.find(keys[next]));
        next = (next + 1) % keys.size();
    }
}
BENCHMARK(BM_LookupComparingFields)->Arg(16)->Arg(64);

void BM_LookupByHashAlone(benchmark::State& state)
{
    const std::vector<RenderPassKey> keys = makeKeys(std::size_t(state.range(0)));
    std::unordered_map<uint64_t, Handle<RenderPass_t>> cache;
    for (uint32_t i = 0; i < keys.size(); ++i)
        cache.emplace(hashRenderPassKey(keys[i]), Handle<RenderPass_t>{i, 1});
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache.find(hashRenderPassKey(keys[next])));
        next = (next + 1) % keys.size();
    }
}
BENCHMARK(BM_LookupByHashAlone)->Arg(16)->Arg(64);

} // namespace
