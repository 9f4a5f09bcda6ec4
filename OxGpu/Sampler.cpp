/*
 * Creates a sampler through the manager, owns it, and deletes it when the object is destroyed or
 * assigned over.
 */
#include <OxGpu/Sampler.h>

#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <utility>

namespace OxGpu {

// `manager` must not be null, since it is called while the members are initialised.
Sampler::Sampler(VulkanResourceManager* manager, Handle<Device_t> device, const SamplerOptions& options)
    : m_api(manager), m_device(device), m_handle(manager->createSampler(device, options))
{
}

Sampler::~Sampler()
{
    release();
}

// Leaves `other` with a null handle, so its destructor deletes nothing.
Sampler::Sampler(Sampler&& other) noexcept
    : m_api(std::exchange(other.m_api, nullptr)), m_device(std::exchange(other.m_device, {})),
      m_handle(std::exchange(other.m_handle, {}))
{
}

Sampler& Sampler::operator=(Sampler&& other) noexcept
{
    if (this != &other) {
        release();
        m_api = std::exchange(other.m_api, nullptr);
        m_device = std::exchange(other.m_device, {});
        m_handle = std::exchange(other.m_handle, {});
    }
    return *this;
}

void Sampler::release()
{
    if (m_handle.isValid())
        m_api->deleteSampler(m_handle);
    // Makes release() repeatable: the next call fails the validity test.
    m_handle = {};
}

} // namespace OxGpu
