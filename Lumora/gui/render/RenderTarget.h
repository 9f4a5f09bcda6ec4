#pragma once

#include <OxGpu/Format.h>
#include <OxGpu/Handle.h>

#include <cstdint>
#include <memory>

namespace spdlog {
class logger;
}
namespace OxGpu {
class Device;
class Texture;
} // namespace OxGpu

namespace Lumora {

// Extra uses a render algorithm asks of a target's images, besides colour attachment.
enum class RenderTargetUsageFlags : uint32_t
{
    None = 0,
    TransferSource = 0x1,
    Storage = 0x2,
    Sampled = 0x4,
};

// What a render algorithm draws into: a swapchain on a window surface or an offscreen texture.
// Created, released and created again by its manager as its window changes size.
class RenderTarget
{
public:
    enum class Type : uint32_t
    {
        Swapchain = 0,
        Offscreen = 1,
    };

    virtual ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;

    // Gives up the GPU objects; the target can be created again.
    virtual void release() = 0;
    virtual void create(uint32_t width, uint32_t height, float scale, uint32_t layers,
                        uint32_t usageFlags) = 0;
    virtual OxGpu::Format colorFormat() const = 0;
    // The depth format an algorithm should pair with the target.
    virtual OxGpu::Format depthFormat() const = 0;
    virtual uint32_t viewCount() const = 0;
    virtual OxGpu::Handle<OxGpu::TextureView_t> view(uint32_t i) const = 0;
    virtual const OxGpu::Texture* texture(uint32_t i) const = 0;

    Type type() const { return m_type; }
    OxGpu::Device* device() const { return m_device; }
    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }
    // The size to render at in the display's orientation.
    uint32_t renderWidth() const { return m_renderWidth; }
    uint32_t renderHeight() const { return m_renderHeight; }
    // 0 none, 1 90 degrees, 2 180 degrees, 3 270 degrees of pre-rotation.
    uint32_t rotation() const { return m_rotation; }
    uint32_t currentImageIndex() const { return m_currentImageIndex; }
    void setCurrentImageIndex(uint32_t index) { m_currentImageIndex = index; }
    // Position in the algorithm's render-target list.
    uint32_t index() const { return m_index; }
    void setIndex(uint32_t index) { m_index = index; }
    float scale() const { return m_scale; }
    uint32_t layers() const { return m_layers; }
    uint32_t usageFlags() const { return m_usageFlags; }

protected:
    RenderTarget(Type type, std::shared_ptr<spdlog::logger> logger, OxGpu::Device* device);

    Type m_type;
    std::shared_ptr<spdlog::logger> m_logger;
    OxGpu::Device* m_device;
    uint32_t m_width{0};
    uint32_t m_height{0};
    uint32_t m_renderWidth{0};
    uint32_t m_renderHeight{0};
    uint32_t m_rotation{0};
    uint32_t m_currentImageIndex{0};
    uint32_t m_index{0};
    float m_scale{1.0f};
    uint32_t m_layers{1};
    uint32_t m_usageFlags{0};
};

} // namespace Lumora
