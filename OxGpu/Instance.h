#pragma once

#include <OxGpu/Adapter.h>
#include <OxGpu/AdapterGroup.h>
#include <OxGpu/Device.h>
#include <OxGpu/Enums.h>
#include <OxGpu/Handle.h>

#include <vector>

namespace OxGpu {

class VulkanResourceManager;
class Surface;

struct AdapterAndDevice
{
    Adapter* adapter{nullptr}; // null when no device was made
    Device device;
};

class Instance
{
public:
    Instance() = default;
    Instance(VulkanResourceManager* manager, Handle<Instance_t> handle);
    ~Instance();
    Instance(Instance&& other) noexcept;
    Instance& operator=(Instance&& other) noexcept;
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    Handle<Instance_t> handle() const { return m_handle; }
    bool isValid() const { return m_handle.isValid(); }

    // Pointers into the instance's cache, valid while the instance lives; enumerated once.
    std::vector<Adapter*> adapters();
    const std::vector<AdapterGroup>& adapterGroups();
    // Null when no adapter of the type exists. Default picks a discrete GPU, else an integrated
    // one, else (with a warning) a virtual GPU, else a CPU implementation.
    Adapter* selectAdapter(AdapterDeviceType type);
    // Logs critically and returns {null, empty device} when no adapter or queue family qualifies;
    // device creation errors are thrown.
    AdapterAndDevice createDefaultDevice(const Surface& surface, AdapterDeviceType type);

private:
    void release();

    VulkanResourceManager* m_api{nullptr};
    Handle<Instance_t> m_handle;
    std::vector<Adapter> m_adapters;
    std::vector<AdapterGroup> m_adapterGroups;
};

} // namespace OxGpu
