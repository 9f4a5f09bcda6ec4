#pragma once

#include <cstdint>

namespace OxGpu {

// FNV-1a over the bytes of a value, least significant byte first, and a seed combiner; the
// render-pass and framebuffer cache keys are built from these.
constexpr uint64_t fnv1a(uint64_t value, int byteCount)
{
    uint64_t hash = 0xCBF29CE484222325ULL;
    for (int i = 0; i < byteCount; ++i) {
        hash ^= (value >> (8 * i)) & 0xFF;
        hash *= 0x100000001B3ULL;
    }
    return hash;
}

constexpr uint64_t fnv4(uint32_t value)
{
    return fnv1a(value, 4);
}

constexpr uint64_t fnv8(uint64_t value)
{
    return fnv1a(value, 8);
}

constexpr uint64_t hashCombine(uint64_t seed, uint64_t hash)
{
    return seed ^ (hash + 0x9E3779B9ULL + (seed << 6) + (seed >> 2));
}

} // namespace OxGpu
