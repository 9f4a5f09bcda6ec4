/*
 * Creates an acceleration structure through the resource manager and deletes it again when its
 * single owner goes away. Moves hand over the manager pointer and handle together, so the source
 * is left empty and its destructor deletes nothing.
 */
#include <OxGpu/AccelerationStructure.h>

#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <utility>

namespace OxGpu {

AccelerationStructure::AccelerationStructure(VulkanResourceManager* manager, Handle<Device_t> device,
                                             const AccelerationStructureOptions& options)
    : m_api(manager), m_device(device), m_handle(manager->createAccelerationStructure(device, options))
{
}

AccelerationStructure::~AccelerationStructure()
{
    release();
}

AccelerationStructure::AccelerationStructure(AccelerationStructure&& other) noexcept
    : m_api(std::exchange(other.m_api, nullptr)), m_device(std::exchange(other.m_device, {})),
      m_handle(std::exchange(other.m_handle, {}))
{
}

AccelerationStructure& AccelerationStructure::operator=(AccelerationStructure&& other) noexcept
{
    if (this != &other) {
        // The old structure must go first, while m_api still points at the manager that made it.
        release();
        m_api = std::exchange(other.m_api, nullptr);
        m_device = std::exchange(other.m_device, {});
        m_handle = std::exchange(other.m_handle, {});
    }
    return *this;
}

void AccelerationStructure::release()
{
    // An empty or moved-from object has a null m_api, so the handle test also guards the pointer.
    if (m_handle.isValid())
        m_api->deleteAccelerationStructure(m_handle);
    m_handle = {};
}

} // namespace OxGpu
