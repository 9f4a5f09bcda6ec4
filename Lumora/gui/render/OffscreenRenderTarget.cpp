/*
 * Makes one colour texture with a single view over it, and retires both through the deleter.
 * create overwrites the two members without passing their old contents on, so release has to come
 * first when a target is made again. The depth format is only chosen here; no depth texture is
 * created.
 */
#include <Lumora/gui/render/OffscreenRenderTarget.h>

#include <Lumora/gui/render/SwapchainRenderTarget.h>

#include <OxGpu/Adapter.h>
#include <OxGpu/Device.h>
#include <OxGpuUtils/ResourceDeleter.h>
#include <OxUtils/Logger.h>

#include <algorithm>

namespace Lumora {

OffscreenRenderTarget::OffscreenRenderTarget(OxGpu::Device* device, OxGpuUtils::ResourceDeleter* deleter,
                                             uint32_t offscreenIndex)
    : RenderTarget(Type::Offscreen, OxUtils::createLogger("offscreen_render_target", spdlog::level::warn),
                   device),
      m_deleter(deleter), m_offscreenIndex(offscreenIndex)
{
}

OffscreenRenderTarget::~OffscreenRenderTarget() = default;

OxGpu::Flags OffscreenRenderTarget::textureUsageFor(uint32_t usageFlags)
{
    // Colour attachment and sampling are always included; the flags can only add to them.
    // TransferSource alone gives attachment, sampled and transfer source, and flags other than the
    // two tested here change nothing.
    OxGpu::Flags usage =
        OxGpu::TextureUsageFlagBits::ColorAttachmentBit | OxGpu::TextureUsageFlagBits::SampledBit;
    if (usageFlags & uint32_t(RenderTargetUsageFlags::TransferSource))
        usage |= uint32_t(OxGpu::TextureUsageFlagBits::TransferSrcBit);
    if (usageFlags & uint32_t(RenderTargetUsageFlags::Storage))
        usage |= uint32_t(OxGpu::TextureUsageFlagBits::StorageBit);
    return usage;
}

OxGpu::Format OffscreenRenderTarget::chooseDepthFormat(
    const std::function<OxGpu::FormatProperties(OxGpu::Format)>& properties)
{
    constexpr uint32_t depthStencilAttachmentFeature = 0x200;
    if (properties(OxGpu::Format::D24_UNORM_S8_UINT).optimalTilingFeatures & depthStencilAttachmentFeature)
        return OxGpu::Format::D24_UNORM_S8_UINT;
    // Some devices have no 24-bit depth at all.
    return SwapchainRenderTarget::chooseDepthFormat(properties);
}

OxGpu::Format OffscreenRenderTarget::depthFormat() const
{
    OxGpu::Adapter* adapter = m_device->adapter();
    return chooseDepthFormat([adapter](OxGpu::Format format) { return adapter->formatProperties(format); });
}

void OffscreenRenderTarget::release()
{
    if (m_deleter) {
        OxGpuUtils::FrameResources& bucket = m_deleter->resourcesForCurrentFrame();
        // The current frame's bucket takes over both objects, which leaves the members moved from.
        bucket.textureViews.push_back(std::move(m_view));
        bucket.textures.push_back(std::move(m_texture));
    }
    // Leaves the target empty until the next create. Without a deleter the members still hold
    // their objects here and are dropped at once, the view before the texture it was made from.
    m_view = OxGpu::TextureView();
    m_texture = OxGpu::Texture();
}

void OffscreenRenderTarget::create(uint32_t width, uint32_t height, float scale, uint32_t layers,
                                   uint32_t usageFlags)
{
    m_width = m_renderWidth = width;
    // The scale is stored but does not enter the size: 800 x 600 at scale 2 still gives an 800 x
    // 600 texture.
    m_height = m_renderHeight = height;
    m_scale = scale;
    m_layers = layers;
    // Sampled is recorded whether or not it was asked for, to match textureUsageFor, which adds it
    // by itself and so can take the raw flags below.
    m_usageFlags = usageFlags | uint32_t(RenderTargetUsageFlags::Sampled);

    OxGpu::TextureOptions options;
    options.type = OxGpu::TextureType::TextureType2D;
    options.format = colorFormat();
    // An extent of 0 x 600 becomes a 1 x 600 texture, while m_width stays 0.
    options.extent = {std::max(1u, width), std::max(1u, height), 1};
    options.mipLevels = 1;
    options.arrayLayers = layers;
    options.samples = OxGpu::SampleCountFlagBits::Samples1Bit;
    options.tiling = OxGpu::TextureTiling::Optimal;
    options.usage = textureUsageFor(usageFlags);
    options.memoryUsage = OxGpu::MemoryUsage::GpuOnly;
    m_texture = m_device->createTexture(options);

    OxGpu::TextureViewOptions viewOptions;
    // One layer gives a plain 2D view, two or more an array view.
    viewOptions.viewType = layers < 2 ? OxGpu::ViewType::ViewType2D : OxGpu::ViewType::ViewType2DArray;
    viewOptions.format = colorFormat();
    viewOptions.range = {0, 0, 0xFFFFFFFF, 0, 0xFFFFFFFF};
    m_view = m_texture.createView(viewOptions);
}

} // namespace Lumora
