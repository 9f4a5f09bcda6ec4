/*
 * Creates a swapchain through the manager, wraps each of its images in a Texture, and hands out
 * the index of the next image to draw to. The manager's record is looked up by handle on each use
 * rather than cached.
 */
#include <OxGpu/Swapchain.h>

#include <OxGpu/Device.h>
#include <OxGpu/Logger.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <OxUtils/Logging.h>

#include <utility>

namespace OxGpu {

Swapchain::Swapchain(VulkanResourceManager* manager, Handle<Device_t> device, const SwapchainOptions& options)
    : m_api(manager), m_device(device), m_swapchain(manager->createSwapchain(device, options))
{
    VulkanSwapchain* swapchain = m_swapchain.isValid() ? m_api->getSwapchain(m_swapchain) : nullptr;
    // A failed creation leaves an empty object with no textures, so callers test isValid().
    if (!swapchain)
        return;
    for (Handle<Texture_t> texture : swapchain->getTextures())
        m_textures.emplace_back(m_api, m_device, texture);
}

Swapchain::~Swapchain()
{
    release();
}

Swapchain::Swapchain(Swapchain&& other) noexcept
    : m_api(std::exchange(other.m_api, nullptr)), m_device(std::exchange(other.m_device, {})),
      m_swapchain(std::exchange(other.m_swapchain, {})), m_textures(std::exchange(other.m_textures, {}))
{
}

Swapchain& Swapchain::operator=(Swapchain&& other) noexcept
{
    if (this != &other) {
        // Frees the current swapchain while m_api still names the manager that made it.
        release();
        m_api = std::exchange(other.m_api, nullptr);
        m_device = std::exchange(other.m_device, {});
        m_swapchain = std::exchange(other.m_swapchain, {});
        m_textures = std::exchange(other.m_textures, {});
    }
    return *this;
}

void Swapchain::release()
{
    if (m_swapchain.isValid())
        m_api->deleteSwapchain(m_swapchain);
    // Resetting the handle makes a second release() do nothing.
    m_swapchain = {};
    m_textures.clear();
}

PresentResult Swapchain::getNextImageIndex(uint32_t& imageIndex, Handle<GpuSemaphore_t> semaphore)
{
    VulkanSwapchain* swapchain = m_swapchain.isValid() ? m_api->getSwapchain(m_swapchain) : nullptr;
    if (!swapchain) {
        OX_ERROR(logger(), "OxGpu::Swapchain::getNextImageIndex", "Could not find a valid swapchain");
        // An empty or unresolved swapchain is reported as a lost device, and imageIndex keeps the
        // caller's value.
        return PresentResult::DeviceLost;
    }
    return swapchain->getNextImageIndex(imageIndex, semaphore);
}

Swapchain Device::createSwapchain(const SwapchainOptions& options)
{
    return Swapchain(m_api, m_device, options);
}

} // namespace OxGpu
