#pragma once

#include <OxGpu/Handle.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace OxGpu {

// Also the key of a device's framebuffer cache; compared field by field.
struct FramebufferOptions {
    Handle<RenderPass_t> renderPass;
    std::vector<Handle<TextureView_t>> attachments;
    uint32_t width{ 0 };
    uint32_t height{ 0 };
    uint32_t layers{ 1 };
    uint32_t viewCount{ 1 }; // part of the key only

    friend bool operator==(const FramebufferOptions &, const FramebufferOptions &) = default;
};

uint64_t hashFramebufferKey(const FramebufferOptions &options);

struct FramebufferKeyHash {
    std::size_t operator()(const FramebufferOptions &options) const { return std::size_t(hashFramebufferKey(options)); }
};

} // namespace OxGpu
