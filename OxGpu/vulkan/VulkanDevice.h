/*
 * Holds the state of one Vulkan device: the VkDevice, the features and extensions it was made
 * with, its allocators, caches and loaded extension functions. Related objects are mostly referred
 * to by handle and looked up through the resource manager, while the allocators are owned here,
 * which makes the struct uncopyable. The optional functions can be null, so they must be checked
 * before a call.
 */
#pragma once

#include <OxGpu/AdapterFeatures.h>
#include <OxGpu/AdapterQueueType.h>
#include <OxGpu/FramebufferOptions.h>
#include <OxGpu/Handle.h>
#include <OxGpu/QueueDescription.h>
#include <OxGpu/vulkan/VulkanMemoryAllocator.h>
#include <OxGpu/vulkan/VulkanRenderPassCaches.h>

#include <vulkan/vulkan.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace OxGpu {

class VulkanResourceManager;
struct QueueRequest;

struct VulkanDevice {
    // Pairs an allocator with the handle type bits it was created for, which decide whether it can
    // be reused.
    struct ExternalMemoryAllocator {
        uint32_t externalHandleTypes{ 0 };
        std::unique_ptr<VulkanMemoryAllocator> allocator;
    };

    // Gives an empty record; its manager pointer is null, so createMemoryAllocator() must not be
    // called on it.
    VulkanDevice() = default;
    // Makes the default allocator and loads the entry points of the enabled extensions.
    VulkanDevice(VkDevice device, uint32_t apiVersion, const AdapterFeatures &requestedFeatures,
                 VulkanResourceManager *manager, Handle<Adapter_t> adapterHandle,
                 const std::vector<std::string> &enabledExtensions, bool owned);

    // Null (after a critical message) when the allocator cannot be made.
    std::unique_ptr<VulkanMemoryAllocator> createMemoryAllocator(uint32_t externalHandleTypes) const;
    // The cached allocator whose handle types hold every requested bit, made on first use.
    VulkanMemoryAllocator *externalMemoryAllocator(uint32_t externalHandleTypes);
    // Fetches the queues, inserts each into the manager and returns a copy of the list kept in
    // queueDescriptionsList. The requests must match those the VkDevice was created with, since
    // Vulkan hands out only queues created with it.
    std::vector<QueueDescription> queueDescriptions(VulkanResourceManager *manager,
                                                    const std::vector<QueueRequest> &queueRequests,
                                                    std::span<const AdapterQueueType> queueTypes);
    void waitUntilIdle();

    VkDevice device{ VK_NULL_HANDLE };
    uint32_t apiVersion{ 0 };
    // Decides, together with enabledExtensions, which entry points get loaded.
    AdapterFeatures requestedFeatures;
    std::vector<std::string> enabledExtensions;
    VulkanResourceManager *vulkanResourceManager{ nullptr };
    Handle<Adapter_t> adapterHandle;
    std::unique_ptr<VulkanMemoryAllocator> allocator;
    // Filled by externalMemoryAllocator(), whose returned raw pointers stay valid only while their
    // entries remain here.
    std::vector<ExternalMemoryAllocator> externalAllocators;
    std::vector<QueueDescription> queueDescriptionsList;
    std::vector<VkCommandPool> commandPools; // one per queue family, null until first used
    std::vector<Handle<BindGroupPool_t>> bindGroupPools; // internal pools, oldest first
    RenderPassCache renderPasses; // keyed by the attachments a recorder begins with
    // Keyed by the options themselves, so equal options lead to the same framebuffer handle.
    std::unordered_map<FramebufferOptions, Handle<Framebuffer_t>, FramebufferKeyHash> framebuffers;
    // Left null by the constructor, so test it before use.
    VkQueryPool timestampQueryPool{ VK_NULL_HANDLE };

    // Extension entry points; null unless the extension was enabled on this device.
    PFN_vkSetDebugUtilsObjectNameEXT vkSetDebugUtilsObjectNameEXT{ nullptr };
    PFN_vkCmdBeginDebugUtilsLabelEXT vkCmdBeginDebugUtilsLabelEXT{ nullptr };
    PFN_vkCmdEndDebugUtilsLabelEXT vkCmdEndDebugUtilsLabelEXT{ nullptr };
    PFN_vkCmdPipelineBarrier2KHR vkCmdPipelineBarrier2KHR{ nullptr };
    PFN_vkVoidFunction vkGetSemaphoreWin32HandleKHR{ nullptr };
    PFN_vkVoidFunction vkGetFenceWin32HandleKHR{ nullptr };
    PFN_vkGetSemaphoreFdKHR vkGetSemaphoreFdKHR{ nullptr };
    PFN_vkGetFenceFdKHR vkGetFenceFdKHR{ nullptr };
    PFN_vkCreateRenderPass2 vkCreateRenderPass2{ nullptr }; // never null on a 1.2 device
    PFN_vkCmdBuildAccelerationStructuresKHR vkCmdBuildAccelerationStructuresKHR{ nullptr };
    PFN_vkGetAccelerationStructureDeviceAddressKHR vkGetAccelerationStructureDeviceAddressKHR{ nullptr };
    PFN_vkCreateAccelerationStructureKHR vkCreateAccelerationStructureKHR{ nullptr };
    PFN_vkDestroyAccelerationStructureKHR vkDestroyAccelerationStructureKHR{ nullptr };
    PFN_vkGetAccelerationStructureBuildSizesKHR vkGetAccelerationStructureBuildSizesKHR{ nullptr };
    PFN_vkCreateRayTracingPipelinesKHR vkCreateRayTracingPipelinesKHR{ nullptr };
    PFN_vkCmdTraceRaysKHR vkCmdTraceRaysKHR{ nullptr };
    PFN_vkGetRayTracingShaderGroupHandlesKHR vkGetRayTracingShaderGroupHandlesKHR{ nullptr };
    // The host image copy functions are stored without their signatures and must be cast before a
    // call.
    PFN_vkVoidFunction vkTransitionImageLayoutEXT{ nullptr };
    PFN_vkVoidFunction vkCopyImageToMemoryEXT{ nullptr };
    PFN_vkVoidFunction vkCopyMemoryToImageEXT{ nullptr };
    PFN_vkVoidFunction vkCopyImageToImageEXT{ nullptr };
    PFN_vkCmdDrawMeshTasksEXT vkCmdDrawMeshTasksEXT{ nullptr };
    PFN_vkCmdDrawMeshTasksIndirectEXT vkCmdDrawMeshTasksIndirectEXT{ nullptr };
    // This pair depends on the requested feature alone, with no check of the extension list.
    PFN_vkCreateSamplerYcbcrConversionKHR vkCreateSamplerYcbcrConversionKHR{ nullptr };
    PFN_vkDestroySamplerYcbcrConversionKHR vkDestroySamplerYcbcrConversionKHR{ nullptr };
    PFN_vkCmdPushDescriptorSetKHR vkCmdPushDescriptorSetKHR{ nullptr };

    // Stored only; the struct declares no destructor, so dropping it does not destroy the
    // VkDevice.
    bool owned{ false };
};

} // namespace OxGpu
