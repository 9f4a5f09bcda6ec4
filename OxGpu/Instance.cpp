/*
 * Owns an instance handle, caches the adapters found through it and can pick one to build a
 * default device. adapters() fills the cache on first use, and adapterGroups() and selectAdapter()
 * go through it. createDefaultDevice() selects an adapter, logs what it offers, checks queue
 * family 0 and then creates the device. Adapter pointers handed out refer to the cache, so they
 * must not be used after the instance is released.
 */
#include <OxGpu/Instance.h>

#include <OxGpu/AdapterSelection.h>
#include <OxGpu/Logger.h>
#include <OxGpu/Surface.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>
#include <OxUtils/Logging.h>

#include <utility>

namespace OxGpu {

namespace {

const char* presentModeName(PresentMode mode)
{
    switch (mode) {
    case PresentMode::Immediate:
        return "Immediate";
    case PresentMode::Mailbox:
        return "Mailbox";
    case PresentMode::Fifo:
        return "Fifo";
    case PresentMode::FifoRelaxed:
        return "Fifo Relaxed";
    case PresentMode::SharedDemandRefresh:
        return "Shared Demand Refresh";
    case PresentMode::SharedContinuousRefresh:
        return "Shared Continuous Refresh";
    }
    // Reached for a value that matches none of the cases above.
    return "Unknown";
}

} // namespace

Instance::Instance(VulkanResourceManager* manager, Handle<Instance_t> handle)
    : m_api(manager), m_handle(handle)
{
}

Instance::~Instance()
{
    release();
}

Instance::Instance(Instance&& other) noexcept
    : m_api(std::exchange(other.m_api, nullptr)), m_handle(std::exchange(other.m_handle, {})),
      m_adapters(std::move(other.m_adapters)), m_adapterGroups(std::move(other.m_adapterGroups))
{
}

Instance& Instance::operator=(Instance&& other) noexcept
{
    if (this != &other) {
        // Deletes the current instance and empties both caches before the other object's state is
        // taken over.
        release();
        m_api = std::exchange(other.m_api, nullptr);
        m_handle = std::exchange(other.m_handle, {});
        m_adapters = std::move(other.m_adapters);
        m_adapterGroups = std::move(other.m_adapterGroups);
    }
    return *this;
}

void Instance::release()
{
    if (m_handle.isValid())
        m_api->deleteInstance(m_handle);
    m_handle = {};
    m_adapters.clear();
    m_adapterGroups.clear();
}

std::vector<Adapter*> Instance::adapters()
{
    // A moved-from instance has a null m_api and yields an empty list here.
    VulkanInstance* instance = m_api ? m_api->getInstance(m_handle) : nullptr;
    // An empty cache counts as not yet queried, so an instance that found no adapters asks again
    // on the next call.
    if (m_adapters.empty() && instance) {
        const std::vector<Handle<Adapter_t>> handles = instance->queryAdapters(m_handle);
        m_adapters.reserve(handles.size());
        for (Handle<Adapter_t> handle : handles)
            m_adapters.emplace_back(m_api, handle);
        m_adapterGroups = instance->queryAdapterGroups();
    }
    // The pointers address the cached elements themselves, so repeated calls return the same
    // adapters.
    std::vector<Adapter*> result;
    result.reserve(m_adapters.size());
    for (Adapter& adapter : m_adapters)
        result.push_back(&adapter);
    return result;
}

const std::vector<AdapterGroup>& Instance::adapterGroups()
{
    // Called for its side effect: the groups are filled in the same pass as the adapters.
    adapters();
    return m_adapterGroups;
}

Adapter* Instance::selectAdapter(AdapterDeviceType type)
{
    const std::vector<Adapter*> candidates = adapters();
    // Built in the same order as candidates, so the index chosen from the types also picks the
    // adapter.
    std::vector<AdapterDeviceType> types;
    types.reserve(candidates.size());
    for (const Adapter* adapter : candidates)
        types.push_back(adapter->properties().deviceType);
    const auto index = selectAdapterIndex(types, type);
    return index ? candidates[*index] : nullptr;
}

AdapterAndDevice Instance::createDefaultDevice(const Surface& surface, AdapterDeviceType type)
{
    constexpr const char* function = "OxGpu::Instance::createDefaultDevice";
    Adapter* adapter = selectAdapter(type);
    if (!adapter) {
        OX_CRITICAL(logger(), function, "Unable to find a suitable Adapter. Aborting...");
        return {};
    }

    const auto queueTypes = adapter->queueTypes();
    // Both low bits must be set: flags of 7 give 7 & 3 = 3 and pass, flags of 2 give 2 and fail.
    // An empty list counts as unsupported and is never indexed.
    const bool graphicsAndCompute = !queueTypes.empty() && (queueTypes[0].flags & 3) == 3;
    OX_INFO(logger(), function, "Queue family 0 graphics and compute support: {}", graphicsAndCompute);

    const AdapterSwapchainProperties swapchainProperties =
        adapter->querySwapchainProperties(surface.handle());
    OX_INFO(logger(), function, "Supported swapchain present modes:");
    for (PresentMode mode : swapchainProperties.presentModes)
        OX_INFO(logger(), function, "  - {}", presentModeName(mode));

    const bool presentation = adapter->supportsPresentation(surface.handle(), 0);
    OX_INFO(logger(), function, "Queue family 0 supports presentation: {}", presentation);

    OX_INFO(logger(), function, "Supported adapter extensions:");
    for (const Extension& extension : adapter->extensions())
        OX_INFO(logger(), function, "  - {} Version {}", extension.name, extension.version);

    // Family 0 alone is considered; another family that could present or do graphics does not
    // help. The details logged above remain available when this check fails.
    if (!presentation || !graphicsAndCompute) {
        OX_CRITICAL(logger(), function,
                    "Selected adapter queue family 0 does not meet requirements. Aborting.");
        return {};
    }

    const AdapterFeatures& features = adapter->features();
    OX_INFO(logger(), function, "Supports multiview: {}", features.multiview);
    // Reported as supported when both features are present; one alone is not enough.
    OX_INFO(logger(), function, "Supports Uniform Bind Group Dynamic Indexing: {}",
            features.shaderUniformBufferArrayNonUniformIndexing &&
                features.descriptorBindingUniformBufferUpdateAfterBind);
    OX_INFO(logger(), function, "Supports acceleration structures: {}", features.accelerationStructure);
    OX_INFO(logger(), function, "Supports raytracing: {}", features.rayTracingPipeline);
    OX_INFO(logger(), function, "Supports meshShader: {}", features.meshShader);
    OX_INFO(logger(), function, "Supports taskShader: {}", features.taskShader);
    OX_INFO(logger(), function, "Supports host to image copy: {}", features.hostImageCopy);

    DeviceOptions options;
    options.apiVersion = VK_MAKE_API_VERSION(0, 1, 2, 0);
    // Requests the adapter's whole reported feature set rather than a chosen subset.
    options.requestedFeatures = features;
    // The adapter pointer refers to this instance's cache, while the device is returned by value.
    // On the failure paths above both members are left at their defaults.
    return {adapter, adapter->createDevice(options)};
}

} // namespace OxGpu
