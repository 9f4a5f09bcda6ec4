/*
 * Creates a Vulkan instance with the validation layer and turns what the layer reports into test
 * results. The constructor chains the messenger settings into instance creation and then registers
 * a lasting messenger with the same settings. Both lead to onMessage, which finds its object
 * through the user data pointer and sorts each message into failure, tolerated or merely printed.
 * Ids to tolerate must be added before the calls that trigger them.
 */
#include <tests/OxGpu/support/VulkanTestInstance.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace OxGpuTest {

VulkanTestInstance::VulkanTestInstance(std::vector<const char*> extraExtensions)
{
    // The surface extension as the application's instance has it, so devices get the swapchain.
    std::vector<const char*> extensions{VK_EXT_DEBUG_UTILS_EXTENSION_NAME, VK_KHR_SURFACE_EXTENSION_NAME};
    // A caller may name the surface extension itself, as a window fixture does, and it is already
    // in the list. Comparing as string_view compares the text, not the pointers.
    for (const char* extension : extraExtensions) {
        if (std::string_view(extension) != VK_KHR_SURFACE_EXTENSION_NAME)
            extensions.push_back(extension);
    }
    const char* layer = "VK_LAYER_KHRONOS_validation";

    VkApplicationInfo application{};
    application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    application.pApplicationName = "OxGpuTests";
    application.apiVersion = VK_API_VERSION_1_2;

    VkDebugUtilsMessengerCreateInfoEXT messengerInfo{};
    messengerInfo.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT;
    messengerInfo.messageSeverity =
        VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    messengerInfo.messageType =
        VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT | VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
    messengerInfo.pfnUserCallback = &VulkanTestInstance::onMessage;
    // The callback gets this address back, so the object must stay where it is while the instance
    // lives.
    messengerInfo.pUserData = this;

    // Synchronisation validation reports the hazards lavapipe forgives (it runs every command
    // in order), such as a copy of an attachment that nothing orders after its render pass.
    const VkValidationFeatureEnableEXT enabledFeatures[] = {
        VK_VALIDATION_FEATURE_ENABLE_SYNCHRONIZATION_VALIDATION_EXT};
    VkValidationFeaturesEXT validationFeatures{};
    validationFeatures.sType = VK_STRUCTURE_TYPE_VALIDATION_FEATURES_EXT;
    validationFeatures.pNext = &messengerInfo; // also reports on instance creation and destruction
    validationFeatures.enabledValidationFeatureCount = 1;
    validationFeatures.pEnabledValidationFeatures = enabledFeatures;

    VkInstanceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    // The chain runs from the instance info to the validation features to the messenger settings;
    // all of them are locals that only need to last through the call.
    info.pNext = &validationFeatures;
    info.pApplicationInfo = &application;
    info.enabledLayerCount = 1;
    info.ppEnabledLayerNames = &layer;
    info.enabledExtensionCount = uint32_t(extensions.size());
    info.ppEnabledExtensionNames = extensions.data();
    const VkResult result = vkCreateInstance(&info, nullptr, &m_instance);
    // Throwing from the constructor means the destructor does not run, so it never sees an
    // instance that was not created.
    if (result != VK_SUCCESS)
        throw std::runtime_error("vkCreateInstance with the validation layer failed: " +
                                 std::to_string(result));
    // Copied into strings, so the list does not depend on the caller's pointers afterwards.
    for (const char* name : extensions)
        m_enabledExtensions.emplace_back(name);

    // An extension function has to be looked up through the instance it was enabled on.
    auto createMessenger = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(m_instance, "vkCreateDebugUtilsMessengerEXT"));
    createMessenger(m_instance, &messengerInfo, nullptr, &m_messenger);
}

VulkanTestInstance::~VulkanTestInstance()
{
    auto destroyMessenger = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(m_instance, "vkDestroyDebugUtilsMessengerEXT"));
    // The messenger is a child of the instance and has to go first. The settings chained at
    // creation still report on vkDestroyInstance, and the members onMessage writes to are alive
    // until this body ends.
    destroyMessenger(m_instance, m_messenger, nullptr);
    vkDestroyInstance(m_instance, nullptr);
}

VKAPI_ATTR VkBool32 VKAPI_CALL VulkanTestInstance::onMessage(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                                             VkDebugUtilsMessageTypeFlagsEXT types,
                                                             const VkDebugUtilsMessengerCallbackDataEXT* data,
                                                             void* self)
{
    // lavapipe forgives layout and synchronisation mistakes that real drivers punish, so every
    // validation error fails the test; warnings are only shown.
    auto* instance = static_cast<VulkanTestInstance*>(self);
    // The id may be null, and a string_view must not be built from a null pointer.
    const std::string_view id = data->pMessageIdName ? data->pMessageIdName : "";
    const bool tolerated =
        std::find(instance->m_toleratedMessageIds.begin(), instance->m_toleratedMessageIds.end(), id) !=
        instance->m_toleratedMessageIds.end();
    // Fails only for messages that are both of error severity and of validation type. A general
    // error, a validation warning or a tolerated id goes to stderr instead.
    const bool error = (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT) &&
                       (types & VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT) && !tolerated;
    if (error) {
        instance->m_validationErrors.emplace_back(data->pMessage);
        ADD_FAILURE() << "Vulkan validation error: " << data->pMessage;
    } else {
        if (tolerated)
            instance->m_toleratedErrors.emplace_back(id);
        std::fprintf(stderr, "Vulkan: %s\n", data->pMessage);
    }
    // VK_FALSE lets the Vulkan call that caused the message carry on; VK_TRUE would ask the layer
    // to abort it.
    return VK_FALSE;
}

} // namespace OxGpuTest
