#pragma once

#include <OxGpu/Enums.h>
#include <OxGpu/Handle.h>
#include <OxGpu/SwapchainOptions.h>
#include <OxGpu/Texture.h>

#include <cstdint>
#include <vector>

namespace OxGpu {

class VulkanResourceManager;

// A swapchain and one texture per image, in image order. The textures do not own the images:
// destroying or replacing the swapchain destroys it, then frees the records of its images.
class Swapchain
{
public:
    Swapchain() = default;
    Swapchain(VulkanResourceManager* manager, Handle<Device_t> device, const SwapchainOptions& options);
    ~Swapchain();
    Swapchain(Swapchain&& other) noexcept;
    Swapchain& operator=(Swapchain&& other) noexcept;
    Swapchain(const Swapchain&) = delete;
    Swapchain& operator=(const Swapchain&) = delete;

    Handle<Swapchain_t> handle() const { return m_swapchain; }
    bool isValid() const { return m_swapchain.isValid(); }
    operator Handle<Swapchain_t>() const { return m_swapchain; }
    const std::vector<Texture>& textures() const { return m_textures; }

    // Waits without a time limit for the next image and signals the semaphore (when it
    // resolves) once the image is ready. The index is meaningful only for Success.
    PresentResult getNextImageIndex(uint32_t& imageIndex, Handle<GpuSemaphore_t> semaphore = {});

private:
    void release();

    VulkanResourceManager* m_api{nullptr};
    Handle<Device_t> m_device;
    Handle<Swapchain_t> m_swapchain;
    std::vector<Texture> m_textures;
};

} // namespace OxGpu
