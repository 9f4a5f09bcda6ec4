#pragma once

#include <Lumora/gui/render/RenderTarget.h>

#include <OxGpu/FormatProperties.h>
#include <OxGpu/Texture.h>
#include <OxGpu/TextureView.h>

#include <functional>

namespace OxGpuUtils {
class ResourceDeleter;
}

namespace Lumora {

// One colour texture (RGBA8, sampled) and its view, for an algorithm that draws without a window.
class OffscreenRenderTarget : public RenderTarget
{
public:
    OffscreenRenderTarget(OxGpu::Device* device, OxGpuUtils::ResourceDeleter* deleter,
                          uint32_t offscreenIndex);
    ~OffscreenRenderTarget() override;

    // Hands view and texture to the deleter: frames in flight may still use them.
    void release() override;
    // A width or height of 0 is kept as the extent, but the texture is at least 1 pixel.
    void create(uint32_t width, uint32_t height, float scale, uint32_t layers, uint32_t usageFlags) override;
    OxGpu::Format colorFormat() const override { return OxGpu::Format::R8G8B8A8_UNORM; }
    // D24_UNORM_S8_UINT where the device can attach it, else as a swapchain target chooses.
    OxGpu::Format depthFormat() const override;
    uint32_t viewCount() const override { return 1; }
    // The one view and texture, whatever the index.
    OxGpu::Handle<OxGpu::TextureView_t> view(uint32_t) const override { return m_view.handle(); }
    const OxGpu::Texture* texture(uint32_t) const override { return &m_texture; }

    uint32_t offscreenIndex() const { return m_offscreenIndex; }
    // Texture usage for RenderTargetUsageFlags.
    static OxGpu::Flags textureUsageFor(uint32_t usageFlags);
    static OxGpu::Format
    chooseDepthFormat(const std::function<OxGpu::FormatProperties(OxGpu::Format)>& properties);

private:
    OxGpuUtils::ResourceDeleter* m_deleter;
    OxGpu::Texture m_texture;
    OxGpu::TextureView m_view;
    uint32_t m_offscreenIndex;
};

} // namespace Lumora
