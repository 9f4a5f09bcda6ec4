#pragma once

#include <vulkan/vulkan.h>

#include <string>
#include <vector>

namespace OxGpuTest {

// A Vulkan instance of the test's own, at Vulkan 1.2, with the Khronos validation layer and a
// debug messenger that fails the running test on every validation error. Extra instance
// extensions (a window system's surface, say) come on top of debug utils.
class VulkanTestInstance
{
public:
    explicit VulkanTestInstance(std::vector<const char*> extraExtensions = {});
    ~VulkanTestInstance();
    VulkanTestInstance(const VulkanTestInstance&) = delete;
    VulkanTestInstance& operator=(const VulkanTestInstance&) = delete;

    VkInstance instance() const { return m_instance; }
    // What to hand to VulkanResourceManager::adoptInstance.
    const std::vector<std::string>& enabledExtensions() const { return m_enabledExtensions; }
    const std::vector<std::string>& validationErrors() const { return m_validationErrors; }
    // Validation errors with this message id are only shown; every other error still fails.
    void tolerate(std::string messageId) { m_toleratedMessageIds.push_back(std::move(messageId)); }
    // The ids of the tolerated errors reported so far, in order.
    const std::vector<std::string>& toleratedErrors() const { return m_toleratedErrors; }

private:
    static VKAPI_ATTR VkBool32 VKAPI_CALL onMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                    VkDebugUtilsMessageTypeFlagsEXT types,
                                                    const VkDebugUtilsMessengerCallbackDataEXT* data,
                                                    void* self);

    VkInstance m_instance{VK_NULL_HANDLE};
    VkDebugUtilsMessengerEXT m_messenger{VK_NULL_HANDLE};
    std::vector<std::string> m_enabledExtensions;
    std::vector<std::string> m_validationErrors;
    std::vector<std::string> m_toleratedMessageIds;
    std::vector<std::string> m_toleratedErrors;
};

} // namespace OxGpuTest
