/*
 * Declares the move-only owner of a semaphore handle. Copying is deleted because two owners would
 * delete the same semaphore.
 */
#pragma once

#include <OxGpu/GpuSemaphoreOptions.h>
#include <OxGpu/Handle.h>

namespace OxGpu {

class VulkanResourceManager;

// A binary semaphore that orders GPU work.
class GpuSemaphore
{
public:
    GpuSemaphore() = default;
    GpuSemaphore(VulkanResourceManager* manager, Handle<Device_t> device, const GpuSemaphoreOptions& options);
    ~GpuSemaphore();
    GpuSemaphore(GpuSemaphore&& other) noexcept;
    GpuSemaphore& operator=(GpuSemaphore&& other) noexcept;
    GpuSemaphore(const GpuSemaphore&) = delete;
    GpuSemaphore& operator=(const GpuSemaphore&) = delete;

    Handle<GpuSemaphore_t> handle() const { return m_gpuSemaphore; }
    bool isValid() const { return m_gpuSemaphore.isValid(); }
    // The implicit conversion lets the object be passed where a handle is expected; the handle
    // passed does not own the semaphore.
    operator Handle<GpuSemaphore_t>() const { return m_gpuSemaphore; }

private:
    void release();

    // Not owned; the manager must outlive this object.
    VulkanResourceManager* m_api{nullptr};
    Handle<Device_t> m_device;
    Handle<GpuSemaphore_t> m_gpuSemaphore;
};

} // namespace OxGpu
