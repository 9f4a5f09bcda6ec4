/*
 * Copies rendered color targets into CPU-readable textures and hands the pixels to callbacks. A
 * request waits in one list until recordCaptures turns it into GPU commands and moves it, with its
 * textures and frame index, to a pending list. readBackCaptures later delivers the pending
 * captures of one frame index, so it must run after the GPU has finished that frame and before the
 * index is recorded again. The algorithm supplies device and targets, and has to have its renderer
 * set by the time captures are recorded.
 */
#include "CaptureRecorder.h"

#include <Lumora/gui/render/RenderTarget.h>
#include <Lumora/gui/render/Renderer.h>
#include <Lumora/gui/render/algorithm/RenderAlgorithm.h>

#include <OxGpu/Adapter.h>
#include <OxGpu/BarrierOptions.h>
#include <OxGpu/CommandRecorder.h>
#include <OxGpu/CopyOptions.h>
#include <OxGpu/Device.h>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <utility>

namespace Lumora::Render::BuildingBlocks::Algorithm {

namespace {

using OxGpu::Flags64;

constexpr OxGpu::Flags colorAspect = OxGpu::Flags(OxGpu::TextureAspectFlagBits::ColorBit);

// Combines a memory dependency with a layout change. Passing Undefined as the old layout lets the
// previous contents be discarded, which suits only textures about to be overwritten.
void barrier(OxGpu::CommandRecorder& recorder, const OxGpu::Texture& texture, Flags64 srcStages,
             Flags64 srcMask, Flags64 dstStages, Flags64 dstMask, OxGpu::TextureLayout oldLayout,
             OxGpu::TextureLayout newLayout)
{
    OxGpu::TextureMemoryBarrierOptions options;
    options.srcStages = srcStages;
    options.srcMask = srcMask;
    options.dstStages = dstStages;
    options.dstMask = dstMask;
    options.oldLayout = oldLayout;
    options.newLayout = newLayout;
    options.texture = texture.handle();
    options.range = {colorAspect, 0, 0xFFFFFFFF, 0, 0xFFFFFFFF};
    recorder.textureMemoryBarrier(options);
}

OxGpu::Texture createTexture(OxGpu::Device& device, OxGpu::Format format, uint32_t width, uint32_t height,
                             uint32_t layers, OxGpu::TextureTiling tiling, OxGpu::Flags usage,
                             OxGpu::MemoryUsage memory)
{
    OxGpu::TextureOptions options;
    options.label = "capture";
    options.type = OxGpu::TextureType::TextureType2D;
    options.format = format;
    options.extent = {width, height, 1};
    options.mipLevels = 1;
    options.arrayLayers = layers;
    options.samples = OxGpu::SampleCountFlagBits::Samples1Bit;
    options.tiling = tiling;
    options.usage = usage;
    options.memoryUsage = memory;
    return device.createTexture(options);
}

} // namespace

// An empty sourceLayout is allowed; the layout is then chosen from the type of the target.
CaptureRecorder::CaptureRecorder(RenderAlgorithm* algorithm, SourceLayout sourceLayout)
    : m_algorithm(algorithm), m_sourceLayout(std::move(sourceLayout))
{
}

// Requests aren't merged: two for the same target get separate textures and one callback each.
void CaptureRecorder::requestCapture(uint32_t renderTargetIndex, const CaptureCallback& callback)
{
    m_requests.push_back({renderTargetIndex, callback});
}

// Turns false once recordCaptures has run, even though the callback may still be waiting for its
// pixels.
bool CaptureRecorder::hasCaptureRequest(uint32_t renderTargetIndex) const
{
    return std::any_of(m_requests.begin(), m_requests.end(),
                       [renderTargetIndex](const CaptureRequest& request) {
                           return request.renderTargetIndex == renderTargetIndex;
                       });
}

// Maps to four 8-bit channels in RGBA order, so a callback need not handle BGRA; the 10-bit format
// loses precision. Other formats, sRGB ones among them, give no result and their capture is
// skipped.
std::optional<OxGpu::Format> CaptureRecorder::captureFormatFor(OxGpu::Format targetFormat)
{
    switch (targetFormat) {
    case OxGpu::Format::R8G8B8A8_UNORM:
    case OxGpu::Format::B8G8R8A8_UNORM:
    case OxGpu::Format::A2B10G10R10_UNORM_PACK32:
        return OxGpu::Format::R8G8B8A8_UNORM;
    case OxGpu::Format::R8G8B8A8_SNORM:
    case OxGpu::Format::B8G8R8A8_SNORM:
        return OxGpu::Format::R8G8B8A8_SNORM;
    default:
        return std::nullopt;
    }
}

// Belongs after the passes that draw the targets and outside a render pass, where blits and copies
// aren't allowed.
void CaptureRecorder::recordCaptures(OxGpu::CommandRecorder* recorder, uint32_t frameIndex)
{
    using Stage = OxGpu::PipelineStageFlagBit;
    using Access = OxGpu::AccessFlagBit;
    using Layout = OxGpu::TextureLayout;
    OxGpu::Device& device = *m_algorithm->renderer()->device();

    for (CaptureRequest& request : m_requests) {
        RenderTarget* target = m_algorithm->renderTarget(request.renderTargetIndex);
        // A swapchain target draws into the image it acquired, not the one of the frame index.
        const OxGpu::Texture& source = *target->texture(target->currentImageIndex());
        const uint32_t width = target->width();
        const uint32_t height = target->height();
        const uint32_t layers = target->layers();

        std::optional<OxGpu::Format> format = captureFormatFor(target->colorFormat());
        if (format &&
            !device.adapter()->supportsBlitting(target->colorFormat(), OxGpu::TextureTiling::Optimal, *format,
                                                OxGpu::TextureTiling::Optimal))
            format.reset();
        // A skipped request is still cleared at the end, so its callback is never called.
        if (!format) {
            spdlog::warn("Couldn't find a suitable format to blit color attachment to");
            continue;
        }

        PendingCapture capture;
        // Two textures are needed because the work has two steps: the blit converts the format
        // between optimally tiled images, then a plain copy moves the result into linear memory
        // the CPU can map.
        capture.blitTexture = createTexture(
            device, *format, width, height, layers, OxGpu::TextureTiling::Optimal,
            OxGpu::TextureUsageFlagBits::TransferSrcBit | OxGpu::TextureUsageFlagBits::TransferDstBit,
            OxGpu::MemoryUsage::GpuOnly);
        // The layers lie side by side in a single-layer image, since Vulkan doesn't guarantee
        // linear images more than one layer. Three layers of 800 by 600 need 2400 by 600.
        capture.readbackTexture = createTexture(
            device, *format, layers * width, height, 1, OxGpu::TextureTiling::Linear,
            OxGpu::Flags(OxGpu::TextureUsageFlagBits::TransferDstBit), OxGpu::MemoryUsage::CpuOnly);

        // This has to be the layout the drawing passes left the image in. It is the old layout of
        // the first barrier and the one restored at the end.
        Layout usual = target->type() == RenderTarget::Type::Offscreen ? Layout::ColorAttachmentOptimal
                                                                       : Layout::PresentSrc;
        if (m_sourceLayout)
            usual = m_sourceLayout(request.renderTargetIndex);

        barrier(*recorder, source, Flags64(Stage::AllGraphicsBit), Flags64(Access::ColorAttachmentWriteBit),
                Flags64(Stage::TransferBit), Flags64(Access::TransferReadBit), usual,
                Layout::TransferSrcOptimal);
        barrier(*recorder, capture.blitTexture, Flags64(Stage::TransferBit), 0, Flags64(Stage::TransferBit),
                Flags64(Access::TransferWriteBit), Layout::Undefined, Layout::TransferDstOptimal);

        OxGpu::TextureBlitOptions blit;
        blit.srcTexture = source.handle();
        blit.dstTexture = capture.blitTexture.handle();
        // Source and destination have the same extent, so nothing is scaled and Nearest keeps each
        // texel; one region covers all layers.
        OxGpu::TextureBlitRegion region;
        region.srcSubresource = {colorAspect, 0, 0, layers};
        region.srcOffsets = {OxGpu::Offset3D{0, 0, 0}, OxGpu::Offset3D{int32_t(width), int32_t(height), 1}};
        region.dstSubresource = region.srcSubresource;
        region.dstOffsets = region.srcOffsets;
        blit.regions = {region};
        blit.scalingFilter = OxGpu::FilterMode::Nearest;
        recorder->blitTexture(blit);

        barrier(*recorder, capture.readbackTexture, Flags64(Stage::TransferBit), 0,
                Flags64(Stage::TransferBit), Flags64(Access::TransferWriteBit), Layout::Undefined,
                Layout::TransferDstOptimal);
        // The blit's writes have to be finished and visible before the copy reads them.
        barrier(*recorder, capture.blitTexture, Flags64(Stage::TransferBit),
                Flags64(Access::TransferWriteBit), Flags64(Stage::TransferBit),
                Flags64(Access::TransferReadBit), Layout::TransferDstOptimal, Layout::TransferSrcOptimal);

        OxGpu::TextureToTextureCopy copy;
        copy.srcTexture = capture.blitTexture.handle();
        copy.dstTexture = capture.readbackTexture.handle();
        for (uint32_t i = 0; i < layers; ++i) {
            OxGpu::TextureCopyRegion layer;
            layer.srcSubresource = {colorAspect, 0, i, 1};
            layer.dstSubresource = {colorAspect, 0, 0, 1};
            // With a width of 800, layer 0 starts at x 0, layer 1 at 800 and layer 2 at 1600.
            layer.dstOffset = {int32_t(i * width), 0, 0};
            layer.extent = {width, height, 1};
            copy.regions = {layer};
            recorder->copyTextureToTexture(copy);
        }

        // Vulkan lets the host read a linear image in the General layout, but not in
        // TransferDstOptimal.
        barrier(*recorder, capture.readbackTexture, Flags64(Stage::TransferBit),
                Flags64(Access::TransferWriteBit), Flags64(Stage::TransferBit),
                Flags64(Access::MemoryReadBit), Layout::TransferDstOptimal, Layout::General);
        // Puts the source back into its earlier layout, so presenting it or drawing to it again
        // finds what it expects.
        barrier(*recorder, source, Flags64(Stage::TransferBit), Flags64(Access::TransferReadBit),
                Flags64(Stage::TopOfPipeBit),
                Flags64(Access::MemoryReadBit) | Flags64(Access::MemoryWriteBit), Layout::TransferSrcOptimal,
                usual);

        capture.renderTargetIndex = request.renderTargetIndex;
        capture.callback = std::move(request.callback);
        capture.format = *format;
        capture.width = width;
        capture.height = height;
        capture.frameIndex = frameIndex;
        // The commands run only after submission, so the pending entry keeps both textures alive
        // until the read-back.
        m_pending.push_back(std::move(capture));
    }
    m_requests.clear();
}

void CaptureRecorder::readBackCaptures(uint32_t frameIndex)
{
    // Captures of other frame indices stay in the list, as the GPU may still be writing them.
    // erase already returns the next element, so that path doesn't advance the iterator.
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->frameIndex != frameIndex) {
            ++it;
            continue;
        }
        // Out of the list before the call: a throwing callback leaves no capture behind to
        // deliver twice, and its textures go with it.
        PendingCapture capture = std::move(*it);
        it = m_pending.erase(it);
        const OxGpu::SubresourceLayout layout =
            capture.readbackTexture.getSubresourceLayout({colorAspect, 0, 0});
        const auto* pixels = static_cast<const uint8_t*>(capture.readbackTexture.map()) + layout.offset;
        // Unmaps even when the callback throws. Being declared after capture, it is destroyed
        // first, while the texture still exists.
        struct Unmap
        {
            OxGpu::Texture& texture;
            ~Unmap() { texture.unmap(); }
        } unmap{capture.readbackTexture};
        // The pixels are valid only during the call. Rows have to be stepped by the layout's row
        // pitch, which may exceed the texel bytes. Width is that of one layer: at 4 bytes per
        // texel and width 800, layer 1 begins 3200 bytes into each row.
        capture.callback(pixels, capture.width, capture.height, capture.format, layout);
    }
}

} // namespace Lumora::Render::BuildingBlocks::Algorithm
