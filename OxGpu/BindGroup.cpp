/*
 * Creates a bind group through the resource manager, forwards entry updates to its record and
 * deletes it when the owner ends. The handle and manager pointer travel together on a move.
 */
#include <OxGpu/BindGroup.h>

#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <utility>

namespace OxGpu {

BindGroup::BindGroup(VulkanResourceManager* manager, Handle<Device_t> device, const BindGroupOptions& options)
    : m_api(manager), m_device(device), m_handle(manager->createBindGroup(device, options))
{
}

BindGroup::~BindGroup()
{
    release();
}

BindGroup::BindGroup(BindGroup&& other) noexcept
    : m_api(std::exchange(other.m_api, nullptr)), m_device(std::exchange(other.m_device, {})),
      m_handle(std::exchange(other.m_handle, {}))
{
}

BindGroup& BindGroup::operator=(BindGroup&& other) noexcept
{
    if (this != &other) {
        // Deletion needs the present m_api, so it comes before the exchange.
        release();
        m_api = std::exchange(other.m_api, nullptr);
        m_device = std::exchange(other.m_device, {});
        m_handle = std::exchange(other.m_handle, {});
    }
    return *this;
}

void BindGroup::release()
{
    if (m_handle.isValid())
        m_api->deleteBindGroup(m_handle);
    m_handle = {};
}

// Looks the record up on each call instead of caching a pointer; without a manager or a record the
// update is dropped silently.
void BindGroup::update(const BindGroupEntry& entry)
{
    if (VulkanBindGroup* bindGroup = m_api ? m_api->getBindGroup(m_handle) : nullptr)
        bindGroup->update(entry);
}

} // namespace OxGpu
