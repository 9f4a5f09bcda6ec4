/*
 * Wraps a physical device: the constructor copies its features, properties and queue types out of
 * the manager's record, while extension, format and surface queries look that record up again by
 * handle at call time. Those live queries return empty or false results when the adapter or
 * surface cannot be found, so callers cannot tell a missing record from a lack of support.
 * Ownership moves with the manager pointer and handle, and the last holder removes the adapter
 * from the manager.
 */
#include <OxGpu/Adapter.h>

#include <OxGpu/Device.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>
#include <OxGpu/vulkan/VulkanStructure.h>

#include <utility>

namespace OxGpu {

Adapter::Adapter(VulkanResourceManager* manager, Handle<Adapter_t> handle) : m_api(manager), m_handle(handle)
{
    // If the handle has no record, the snapshots keep their default values and no error is raised.
    if (VulkanAdapter* adapter = m_api->getAdapter(m_handle)) {
        m_features = adapter->queryAdapterFeatures();
        m_properties = adapter->queryAdapterProperties();
        m_queueTypes = adapter->queryQueueTypes();
    }
}

Adapter::~Adapter()
{
    if (m_handle.isValid())
        m_api->removeAdapter(m_handle);
}

// The features are copied, so the source still reports them, but its handle is empty and its live
// queries return nothing.
Adapter::Adapter(Adapter&& other) noexcept
    : m_api(std::exchange(other.m_api, nullptr)), m_handle(std::exchange(other.m_handle, {})),
      m_properties(std::move(other.m_properties)), m_features(other.m_features),
      m_queueTypes(std::move(other.m_queueTypes))
{
}

Adapter& Adapter::operator=(Adapter&& other) noexcept
{
    if (this != &other) {
        // The current adapter has to be removed before m_api is overwritten, since the incoming
        // object may belong to another manager.
        if (m_handle.isValid())
            m_api->removeAdapter(m_handle);
        m_api = std::exchange(other.m_api, nullptr);
        m_handle = std::exchange(other.m_handle, {});
        m_properties = std::move(other.m_properties);
        m_features = other.m_features;
        m_queueTypes = std::move(other.m_queueTypes);
    }
    return *this;
}

Device Adapter::createDevice(const DeviceOptions& options)
{
    // The device receives the address of this very object, not just its handle.
    return Device(this, m_api, options);
}

std::vector<Extension> Adapter::extensions() const
{
    // m_api is null in a default-constructed or moved-from adapter, so it is tested before the
    // lookup.
    const VulkanAdapter* adapter = m_api ? m_api->getAdapter(m_handle) : nullptr;
    return adapter ? adapter->extensions() : std::vector<Extension>{};
}

FormatProperties Adapter::formatProperties(Format format) const
{
    const VulkanAdapter* adapter = m_api ? m_api->getAdapter(m_handle) : nullptr;
    if (!adapter)
        return {};
    // The helper takes the structure type because Vulkan requires sType to be set before the call.
    auto properties = vulkanStructure<VkFormatProperties2>(VK_STRUCTURE_TYPE_FORMAT_PROPERTIES_2);
    vkGetPhysicalDeviceFormatProperties2(adapter->physicalDevice, VkFormat(format), &properties);
    const VkFormatProperties& vk = properties.formatProperties;
    // Positional: the order has to match the member order of FormatProperties, or the feature
    // masks are silently swapped.
    return {vk.linearTilingFeatures, vk.optimalTilingFeatures, vk.bufferFeatures};
}

bool Adapter::supportsBlitting(Format srcFormat, TextureTiling srcTiling, Format dstFormat,
                               TextureTiling dstTiling) const
{
    // Any tiling other than Linear is answered from the optimal-tiling mask.
    auto features = [this](Format format, TextureTiling tiling) {
        const FormatProperties properties = formatProperties(format);
        return tiling == TextureTiling::Linear ? properties.linearTilingFeatures
                                               : properties.optimalTilingFeatures;
    };
    // The source needs only the blit-source bit and the destination only the blit-destination bit,
    // each for its own tiling. A format that has the source bit for optimal tiling alone therefore
    // fails as a linear source.
    return (features(srcFormat, srcTiling) & VK_FORMAT_FEATURE_BLIT_SRC_BIT) != 0 &&
           (features(dstFormat, dstTiling) & VK_FORMAT_FEATURE_BLIT_DST_BIT) != 0;
}

bool Adapter::supportsPresentation(Handle<Surface_t> surface, uint32_t queueTypeIndex) const
{
    const VulkanAdapter* adapter = m_api ? m_api->getAdapter(m_handle) : nullptr;
    const VulkanSurface* surfaceRecord = m_api ? m_api->getSurface(surface) : nullptr;
    if (!adapter || !surfaceRecord)
        return false;
    // Starts as false, so a query that fails without writing a result reads as unsupported.
    VkBool32 supported = VK_FALSE;
    vkGetPhysicalDeviceSurfaceSupportKHR(adapter->physicalDevice, queueTypeIndex, surfaceRecord->surface,
                                         &supported);
    return supported == VK_TRUE;
}

AdapterSwapchainProperties Adapter::querySwapchainProperties(Handle<Surface_t> surface) const
{
    const VulkanAdapter* adapter = m_api ? m_api->getAdapter(m_handle) : nullptr;
    const VulkanSurface* surfaceRecord = m_api ? m_api->getSurface(surface) : nullptr;
    if (!adapter || !surfaceRecord)
        return {};
    const VkPhysicalDevice physicalDevice = adapter->physicalDevice;
    const VkSurfaceKHR vkSurface = surfaceRecord->surface;

    VkSurfaceCapabilitiesKHR caps{};
    vkGetPhysicalDeviceSurfaceCapabilitiesKHR(physicalDevice, vkSurface, &caps);
    AdapterSwapchainProperties properties;
    // Filled by position, and nearly all values are 32-bit integers, so reordering
    // SurfaceCapabilities would still compile but mix up the fields.
    properties.capabilities = {caps.minImageCount,
                               caps.maxImageCount,
                               caps.currentExtent.width,
                               caps.currentExtent.height,
                               caps.minImageExtent.width,
                               caps.minImageExtent.height,
                               caps.maxImageExtent.width,
                               caps.maxImageExtent.height,
                               caps.maxImageArrayLayers,
                               caps.supportedTransforms,
                               uint32_t(caps.currentTransform),
                               caps.supportedCompositeAlpha,
                               caps.supportedUsageFlags};

    uint32_t count = 0;
    // With a null array the call only reports how many formats exist; the second call fills the
    // storage sized from that number.
    vkGetPhysicalDeviceSurfaceFormatsKHR(physicalDevice, vkSurface, &count, nullptr);
    std::vector<VkSurfaceFormatKHR> formats(count);
    vkGetPhysicalDeviceSurfaceFormatsKHR(physicalDevice, vkSurface, &count, formats.data());
    // The second call writes back how many entries it filled. If 5 were announced and 4 written,
    // this drops the blank fifth.
    formats.resize(count);
    for (const VkSurfaceFormatKHR& format : formats)
        properties.formats.push_back({Format(format.format), ColorSpace(format.colorSpace)});

    // The same count-then-fill sequence for present modes, reusing the counter.
    count = 0;
    vkGetPhysicalDeviceSurfacePresentModesKHR(physicalDevice, vkSurface, &count, nullptr);
    std::vector<VkPresentModeKHR> modes(count);
    vkGetPhysicalDeviceSurfacePresentModesKHR(physicalDevice, vkSurface, &count, modes.data());
    modes.resize(count);
    for (VkPresentModeKHR mode : modes)
        properties.presentModes.push_back(PresentMode(mode));
    return properties;
}

} // namespace OxGpu
