/*
 * Wraps a VkInstance and translates what it enumerates into the library's handles. Adapters found
 * by queryAdapters are inserted into the resource manager and remembered by physical device;
 * queryAdapterGroups resolves group members through that map, so it has to run after queryAdapters
 * to find them.
 */
#include <OxGpu/vulkan/VulkanInstance.h>

#include <OxGpu/vulkan/VulkanResourceManager.h>
#include <OxGpu/vulkan/VulkanStructure.h>

#include <algorithm>

namespace OxGpu {

VulkanInstance::VulkanInstance(VulkanResourceManager* manager, VkInstance vkInstance, bool ownsInstance,
                               std::vector<std::string> extensions)
    : vulkanResourceManager(manager), instance(vkInstance), owned(ownsInstance),
      enabledExtensions(std::move(extensions))
{
    // Looked up at run time because the Vulkan loader need not export extension commands for
    // direct linking.
    vkGetMemoryFdKHR =
        reinterpret_cast<PFN_vkGetMemoryFdKHR>(vkGetInstanceProcAddr(instance, "vkGetMemoryFdKHR"));
    vkGetImageDrmFormatModifierPropertiesEXT = reinterpret_cast<PFN_vkGetImageDrmFormatModifierPropertiesEXT>(
        vkGetInstanceProcAddr(instance, "vkGetImageDrmFormatModifierPropertiesEXT"));
    // Kept as a generic function pointer, since its real type is declared only by Vulkan's Windows
    // header. It has to be cast before it is called.
    vkGetMemoryWin32HandleKHR = vkGetInstanceProcAddr(instance, "vkGetMemoryWin32HandleKHR");
}

bool VulkanInstance::hasExtension(std::string_view name) const
{
    // Exact, case-sensitive match on the full extension name.
    return std::find(enabledExtensions.begin(), enabledExtensions.end(), name) != enabledExtensions.end();
}

std::vector<Handle<Adapter_t>> VulkanInstance::queryAdapters(Handle<Instance_t> instanceHandle)
{
    uint32_t count = 0;
    // The first call only obtains the count. The second writes the handles and updates count to
    // the number written, so the resize drops entries left unfilled.
    vkEnumeratePhysicalDevices(instance, &count, nullptr);
    std::vector<VkPhysicalDevice> physicalDevices(count);
    vkEnumeratePhysicalDevices(instance, &count, physicalDevices.data());
    physicalDevices.resize(count);

    std::vector<Handle<Adapter_t>> adapters;
    adapters.reserve(count);
    for (VkPhysicalDevice physicalDevice : physicalDevices) {
        VulkanAdapter adapter;
        adapter.physicalDevice = physicalDevice;
        adapter.vulkanResourceManager = vulkanResourceManager;
        adapter.instanceHandle = instanceHandle;
        const Handle<Adapter_t> handle = vulkanResourceManager->insertAdapter(std::move(adapter));
        // Keeps an existing entry. A repeated query inserts its adapters again and returns those
        // handles, while groups still resolve to the first ones.
        physicalDeviceToAdapter.try_emplace(physicalDevice, handle);
        adapters.push_back(handle);
    }
    return adapters;
}

std::vector<AdapterGroup> VulkanInstance::queryAdapterGroups()
{
    uint32_t count = 0;
    vkEnumeratePhysicalDeviceGroups(instance, &count, nullptr);
    // Each element needs its structure type set before the call, because Vulkan reads it from the
    // output array.
    std::vector<VkPhysicalDeviceGroupProperties> groups(
        count,
        vulkanStructure<VkPhysicalDeviceGroupProperties>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_GROUP_PROPERTIES));
    vkEnumeratePhysicalDeviceGroups(instance, &count, groups.data());
    groups.resize(count);

    std::vector<AdapterGroup> adapterGroups;
    adapterGroups.reserve(count);
    for (const VkPhysicalDeviceGroupProperties& group : groups) {
        AdapterGroup adapterGroup;
        for (uint32_t i = 0; i < group.physicalDeviceCount; ++i) {
            auto it = physicalDeviceToAdapter.find(group.physicalDevices[i]);
            // A device that queryAdapters has not recorded is left out, so a group can come back
            // with fewer adapters than devices, or none.
            if (it != physicalDeviceToAdapter.end())
                adapterGroup.adapters.push_back(it->second);
        }
        adapterGroup.supportsSubsetAllocations = group.subsetAllocation == VK_TRUE;
        adapterGroups.push_back(std::move(adapterGroup));
    }
    return adapterGroups;
}

Handle<Surface_t> VulkanInstance::createSurface(VkSurfaceKHR surface)
{
    // Registers an already created surface together with this instance; no Vulkan call is made
    // here.
    return vulkanResourceManager->insertSurface({surface, instance, false});
}

} // namespace OxGpu
