/*
 * Describes a render pass in the shape Vulkan expects: a list of attachments, and subpasses that
 * refer to them by their position in that list. Dependencies state the order and memory visibility
 * between subpasses.
 */
#pragma once

#include <OxGpu/Enums.h>
#include <OxGpu/SubpassDependency.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace OxGpu {

struct AttachmentDescription {
    Format format{ Format::R8G8B8A8_UNORM };
    SampleCountFlagBits samples{ SampleCountFlagBits::Samples1Bit };
    AttachmentLoadOperation loadOp{ AttachmentLoadOperation::Clear };
    AttachmentStoreOperation storeOp{ AttachmentStoreOperation::Store };
    AttachmentLoadOperation stencilLoadOp{ AttachmentLoadOperation::Clear };
    AttachmentStoreOperation stencilStoreOp{ AttachmentStoreOperation::Store };
    TextureLayout initialLayout{ TextureLayout::Undefined };
    TextureLayout finalLayout{ TextureLayout::ColorAttachmentOptimal };

    friend bool operator==(const AttachmentDescription &, const AttachmentDescription &) = default;
};

// A layout of TextureLayout::MaxEnum means none given: it is derived when the pass is made.
struct AttachmentReference {
    // Index into RenderPassOptions::attachments.
    uint32_t attachment{ 0 };
    TextureLayout layout{ TextureLayout::MaxEnum };
    // Matters for input attachments, where it names the aspects a shader may read.
    Flags aspectMask{ 0 }; // TextureAspectFlagBits
};

struct SubpassDescription {
    std::vector<AttachmentReference> inputAttachments;
    std::vector<AttachmentReference> colorAttachments;
    // Empty, or one entry for each colour attachment, matched by position: entry 1 receives the
    // resolved samples of colour attachment 1.
    std::vector<AttachmentReference> resolveAttachments;
    // Indices of attachments this subpass does not use but whose contents must survive it for a
    // later one.
    std::vector<uint32_t> preserveAttachments;
    std::optional<AttachmentReference> depthAttachment;
    std::optional<AttachmentReference> depthResolveAttachment;
    ResolveModeFlagBits depthResolveMode{ ResolveModeFlagBits::Average };
    ResolveModeFlagBits stencilResolveMode{ ResolveModeFlagBits::None };
    // Bit i stands for view i: 3, binary 11, renders views 0 and 1. Vulkan wants the mask to be
    // zero in all subpasses or in none.
    uint32_t viewMask{ 0 };
    std::vector<Flags> inputAttachmentAspects; // multiview render passes only
};

struct RenderPassOptions {
    std::vector<AttachmentDescription> attachments;
    std::vector<SubpassDescription> subpasses;
    std::vector<SubpassDependency> subpassDependencies;
    std::vector<uint32_t> multiViewCorrelationMasks; // not empty: a multiview render pass
};

} // namespace OxGpu
