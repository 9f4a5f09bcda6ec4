/*
 * Works out which extensions and which API version a Vulkan device can be created with.
 * selectDeviceExtensions() turns the adapter's offer and the caller's wishes into a list without
 * duplicates, and negotiateDeviceApiVersion() can then extend such a list when the outcome is a
 * 1.1 device. An extension that is not offered costs only a warning, while a version below 1.1
 * throws.
 */
#include <OxGpu/vulkan/VulkanDeviceCreation.h>

#include <OxGpu/Logger.h>
#include <OxUtils/Logging.h>

#include <vulkan/vulkan.h>

#include <algorithm>
#include <stdexcept>

namespace OxGpu {

namespace {

bool offers(const std::vector<Extension>& offered, const std::string& name)
{
    return std::any_of(offered.begin(), offered.end(),
                       [&name](const Extension& e) { return e.name == name; });
}

} // namespace

std::vector<std::string> selectDeviceExtensions(const std::vector<Extension>& offered,
                                                const std::vector<std::string>& wanted,
                                                const std::vector<std::string>& enabledInstanceExtensions)
{
    // The device extensions of interest that need an instance extension.
    const std::pair<const char*, const char*> instanceDependencies[] = {
        {"VK_KHR_swapchain", "VK_KHR_surface"},
    };
    // Defaults come first, so a name in both lists keeps its default position and the wanted copy
    // is dropped further down.
    std::vector<std::string> names(defaultDeviceExtensions.begin(), defaultDeviceExtensions.end());
    names.insert(names.end(), wanted.begin(), wanted.end());
    std::vector<std::string> enabled;
    for (const std::string& name : names) {
        if (offers(offered, name)) {
            bool missingDependency = false;
            for (const auto& [deviceExtension, instanceExtension] : instanceDependencies) {
                // Only a name in the table can be held back here: VK_KHR_swapchain without
                // VK_KHR_surface is dropped, while other offered names pass.
                if (name == deviceExtension &&
                    std::find(enabledInstanceExtensions.begin(), enabledInstanceExtensions.end(),
                              instanceExtension) == enabledInstanceExtensions.end()) {
                    OX_WARN(logger(), "OxGpu::VulkanResourceManager::createDevice",
                            "Device extension {} needs the instance extension {}, which is not enabled", name,
                            instanceExtension);
                    missingDependency = true;
                }
            }
            // The flag is needed because a continue inside the inner loop would only move on to
            // the next dependency.
            if (missingDependency)
                continue;
            if (std::find(enabled.begin(), enabled.end(), name) == enabled.end())
                enabled.push_back(name);
        } else {
            OX_WARN(logger(), "OxGpu::VulkanResourceManager::createDevice",
                    "Unable to find default requested device extension {}", name);
        }
    }
    return enabled;
}

uint32_t negotiateDeviceApiVersion(uint32_t requested, uint32_t supported,
                                   const std::vector<Extension>& offered,
                                   std::vector<std::string>& enabledExtensions)
{
    constexpr const char* function = "OxGpu::VulkanResourceManager::createDevice";
    OX_INFO(logger(), function, "Requested Vulkan API Version {}.{}.{}", VK_API_VERSION_MAJOR(requested),
            VK_API_VERSION_MINOR(requested), VK_API_VERSION_PATCH(requested));
    OX_INFO(logger(), function, "Physical Device supports Vulkan API Version {}.{}.{}",
            VK_API_VERSION_MAJOR(supported), VK_API_VERSION_MINOR(supported),
            VK_API_VERSION_PATCH(supported));
    uint32_t version = requested;
    // Packed versions keep major above minor above patch, so integer comparison orders them: 1.3.0
    // is 0x403000 and 1.1.0 is 0x401000. Requesting the first on an adapter with the second yields
    // 0x401000.
    if (supported < requested) {
        OX_WARN(logger(), function,
                "Downgrading requested Vulkan API Version {}.{}.{} because physical device only supports "
                "{}.{}.{}",
                VK_API_VERSION_MAJOR(requested), VK_API_VERSION_MINOR(requested),
                VK_API_VERSION_PATCH(requested), VK_API_VERSION_MAJOR(supported),
                VK_API_VERSION_MINOR(supported), VK_API_VERSION_PATCH(supported));
        version = supported;
    }

    // 0x401000 is 1.1.0. The check follows the downgrade, so an adapter limited to 1.0 is refused
    // even when the request was higher.
    if (version < 0x401000)
        throw std::runtime_error("At least Vulkan 1.1 is required!");
    // 0x402000 is 1.2.0, the version that made the extensions below core; a 1.1.x device has to
    // enable them by name.
    if (version < 0x402000) {
        OX_INFO(logger(), function, "Vulkan 1.2 is unavailable, falling back to Vulkan 1.1...");
        for (const char* name : {"VK_EXT_descriptor_indexing", "VK_KHR_create_renderpass2",
                                 "VK_KHR_uniform_buffer_standard_layout", "VK_KHR_buffer_device_address"}) {
            if (!offers(offered, name)) {
                OX_WARN(logger(), function, "Unable to find default requested Vulkan 1.1 extension {}", name);
                continue;
            }
            // The caller may have enabled the same name already, and a second entry would list the
            // extension twice.
            if (std::find(enabledExtensions.begin(), enabledExtensions.end(), name) ==
                enabledExtensions.end())
                enabledExtensions.push_back(name);
        }
    }
    return version;
}

} // namespace OxGpu
