/*
 * Declares the move-only view of a physical device from which logical devices are created and
 * capabilities are read. Cached getters return references into the object, while the by-value
 * queries ask the manager's record or Vulkan anew.
 */
#pragma once

#include <OxGpu/AdapterFeatures.h>
#include <OxGpu/AdapterProperties.h>
#include <OxGpu/AdapterQueueType.h>
#include <OxGpu/AdapterSwapchainProperties.h>
#include <OxGpu/Enums.h>
#include <OxGpu/Extension.h>
#include <OxGpu/FormatProperties.h>
#include <OxGpu/Handle.h>

#include <span>
#include <vector>

namespace OxGpu {

class VulkanResourceManager;
// Only declared here, so code that calls createDevice must also include Device.h for the complete
// return type.
class Device;
struct DeviceOptions;

// A physical device. Properties, features and queue types are snapshots taken when it is made.
class Adapter
{
public:
    Adapter() = default;
    Adapter(VulkanResourceManager* manager, Handle<Adapter_t> handle);
    ~Adapter();
    Adapter(Adapter&& other) noexcept;
    Adapter& operator=(Adapter&& other) noexcept;
    Adapter(const Adapter&) = delete;
    Adapter& operator=(const Adapter&) = delete;

    Handle<Adapter_t> handle() const { return m_handle; }
    bool isValid() const { return m_handle.isValid(); }

    Device createDevice(const DeviceOptions& options);

    const AdapterProperties& properties() const { return m_properties; }
    const AdapterFeatures& features() const { return m_features; }
    // The span points into m_queueTypes and must not be used after this adapter is destroyed or
    // assigned to.
    std::span<const AdapterQueueType> queueTypes() const { return m_queueTypes; }
    std::vector<Extension> extensions() const;
    FormatProperties formatProperties(Format format) const;
    bool supportsBlitting(Format srcFormat, TextureTiling srcTiling, Format dstFormat,
                          TextureTiling dstTiling) const;
    // queueTypeIndex is passed to Vulkan as the queue family index and is not range-checked here.
    bool supportsPresentation(Handle<Surface_t> surface, uint32_t queueTypeIndex) const;
    AdapterSwapchainProperties querySwapchainProperties(Handle<Surface_t> surface) const;

private:
    VulkanResourceManager* m_api{nullptr};
    Handle<Adapter_t> m_handle;
    AdapterProperties m_properties;
    AdapterFeatures m_features;
    std::vector<AdapterQueueType> m_queueTypes;
};

} // namespace OxGpu
