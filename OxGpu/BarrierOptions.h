/*
 * Describes synchronization between earlier and later GPU work, either for memory in general or
 * for one texture.
 */
#pragma once

#include <OxGpu/Enums.h>
#include <OxGpu/Handle.h>
#include <OxGpu/TextureViewOptions.h>

#include <cstdint>
#include <vector>

namespace OxGpu {

// Stage and access masks use the 64-bit synchronization2 numbering.
struct MemoryBarrier {
    Flags64 srcAccess{ 0 };
    Flags64 dstAccess{ 0 };
};

// The stage masks apply to the whole list, so barriers with different stages need separate
// options.
struct MemoryBarrierOptions {
    Flags64 srcStages{ 0 };
    Flags64 dstStages{ 0 };
    std::vector<MemoryBarrier> memoryBarriers;
};

struct TextureMemoryBarrierOptions {
    Flags64 srcStages{ 0 };
    Flags64 srcMask{ 0 };
    Flags64 dstStages{ 0 };
    Flags64 dstMask{ 0 };
    // As an old layout, Undefined lets Vulkan discard the texture's contents; name the real layout
    // to keep them.
    TextureLayout oldLayout{ TextureLayout::Undefined };
    TextureLayout newLayout{ TextureLayout::Undefined };
    uint32_t srcQueueTypeIndex{ 0xFFFFFFFF }; // 0xFFFFFFFF: no ownership transfer
    uint32_t dstQueueTypeIndex{ 0xFFFFFFFF };
    Handle<Texture_t> texture;
    TextureSubresourceRange range;
};

} // namespace OxGpu
