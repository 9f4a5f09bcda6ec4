#pragma once

#include <array>
#include <cstdint>

namespace OxGpu {

// Stage and access masks use the 64-bit synchronization2 numbering.
struct SubpassDependency {
    uint32_t srcSubpass{ 0xFFFFFFFF }; // 0xFFFFFFFF: outside the render pass
    uint32_t dstSubpass{ 0 };
    uint64_t srcStageMask{ 0 };
    uint64_t dstStageMask{ 0 };
    uint64_t srcAccessMask{ 0 };
    uint64_t dstAccessMask{ 0 };
    uint32_t dependencyFlags{ 0 };
    int32_t viewOffset{ 0 }; // multiview render passes only

    friend bool operator==(const SubpassDependency &, const SubpassDependency &) = default;
};

// The dependencies of every implicitly made render pass: both run from outside into subpass 0.
inline constexpr std::array<SubpassDependency, 2> defaultSubpassDependencies{ {
        { 0xFFFFFFFF, 0, 0x1, 0x8000, 0x0, 0x790, 0x1, 0 },
        { 0xFFFFFFFF, 0, 0x8000, 0x2000, 0x790, 0x0, 0x1, 0 },
} };

} // namespace OxGpu
