#pragma once

#include <Lumora/gui/render/SwapchainRenderTarget.h>

#include <OxGpu/Handle.h>
#include <bindings/Signal.h>

#include <memory>
#include <vector>

namespace Lumora {

// Owns the swapchain targets of the renderer and announces every creation and every release,
// so that a listener sees created, about to be released, created, ... for each target.
class SwapchainManager
{
public:
    OxBindings::Signal<SwapchainRenderTarget*> swapchainAboutToBeReleased;
    OxBindings::Signal<SwapchainRenderTarget*> swapchainCreated;

    explicit SwapchainManager(OxGpu::Device* device);
    // Destroys the remaining targets without signals.
    ~SwapchainManager();
    SwapchainManager(const SwapchainManager&) = delete;
    SwapchainManager& operator=(const SwapchainManager&) = delete;

    // Throws std::runtime_error for a null surface or when the target cannot be created; nothing
    // is added then.
    SwapchainRenderTarget* createSwapchain(OxGpu::Handle<OxGpu::Surface_t> surface, uint32_t width,
                                           uint32_t height, float scale, uint32_t layers,
                                           uint32_t usageFlags);
    // Waits for the device, releases and creates the target again. A width or height of 0 is
    // ignored: the target keeps its images and is marked as waiting for a size.
    SwapchainRenderTarget* recreate(SwapchainRenderTarget* target, uint32_t width, uint32_t height,
                                    float scale, uint32_t layers, uint32_t usageFlags);
    // Releases, erases and destroys a held target; others are ignored. The device must be idle.
    void remove(SwapchainRenderTarget* target);
    SwapchainRenderTarget* findSwapchain(OxGpu::Handle<OxGpu::Surface_t> surface) const;
    std::vector<SwapchainRenderTarget*> swapchains() const;

private:
    OxGpu::Device* m_device;
    std::shared_ptr<spdlog::logger> m_logger;
    std::vector<std::unique_ptr<SwapchainRenderTarget>> m_targets;
};

} // namespace Lumora
