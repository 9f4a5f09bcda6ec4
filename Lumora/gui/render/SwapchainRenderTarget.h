#pragma once

#include <Lumora/gui/render/RenderTarget.h>

#include <OxGpu/AdapterSwapchainProperties.h>
#include <OxGpu/FormatProperties.h>
#include <OxGpu/GpuSemaphore.h>
#include <OxGpu/Queue.h>
#include <OxGpu/Swapchain.h>
#include <OxGpu/TextureView.h>

#include <functional>
#include <optional>
#include <vector>

namespace Lumora {

// A swapchain on a window surface with one view per image and one image-available semaphore
// per frame index (kept across recreations).
class SwapchainRenderTarget : public RenderTarget
{
public:
    explicit SwapchainRenderTarget(OxGpu::Device* device);
    // Destroys semaphores, views and swapchain at once: the device must be idle.
    ~SwapchainRenderTarget() override;

    // Destroys views and swapchain at once: whoever releases has waited for the device.
    void release() override;
    // Throws std::runtime_error when the device has no graphics queue or no queue that can
    // present to the surface, or when the swapchain cannot be made; nothing is created then.
    void create(uint32_t width, uint32_t height, float scale, uint32_t layers, uint32_t usageFlags) override;
    OxGpu::Format colorFormat() const override { return m_colorFormat; }
    // Chosen anew at every call; throws std::runtime_error("Failed to find supported format!").
    OxGpu::Format depthFormat() const override;
    uint32_t viewCount() const override { return uint32_t(m_views.size()); }
    OxGpu::Handle<OxGpu::TextureView_t> view(uint32_t i) const override;
    const OxGpu::Texture* texture(uint32_t i) const override;

    OxGpu::Handle<OxGpu::Surface_t> surface() const { return m_surface; }
    void setSurface(OxGpu::Handle<OxGpu::Surface_t> surface) { m_surface = surface; }
    const OxGpu::Swapchain& swapchain() const { return m_swapchain; }

    // Acquires the next image without time-out; the semaphore is signalled once it is ready and
    // the index written on success.
    OxGpu::PresentResult acquireNextImage(uint32_t& imageIndex,
                                          OxGpu::Handle<OxGpu::GpuSemaphore_t> semaphore);
    OxGpu::Handle<OxGpu::GpuSemaphore_t> imageAvailableSemaphore(uint32_t frameIndex) const;
    // True when the target needs a new image: its last present succeeded or it was just created.
    void setPresented(bool presented) { m_presented = presented; }
    bool wasPresented() const { return m_presented; }
    // A null queue until the first creation.
    OxGpu::Queue presentQueue() const { return m_presentQueue; }
    // Set when a recreation was skipped because the window had no area; cleared by the next
    // creation. Such a target must be neither acquired, waited on nor presented meanwhile: its
    // swapchain may be out of date and it may hold no acquired image.
    bool isWaitingForSize() const { return m_waitingForSize; }
    void setWaitingForSize(bool waiting) { m_waitingForSize = waiting; }

    // The choices a creation makes, as pure functions of what the surface reports.
    struct QueueFamilies
    {
        std::optional<uint32_t> graphics;
        std::optional<uint32_t> present;
        OxGpu::Queue presentQueue;
    };
    struct Orientation
    {
        uint32_t rotation{0};
        uint32_t renderWidth{0};
        uint32_t renderHeight{0};
    };
    static OxGpu::SurfaceFormat chooseSurfaceFormat(const std::vector<OxGpu::SurfaceFormat>& formats);
    // Through swapchainPresentModeSelector; Mailbox becomes Fifo for more than one layer.
    static OxGpu::PresentMode choosePresentMode(const std::vector<OxGpu::PresentMode>& modes,
                                                uint32_t layers);
    static OxGpu::Extent3D chooseExtent(const OxGpu::SurfaceCapabilities& capabilities, uint32_t width,
                                        uint32_t height);
    static uint32_t chooseImageCount(const OxGpu::SurfaceCapabilities& capabilities);
    static Orientation orientationFor(const OxGpu::SurfaceCapabilities& capabilities,
                                      const OxGpu::Extent3D& extent);
    // Image usage for RenderTargetUsageFlags.
    static OxGpu::Flags imageUsageFor(uint32_t usageFlags);
    // Walks the queues in order until both families are known; canPresent tells whether a queue
    // family can present to the surface.
    static QueueFamilies chooseQueueFamilies(const std::vector<OxGpu::Queue>& queues,
                                             const std::function<bool(uint32_t)>& canPresent);
    // 126, 130, 129: the first whose optimal tiling supports depth-stencil attachments.
    static OxGpu::Format
    chooseDepthFormat(const std::function<OxGpu::FormatProperties(OxGpu::Format)>& properties);

private:
    OxGpu::Handle<OxGpu::Surface_t> m_surface;
    OxGpu::Swapchain m_swapchain;
    OxGpu::Format m_colorFormat{OxGpu::Format::UNDEFINED};
    std::vector<OxGpu::TextureView> m_views;
    std::vector<OxGpu::GpuSemaphore> m_imageAvailableSemaphores;
    bool m_presented{true};
    OxGpu::Queue m_presentQueue;
    bool m_waitingForSize{false};
};

} // namespace Lumora
