/*
 * Describes one render pass for a recorder: what it draws into, how the attachments are loaded and
 * stored, and the framebuffer's size. With the defaults, colour, depth and stencil are cleared at
 * the start and stored at the end.
 */
#pragma once

#include <OxGpu/Enums.h>
#include <OxGpu/Handle.h>

#include <cstdint>
#include <vector>

namespace OxGpu {

struct ColorClearValue {
    float float32[4]{ 0.0f, 0.0f, 0.0f, 0.0f };
};

struct ColorAttachment {
    Handle<TextureView_t> view;
    Handle<TextureView_t> resolveView; // null: none
    AttachmentLoadOperation loadOperation{ AttachmentLoadOperation::Clear };
    AttachmentStoreOperation storeOperation{ AttachmentStoreOperation::Store };
    ColorClearValue clearValue;
    // Vulkan may discard the old contents when a texture leaves Undefined, so loading them
    // requires the texture's real current layout here.
    TextureLayout initialLayout{ TextureLayout::Undefined };
    TextureLayout layout{ TextureLayout::ColorAttachmentOptimal };
    TextureLayout finalLayout{ TextureLayout::Undefined };
};

// A null view means no depth attachment.
struct DepthStencilAttachment {
    Handle<TextureView_t> view;
    Handle<TextureView_t> resolveView;
    AttachmentLoadOperation depthLoadOperation{ AttachmentLoadOperation::Clear };
    AttachmentStoreOperation depthStoreOperation{ AttachmentStoreOperation::Store };
    // The far end of the usual 0 to 1 depth range, so a less-than test passes for nearer
    // fragments; a reversed depth range needs 0.0.
    float depthClearValue{ 1.0f };
    ResolveModeFlagBits depthResolveMode{ ResolveModeFlagBits::Average };
    AttachmentLoadOperation stencilLoadOperation{ AttachmentLoadOperation::Clear };
    AttachmentStoreOperation stencilStoreOperation{ AttachmentStoreOperation::Store };
    uint32_t stencilClearValue{ 0 };
    ResolveModeFlagBits stencilResolveMode{ ResolveModeFlagBits::None };
    TextureLayout initialLayout{ TextureLayout::Undefined };
    TextureLayout layout{ TextureLayout::DepthStencilAttachmentOptimal };
    TextureLayout finalLayout{ TextureLayout::DepthStencilAttachmentOptimal };
};

// A framebuffer size of 0 is taken from the first colour attachment's texture.
struct RenderPassCommandRecorderOptions {
    std::vector<ColorAttachment> colorAttachments;
    DepthStencilAttachment depthStencilAttachment;
    // Vulkan wants this to match the sample count of the attachments drawn into, while resolve
    // targets have one sample.
    SampleCountFlagBits samples{ SampleCountFlagBits::Samples1Bit };
    // With 2, each draw is run for views 0 and 1, which go to array layers 0 and 1 of the
    // attachments.
    uint32_t viewCount{ 1 }; // 2 or more: multiview
    uint32_t framebufferWidth{ 0 };
    uint32_t framebufferHeight{ 0 };
    uint32_t framebufferArrayLayers{ 0 };
};

} // namespace OxGpu
