#pragma once

#include <OxGpu/Enums.h>
#include <OxGpu/Handle.h>
#include <OxGpu/RenderPassCommandRecorderOptions.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace OxGpu {

struct ColorOperation
{
    ColorClearValue clearValue;
    TextureLayout layout{TextureLayout::ColorAttachmentOptimal};
};

struct DepthStencilOperation
{
    float depthClearValue{1.0f};
    uint32_t stencilClearValue{0};
    TextureLayout layout{TextureLayout::DepthStencilAttachmentOptimal};
};

// One attachment of a begin: exactly one of the two operations is set.
struct RenderPassAttachment
{
    Handle<TextureView_t> view;
    Handle<TextureView_t> resolveView;
    std::optional<ColorOperation> colorOperation;
    std::optional<DepthStencilOperation> depthStencilOperation;
};

// Everything needed to begin a render pass that already exists.
struct RenderPassBeginOptions
{
    Handle<RenderPass_t> renderPass;
    std::vector<RenderPassAttachment> attachments;
    SampleCountFlagBits samples{SampleCountFlagBits::Samples1Bit};
    uint32_t viewCount{1};
    uint32_t framebufferWidth{0};
    uint32_t framebufferHeight{0};
    uint32_t framebufferArrayLayers{0};
};

} // namespace OxGpu
