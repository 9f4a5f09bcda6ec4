/*
 * Ties the lifetime of a manager-held semaphore to a C++ object. Device::createGpuSemaphore builds
 * the object, the constructor obtains the handle, and release() returns it on destruction or
 * before a move assignment overwrites it.
 */
#include <OxGpu/GpuSemaphore.h>

#include <OxGpu/Device.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <utility>

namespace OxGpu {

GpuSemaphore::GpuSemaphore(VulkanResourceManager* manager, Handle<Device_t> device,
                           const GpuSemaphoreOptions& options)
    : m_api(manager), m_device(device), m_gpuSemaphore(manager->createGpuSemaphore(device, options))
{
}

GpuSemaphore::~GpuSemaphore()
{
    release();
}

GpuSemaphore::GpuSemaphore(GpuSemaphore&& other) noexcept
    : m_api(std::exchange(other.m_api, nullptr)), m_device(std::exchange(other.m_device, {})),
      m_gpuSemaphore(std::exchange(other.m_gpuSemaphore, {}))
{
}

GpuSemaphore& GpuSemaphore::operator=(GpuSemaphore&& other) noexcept
{
    // Without this test a self-move would delete the semaphore and leave the object null.
    if (this != &other) {
        release();
        m_api = std::exchange(other.m_api, nullptr);
        m_device = std::exchange(other.m_device, {});
        m_gpuSemaphore = std::exchange(other.m_gpuSemaphore, {});
    }
    return *this;
}

void GpuSemaphore::release()
{
    if (m_gpuSemaphore.isValid())
        m_api->deleteGpuSemaphore(m_gpuSemaphore);
    // Clearing the handle makes a second release() harmless, since the validity check then fails.
    m_gpuSemaphore = {};
}

GpuSemaphore Device::createGpuSemaphore(const GpuSemaphoreOptions& options)
{
    return GpuSemaphore(m_api, m_device, options);
}

} // namespace OxGpu
