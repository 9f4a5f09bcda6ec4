/*
 * Builds a device's working state around an existing VkDevice: memory allocators, command pool
 * slots and extension entry points. The constructor makes the default allocator, then resolves the
 * adapter and instance and loads functions according to what was requested and enabled. Later
 * calls add allocators for external handle types on demand and register the device's queues with
 * the resource manager. An entry point left null tells users such as the command recorder to take
 * another path.
 */
#include <OxGpu/vulkan/VulkanDevice.h>

#include <OxGpu/Logger.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>
#include <OxUtils/Logging.h>

#include <algorithm>

namespace OxGpu {

namespace {

// The function type is deduced from the member, so the name must be the command that type
// describes; the cast would hide a mismatch. The result is null when the device does not provide
// the command.
template <typename Function> void load(VkDevice device, Function& entryPoint, const char* name)
{
    entryPoint = reinterpret_cast<Function>(vkGetDeviceProcAddr(device, name));
}

} // namespace

VulkanDevice::VulkanDevice(VkDevice vkDevice, uint32_t version, const AdapterFeatures& features,
                           VulkanResourceManager* manager, Handle<Adapter_t> adapter,
                           const std::vector<std::string>& enabledExtensions, bool ownsDevice)
    : device(vkDevice), apiVersion(version), requestedFeatures(features),
      enabledExtensions(enabledExtensions), vulkanResourceManager(manager), adapterHandle(adapter),
      owned(ownsDevice)
{
    // Runs in the body because it reads the handle, manager, version and features stored by the
    // initialiser list; 0 asks for no external handle types.
    allocator = createMemoryAllocator(0);

    VulkanAdapter* adapterRecord = manager->getAdapter(adapter);
    // Without an adapter neither queue families nor extensions can be resolved, so commandPools
    // stays empty and the entry points stay null.
    if (!adapterRecord)
        return;
    uint32_t familyCount = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(adapterRecord->physicalDevice, &familyCount, nullptr);
    // Sized to the family count so that a queue family index addresses its slot directly.
    commandPools.assign(familyCount, VK_NULL_HANDLE);

    // Entry points are loaded only for what was enabled: an offered but disabled extension's
    // commands must not be called.
    auto enabled = [&enabledExtensions](const char* name) {
        return std::find(enabledExtensions.begin(), enabledExtensions.end(), name) != enabledExtensions.end();
    };
    // Debug utils is an instance extension, so the instance is asked instead of the device's
    // enabled list.
    const VulkanInstance* instance = manager->getInstance(adapterRecord->instanceHandle);
    if (instance && instance->hasExtension(VK_EXT_DEBUG_UTILS_EXTENSION_NAME)) {
        load(device, vkSetDebugUtilsObjectNameEXT, "vkSetDebugUtilsObjectNameEXT");
        load(device, vkCmdBeginDebugUtilsLabelEXT, "vkCmdBeginDebugUtilsLabelEXT");
        load(device, vkCmdEndDebugUtilsLabelEXT, "vkCmdEndDebugUtilsLabelEXT");
    }
    if (adapterRecord->supportsSynchronization2 && enabled("VK_KHR_synchronization2"))
        load(device, vkCmdPipelineBarrier2KHR, "vkCmdPipelineBarrier2KHR");
    // Needs both the requested feature and the enabled extension; either one alone leaves the
    // whole group null.
    if (requestedFeatures.accelerationStructure && enabled("VK_KHR_acceleration_structure")) {
        load(device, vkCmdBuildAccelerationStructuresKHR, "vkCmdBuildAccelerationStructuresKHR");
        load(device, vkGetAccelerationStructureDeviceAddressKHR,
             "vkGetAccelerationStructureDeviceAddressKHR");
        load(device, vkCreateAccelerationStructureKHR, "vkCreateAccelerationStructureKHR");
        load(device, vkDestroyAccelerationStructureKHR, "vkDestroyAccelerationStructureKHR");
        load(device, vkGetAccelerationStructureBuildSizesKHR, "vkGetAccelerationStructureBuildSizesKHR");
    }
    if (requestedFeatures.rayTracingPipeline && enabled("VK_KHR_ray_tracing_pipeline")) {
        load(device, vkCreateRayTracingPipelinesKHR, "vkCreateRayTracingPipelinesKHR");
        load(device, vkCmdTraceRaysKHR, "vkCmdTraceRaysKHR");
        load(device, vkGetRayTracingShaderGroupHandlesKHR, "vkGetRayTracingShaderGroupHandlesKHR");
    }
    if (requestedFeatures.taskShader && requestedFeatures.meshShader && enabled("VK_EXT_mesh_shader")) {
        load(device, vkCmdDrawMeshTasksEXT, "vkCmdDrawMeshTasksEXT");
        load(device, vkCmdDrawMeshTasksIndirectEXT, "vkCmdDrawMeshTasksIndirectEXT");
    }
    if (enabled("VK_KHR_external_semaphore_fd"))
        load(device, vkGetSemaphoreFdKHR, "vkGetSemaphoreFdKHR");
    if (enabled("VK_KHR_external_fence_fd"))
        load(device, vkGetFenceFdKHR, "vkGetFenceFdKHR");
    // Stored as a generic function pointer, so it must be cast to the real signature before a
    // call; the typed form is declared in Vulkan's Windows-specific header.
    if (enabled("VK_KHR_external_semaphore_win32"))
        vkGetSemaphoreWin32HandleKHR = vkGetDeviceProcAddr(device, "vkGetSemaphoreWin32HandleKHR");
    if (enabled("VK_KHR_external_fence_win32"))
        vkGetFenceWin32HandleKHR = vkGetDeviceProcAddr(device, "vkGetFenceWin32HandleKHR");
    // The KHR name is tried first for devices that get the command from the extension; the core
    // name below covers 1.2 and later. Both share one signature, hence the single member.
    if (enabled("VK_KHR_create_renderpass2"))
        vkCreateRenderPass2 =
            reinterpret_cast<PFN_vkCreateRenderPass2>(vkGetDeviceProcAddr(device, "vkCreateRenderPass2KHR"));
    if (!vkCreateRenderPass2)
        load(device, vkCreateRenderPass2, "vkCreateRenderPass2");
    if (requestedFeatures.hostImageCopy && enabled("VK_EXT_host_image_copy")) {
        vkTransitionImageLayoutEXT = vkGetDeviceProcAddr(device, "vkTransitionImageLayoutEXT");
        vkCopyImageToMemoryEXT = vkGetDeviceProcAddr(device, "vkCopyImageToMemoryEXT");
        vkCopyMemoryToImageEXT = vkGetDeviceProcAddr(device, "vkCopyMemoryToImageEXT");
        vkCopyImageToImageEXT = vkGetDeviceProcAddr(device, "vkCopyImageToImageEXT");
    }
    // Sampler YCbCr conversion is core from Vulkan 1.1; the feature decides.
    if (requestedFeatures.samplerYcbcrConversion) {
        // The core names fill the KHR-named members, which works because the signatures are
        // identical.
        load(device, vkCreateSamplerYcbcrConversionKHR, "vkCreateSamplerYcbcrConversion");
        load(device, vkDestroySamplerYcbcrConversionKHR, "vkDestroySamplerYcbcrConversion");
    }
    if (enabled("VK_KHR_push_descriptor"))
        load(device, vkCmdPushDescriptorSetKHR, "vkCmdPushDescriptorSetKHR");
}

std::unique_ptr<VulkanMemoryAllocator> VulkanDevice::createMemoryAllocator(uint32_t externalHandleTypes) const
{
    const VulkanAdapter* adapter = vulkanResourceManager->getAdapter(adapterHandle);
    const VulkanInstance* instance =
        adapter ? vulkanResourceManager->getInstance(adapter->instanceHandle) : nullptr;
    if (!adapter || !instance || !device) {
        OX_CRITICAL(logger(), "OxGpu::VulkanDevice::createMemoryAllocator",
                    "Failed to create Vulkan external memory allocator!");
        return nullptr;
    }
    VulkanMemoryAllocator::CreateInfo info;
    info.physicalDevice = adapter->physicalDevice;
    info.device = device;
    info.instance = instance->instance;
    info.apiVersion = apiVersion;
    info.bufferDeviceAddress = requestedFeatures.bufferDeviceAddress;
    info.externalHandleTypes = externalHandleTypes;
    return std::make_unique<VulkanMemoryAllocator>(info);
}

VulkanMemoryAllocator* VulkanDevice::externalMemoryAllocator(uint32_t externalHandleTypes)
{
    // An allocator with more types than asked for still fits: a cached mask of 0b11 serves a
    // request for 0b01, while a cached 0b01 does not serve 0b11, so a new one is made. A request
    // of 0 matches the first entry.
    for (const ExternalMemoryAllocator& external : externalAllocators) {
        if ((external.externalHandleTypes & externalHandleTypes) == externalHandleTypes)
            return external.allocator.get();
    }
    auto created = createMemoryAllocator(externalHandleTypes);
    VulkanMemoryAllocator* result = created.get();
    // The raw pointer taken before the move stays valid, because the vector holds a unique_ptr and
    // growing it moves only that, not the allocator.
    externalAllocators.push_back({externalHandleTypes, std::move(created)});
    return result;
}

std::vector<QueueDescription> VulkanDevice::queueDescriptions(VulkanResourceManager* manager,
                                                              const std::vector<QueueRequest>& queueRequests,
                                                              std::span<const AdapterQueueType> queueTypes)
{
    // Rebuilt on each call, so the list describes only the latest requests; queues inserted into
    // the manager earlier are not removed.
    queueDescriptionsList.clear();
    for (const QueueRequest& request : queueRequests) {
        const AdapterQueueType family = request.queueTypeIndex < queueTypes.size()
                                            ? queueTypes[request.queueTypeIndex]
                                            : AdapterQueueType{};
        // Queue indices start at 0 within a family: family 1 with count 2 yields queues 0 and 1,
        // and two descriptions that both carry family index 1.
        for (uint32_t index = 0; index < request.count; ++index) {
            VulkanQueue queue;
            vkGetDeviceQueue(device, request.queueTypeIndex, index, &queue.queue);
            queue.vulkanResourceManager = manager;
            const Handle<Queue_t> handle = manager->insertQueue(std::move(queue));
            queueDescriptionsList.push_back({handle, family.flags, family.timestampValidBits,
                                             family.minImageTransferGranularity, request.queueTypeIndex});
        }
    }
    return queueDescriptionsList;
}

void VulkanDevice::waitUntilIdle()
{
    // Blocks until the device's queues are idle; Vulkan requires that no other thread uses those
    // queues meanwhile.
    vkDeviceWaitIdle(device);
}

} // namespace OxGpu
