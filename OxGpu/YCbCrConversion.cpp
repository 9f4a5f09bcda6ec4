/*
 * Creates a YCbCr conversion through the manager and deletes it once, however often the object is
 * moved, because each move empties its source.
 */
#include <OxGpu/YCbCrConversion.h>

#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <utility>

namespace OxGpu {

YCbCrConversion::YCbCrConversion(VulkanResourceManager* manager, Handle<Device_t> device,
                                 const YCbCrConversionOptions& options)
    : m_api(manager), m_device(device), m_handle(manager->createYCbCrConversion(device, options))
{
}

YCbCrConversion::~YCbCrConversion()
{
    release();
}

YCbCrConversion::YCbCrConversion(YCbCrConversion&& other) noexcept
    : m_api(std::exchange(other.m_api, nullptr)), m_device(std::exchange(other.m_device, {})),
      m_handle(std::exchange(other.m_handle, {}))
{
}

YCbCrConversion& YCbCrConversion::operator=(YCbCrConversion&& other) noexcept
{
    // Self-assignment would otherwise release the conversion and leave the object empty.
    if (this != &other) {
        release();
        m_api = std::exchange(other.m_api, nullptr);
        m_device = std::exchange(other.m_device, {});
        m_handle = std::exchange(other.m_handle, {});
    }
    return *this;
}

void YCbCrConversion::release()
{
    if (m_handle.isValid())
        m_api->deleteYCbCrConversion(m_handle);
    // Clearing the handle lets the destructor run after an earlier release without deleting twice.
    m_handle = {};
}

} // namespace OxGpu
