#pragma once

#include <OxGpu/AdapterGroup.h>
#include <OxGpu/Handle.h>

#include <vulkan/vulkan.h>

#include <map>
#include <vector>

namespace OxGpu {

class VulkanResourceManager;
class Surface;

struct VulkanInstance {
    VulkanInstance() = default;
    VulkanInstance(VulkanResourceManager *manager, VkInstance instance, bool owned, bool debugUtilsEnabled);

    std::vector<Handle<Adapter_t>> queryAdapters(Handle<Instance_t> instanceHandle);
    std::vector<AdapterGroup> queryAdapterGroups();
    Handle<Surface_t> createSurface(VkSurfaceKHR surface);

    VulkanResourceManager *vulkanResourceManager{ nullptr };
    VkInstance instance{ VK_NULL_HANDLE };
    VkDebugUtilsMessengerEXT debugMessenger{ VK_NULL_HANDLE };
    bool owned{ false };
    // Whether "VK_EXT_debug_utils" is enabled on the instance (an adopted instance says so at
    // adoption); object naming and labels are loaded only then.
    bool debugUtilsEnabled{ false };
    // Instance-level external-memory entry points; null where the implementation lacks them.
    PFN_vkVoidFunction vkGetMemoryWin32HandleKHR{ nullptr };
    PFN_vkGetMemoryFdKHR vkGetMemoryFdKHR{ nullptr };
    PFN_vkGetImageDrmFormatModifierPropertiesEXT vkGetImageDrmFormatModifierPropertiesEXT{ nullptr };
    // The first adapter handle recorded for each physical device; translates device groups.
    std::map<VkPhysicalDevice, Handle<Adapter_t>> physicalDeviceToAdapter;
};

} // namespace OxGpu
