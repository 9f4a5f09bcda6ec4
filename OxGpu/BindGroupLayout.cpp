/*
 * Ties the life of a bind group layout in the resource manager to one C++ object. Assignment
 * deletes the held layout before taking over the other's, and the emptied source has nothing left
 * to delete.
 */
#include <OxGpu/BindGroupLayout.h>

#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <utility>

namespace OxGpu {

BindGroupLayout::BindGroupLayout(VulkanResourceManager* manager, Handle<Device_t> device,
                                 const BindGroupLayoutOptions& options)
    : m_api(manager), m_device(device), m_handle(manager->createBindGroupLayout(device, options))
{
}

BindGroupLayout::~BindGroupLayout()
{
    release();
}

BindGroupLayout::BindGroupLayout(BindGroupLayout&& other) noexcept
    : m_api(std::exchange(other.m_api, nullptr)), m_device(std::exchange(other.m_device, {})),
      m_handle(std::exchange(other.m_handle, {}))
{
}

BindGroupLayout& BindGroupLayout::operator=(BindGroupLayout&& other) noexcept
{
    // Without this check, self-assignment would delete the layout and leave the object empty.
    if (this != &other) {
        release();
        m_api = std::exchange(other.m_api, nullptr);
        m_device = std::exchange(other.m_device, {});
        m_handle = std::exchange(other.m_handle, {});
    }
    return *this;
}

void BindGroupLayout::release()
{
    if (m_handle.isValid())
        m_api->deleteBindGroupLayout(m_handle);
    // Clearing the handle makes a second release harmless.
    m_handle = {};
}

} // namespace OxGpu
