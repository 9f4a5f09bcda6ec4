#pragma once

#include <OxGpu/AdapterGroup.h>
#include <OxGpu/Handle.h>

#include <vulkan/vulkan.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace OxGpu {

class VulkanResourceManager;
class Surface;

struct VulkanInstance
{
    VulkanInstance() = default;
    VulkanInstance(VulkanResourceManager* manager, VkInstance instance, bool owned,
                   std::vector<std::string> enabledExtensions);

    std::vector<Handle<Adapter_t>> queryAdapters(Handle<Instance_t> instanceHandle);
    std::vector<AdapterGroup> queryAdapterGroups();
    Handle<Surface_t> createSurface(VkSurfaceKHR surface);

    VulkanResourceManager* vulkanResourceManager{nullptr};
    VkInstance instance{VK_NULL_HANDLE};
    VkDebugUtilsMessengerEXT debugMessenger{VK_NULL_HANDLE};
    bool owned{false};
    // The instance extensions enabled on the instance (an adopted instance's owner names them at
    // adoption). Debug-utils naming, and device extensions that need an instance extension
    // (the swapchain needs the surface), are used only when enabled here.
    std::vector<std::string> enabledExtensions;

    bool hasExtension(std::string_view name) const;
    // Instance-level external-memory entry points; null where the implementation lacks them.
    PFN_vkVoidFunction vkGetMemoryWin32HandleKHR{nullptr};
    PFN_vkGetMemoryFdKHR vkGetMemoryFdKHR{nullptr};
    PFN_vkGetImageDrmFormatModifierPropertiesEXT vkGetImageDrmFormatModifierPropertiesEXT{nullptr};
    // The first adapter handle recorded for each physical device; translates device groups.
    std::map<VkPhysicalDevice, Handle<Adapter_t>> physicalDeviceToAdapter;
};

} // namespace OxGpu
