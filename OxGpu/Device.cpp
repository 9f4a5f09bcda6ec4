/*
 * Owns the logical device and the Queue objects made from it. The constructor creates the device,
 * fetches its record and turns the queue descriptions into Queue objects; the create methods only
 * forward the manager, the device handle and their arguments to the new object's constructor.
 * Release deletes the device once and empties the queue list.
 */
#include <OxGpu/Device.h>

#include <OxGpu/AccelerationStructure.h>
#include <OxGpu/Adapter.h>
#include <OxGpu/BindGroup.h>
#include <OxGpu/BindGroupLayout.h>
#include <OxGpu/Buffer.h>
#include <OxGpu/Sampler.h>
#include <OxGpu/ShaderModule.h>
#include <OxGpu/Texture.h>
#include <OxGpu/YCbCrConversion.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <algorithm>
#include <utility>

namespace OxGpu {

Device::Device(Adapter* adapter, VulkanResourceManager* manager, const DeviceOptions& options)
    : m_api(manager), m_adapter(adapter)
{
    // Starts empty and is handed to createDevice, then to queueDescriptions, so the two calls must
    // stay in this order.
    std::vector<QueueRequest> queueRequests;
    m_device = m_api->createDevice(adapter->handle(), options, queueRequests);
    VulkanDevice* device = m_api->getDevice(m_device);
    const std::vector<QueueDescription> descriptions =
        device->queueDescriptions(m_api, queueRequests, adapter->queueTypes());
    m_queues.reserve(descriptions.size());
    for (const QueueDescription& description : descriptions)
        m_queues.emplace_back(m_api, m_device, description);
}

bool Device::hasEnabledExtension(const std::string& name) const
{
    // A default or moved-from device has no manager, so the answer is false instead of a null
    // access.
    const VulkanDevice* device = m_api ? m_api->getDevice(m_device) : nullptr;
    return device && std::find(device->enabledExtensions.begin(), device->enabledExtensions.end(), name) !=
                         device->enabledExtensions.end();
}

Device::~Device()
{
    release();
}

Device::Device(Device&& other) noexcept
    : m_api(std::exchange(other.m_api, nullptr)), m_adapter(std::exchange(other.m_adapter, nullptr)),
      m_device(std::exchange(other.m_device, {})), m_queues(std::move(other.m_queues))
{
    other.m_queues.clear();
}

Device& Device::operator=(Device&& other) noexcept
{
    if (this != &other) {
        // Deletes the device held so far while m_api and m_device still refer to it.
        release();
        m_api = std::exchange(other.m_api, nullptr);
        m_adapter = std::exchange(other.m_adapter, nullptr);
        m_device = std::exchange(other.m_device, {});
        m_queues = std::move(other.m_queues);
        // Needed because the standard leaves a vector unspecified after it is moved from by
        // assignment; the source must not keep queues of a device it no longer holds.
        other.m_queues.clear();
    }
    return *this;
}

void Device::release()
{
    if (m_device.isValid())
        m_api->deleteDevice(m_device);
    // Nulling the handle keeps a later release from deleting the device again.
    m_device = {};
    m_queues.clear();
}

void Device::waitUntilIdle()
{
    if (VulkanDevice* device = m_api ? m_api->getDevice(m_device) : nullptr)
        device->waitUntilIdle();
}

AccelerationStructure Device::createAccelerationStructure(const AccelerationStructureOptions& options)
{
    return AccelerationStructure(m_api, m_device, options);
}

BindGroup Device::createBindGroup(const BindGroupOptions& options)
{
    return BindGroup(m_api, m_device, options);
}

BindGroupLayout Device::createBindGroupLayout(const BindGroupLayoutOptions& options)
{
    return BindGroupLayout(m_api, m_device, options);
}

// Needs a device with a manager: the Buffer constructor calls createBuffer on it at once.
Buffer Device::createBuffer(const BufferOptions& options, const void* initialData)
{
    return Buffer(m_api, m_device, options, initialData);
}

Sampler Device::createSampler(const SamplerOptions& options)
{
    return Sampler(m_api, m_device, options);
}

ShaderModule Device::createShaderModule(const std::vector<uint32_t>& code)
{
    return ShaderModule(m_api, m_device, code);
}

Texture Device::createTexture(const TextureOptions& options)
{
    return Texture(m_api, m_device, options);
}

YCbCrConversion Device::createYCbCrConversion(const YCbCrConversionOptions& options)
{
    return YCbCrConversion(m_api, m_device, options);
}

} // namespace OxGpu
