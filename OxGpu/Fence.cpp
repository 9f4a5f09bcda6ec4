/*
 * Holds one fence of the resource manager through a handle. Construction creates the fence, a move
 * passes the handle on and leaves the source null, and release() deletes it, so one object at a
 * time is responsible for the deletion. reset() and wait() look the fence up by handle on each
 * call.
 */
#include <OxGpu/Fence.h>

#include <OxGpu/Device.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <utility>

namespace OxGpu {

Fence::Fence(VulkanResourceManager* manager, Handle<Device_t> device, const FenceOptions& options)
    : m_api(manager), m_device(device), m_fence(manager->createFence(device, options))
{
}

Fence::~Fence()
{
    release();
}

Fence::Fence(Fence&& other) noexcept
    : m_api(std::exchange(other.m_api, nullptr)), m_device(std::exchange(other.m_device, {})),
      m_fence(std::exchange(other.m_fence, {}))
{
}

Fence& Fence::operator=(Fence&& other) noexcept
{
    if (this != &other) {
        release();
        m_api = std::exchange(other.m_api, nullptr);
        m_device = std::exchange(other.m_device, {});
        m_fence = std::exchange(other.m_fence, {});
    }
    return *this;
}

void Fence::release()
{
    // A default or moved-from fence has a null m_api, so the handle is checked before the pointer
    // is used.
    if (m_fence.isValid())
        m_api->deleteFence(m_fence);
    m_fence = {};
}

void Fence::reset()
{
    if (VulkanFence* fence = m_fence.isValid() ? m_api->getFence(m_fence) : nullptr)
        fence->reset();
}

void Fence::wait()
{
    if (VulkanFence* fence = m_fence.isValid() ? m_api->getFence(m_fence) : nullptr)
        fence->wait();
}

Fence Device::createFence(const FenceOptions& options)
{
    return Fence(m_api, m_device, options);
}

} // namespace OxGpu
