/*
 * Ties the life of a surface handle to one object: the handle arrives ready made, moves on with
 * the object, and is deleted through the manager.
 */
#include <OxGpu/Surface.h>

#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <utility>

namespace OxGpu {

Surface::Surface(VulkanResourceManager* manager, Handle<Surface_t> handle) : m_api(manager), m_handle(handle)
{
}

Surface::~Surface()
{
    if (m_handle.isValid())
        m_api->deleteSurface(m_handle);
}

Surface::Surface(Surface&& other) noexcept
    : m_api(std::exchange(other.m_api, nullptr)), m_handle(std::exchange(other.m_handle, {}))
{
}

Surface& Surface::operator=(Surface&& other) noexcept
{
    // Without this test a self-assignment would delete the surface and then keep its dead handle.
    if (this != &other) {
        if (m_handle.isValid())
            m_api->deleteSurface(m_handle);
        m_api = std::exchange(other.m_api, nullptr);
        m_handle = std::exchange(other.m_handle, {});
    }
    return *this;
}

} // namespace OxGpu
