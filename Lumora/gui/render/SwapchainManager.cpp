/*
 * Keeps the renderer's swapchain targets in one owning list and hands out raw pointers to them,
 * valid until remove erases the entry or the manager goes. The created signal follows a finished
 * create, and the release signal precedes release, so listeners can drop what they built on the
 * images while these still exist.
 */
#include <Lumora/gui/render/SwapchainManager.h>

#include <OxGpu/Device.h>
#include <OxUtils/Logger.h>
#include <OxUtils/Logging.h>

#include <algorithm>
#include <stdexcept>

namespace Lumora {

SwapchainManager::SwapchainManager(OxGpu::Device* device)
    : m_device(device), m_logger(OxUtils::createLogger("swapchain manager", spdlog::level::warn))
{
}

SwapchainManager::~SwapchainManager() = default;

SwapchainRenderTarget* SwapchainManager::createSwapchain(OxGpu::Handle<OxGpu::Surface_t> surface,
                                                         uint32_t width, uint32_t height, float scale,
                                                         uint32_t layers, uint32_t usageFlags)
{
    if (!surface.isValid()) {
        OX_CRITICAL(m_logger, "Lumora::SwapchainManager::createSwapchain",
                    "Failed to create platform vulkan surface! Aborting");
        throw std::runtime_error("Failed to create platform vulkan surface!");
    }
    // Held locally until create has succeeded; if it throws, the unique_ptr destroys the target
    // and neither the list nor a listener has seen it.
    auto target = std::make_unique<SwapchainRenderTarget>(m_device);
    target->setSurface(surface);
    target->create(width, height, scale, layers, usageFlags);
    SwapchainRenderTarget* created = m_targets.emplace_back(std::move(target)).get();
    swapchainCreated.emit(created);
    return created;
}

SwapchainRenderTarget* SwapchainManager::recreate(SwapchainRenderTarget* target, uint32_t width,
                                                  uint32_t height, float scale, uint32_t layers,
                                                  uint32_t usageFlags)
{
    // Returning before the wait and the signals means that listeners keep their resources for the
    // old images.
    if (width == 0 || height == 0) {
        target->setWaitingForSize(true);
        return target;
    }
    // release destroys the views at once, so the GPU must have finished with them.
    m_device->waitUntilIdle();
    swapchainAboutToBeReleased.emit(target);
    target->release();
    target->create(width, height, scale, layers, usageFlags);
    swapchainCreated.emit(target);
    return target;
}

void SwapchainManager::remove(SwapchainRenderTarget* target)
{
    // Compares addresses without dereferencing target, so null simply finds nothing.
    const auto it =
        std::find_if(m_targets.begin(), m_targets.end(),
                     [target](const std::unique_ptr<SwapchainRenderTarget>& t) { return t.get() == target; });
    if (it == m_targets.end())
        return;
    swapchainAboutToBeReleased.emit(target);
    target->release();
    // This destroys the target; the caller's pointer dangles from here on.
    m_targets.erase(it);
}

SwapchainRenderTarget* SwapchainManager::findSwapchain(OxGpu::Handle<OxGpu::Surface_t> surface) const
{
    for (const auto& target : m_targets) {
        if (target->surface() == surface)
            return target.get();
    }
    return nullptr;
}

std::vector<SwapchainRenderTarget*> SwapchainManager::swapchains() const
{
    // A fresh list, so a caller can remove targets while walking it.
    std::vector<SwapchainRenderTarget*> targets;
    for (const auto& target : m_targets)
        targets.push_back(target.get());
    return targets;
}

} // namespace Lumora
