/*
 * Holds the records behind the public handles and ends the life of the Vulkan objects they
 * describe. Records enter a pool by an insert call or by createDevice, are looked up by handle,
 * and leave through a delete call. A delete resolves the record, destroys the Vulkan object if its
 * device still exists, and then removes the record, so repeated deletes do nothing. Deleting a
 * device destroys its caches and allocators first. Objects deleted after their device lose only
 * their record.
 */
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <OxGpu/Instance.h>
#include <OxGpu/Logger.h>
#include <OxGpu/Surface.h>
#include <OxGpu/vulkan/VulkanDeviceCreation.h>
#include <OxGpu/vulkan/VulkanEnums.h>
#include <OxGpu/vulkan/VulkanStructure.h>
#include <OxUtils/Logging.h>

#include <algorithm>
#include <stdexcept>

namespace OxGpu {

namespace {

// The bits add up to 0x7E. A handle type of 0x1 shares no bit with it, so exportMemoryHandle
// returns no handle for that type.
constexpr uint32_t win32MemoryHandleTypes = 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40;

} // namespace

// Both Vulkan calls sit behind callable members set up here; createDevice goes through
// deviceCreator instead of naming vkCreateDevice.
VulkanResourceManager::VulkanResourceManager()
    : deviceCreator([](VkPhysicalDevice physicalDevice, const VkDeviceCreateInfo* info, VkDevice* device) {
          // Created without allocation callbacks, which is why deleteDevice passes null callbacks
          // to vkDestroyDevice as well.
          return vkCreateDevice(physicalDevice, info, nullptr, device);
      }),
      descriptorSetAllocator([](VkDevice device, const VkDescriptorSetAllocateInfo* info,
                                VkDescriptorSet* set) { return vkAllocateDescriptorSets(device, info, set); })
{
}

VulkanResourceManager::~VulkanResourceManager() = default;

// Does exactly what wrapInstance does, whatever difference the two names suggest.
Instance VulkanResourceManager::adoptInstance(VkInstance instance,
                                              const std::vector<std::string>& enabledInstanceExtensions)
{
    return wrapInstance(instance, enabledInstanceExtensions);
}

// The extension names are handed to the record because createDevice later consults the instance's
// enabled extensions when it selects those of the device.
Instance VulkanResourceManager::wrapInstance(VkInstance instance,
                                             const std::vector<std::string>& enabledInstanceExtensions)
{
    return Instance(this, insertInstance(VulkanInstance(this, instance, false, enabledInstanceExtensions)));
}

// An instance handle that does not resolve gives an empty Surface. Otherwise the instance makes
// the record, and the result pairs its handle with this manager.
Surface VulkanResourceManager::wrapSurface(Handle<Instance_t> instanceHandle, VkSurfaceKHR surface)
{
    VulkanInstance* instance = getInstance(instanceHandle);
    if (!instance)
        return {};
    return Surface(this, instance->createSurface(surface));
}

// Asks Vulkan twice, first for the count and then for the data. A failure is logged and gives an
// empty list, which callers cannot tell from having no extensions.
std::vector<Extension> VulkanResourceManager::getInstanceExtensions() const
{
    uint32_t count = 0;
    VkResult result = vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
    if (result != VK_SUCCESS) {
        OX_CRITICAL(logger(), "OxGpu::VulkanResourceManager::getInstanceExtensions",
                    "Unable to enumerate instance extensions: {}", result);
        return {};
    }
    std::vector<VkExtensionProperties> properties(count);
    // VK_INCOMPLETE, returned when the list grew between the two calls, is not VK_SUCCESS and so
    // counts as a failure too.
    result = vkEnumerateInstanceExtensionProperties(nullptr, &count, properties.data());
    if (result != VK_SUCCESS) {
        OX_CRITICAL(logger(), "OxGpu::VulkanResourceManager::getInstanceExtensions",
                    "Unable to query instance extensions: {}", result);
        return {};
    }
    std::vector<Extension> extensions;
    extensions.reserve(count);
    for (const VkExtensionProperties& property : properties)
        extensions.push_back({property.extensionName, property.specVersion});
    return extensions;
}

// The insert methods move the record into its pool and return the handle under which it is found
// from then on. The caller's object is left moved-from.
Handle<Instance_t> VulkanResourceManager::insertInstance(VulkanInstance&& instance)
{
    return m_instances.emplace(std::move(instance));
}

Handle<Adapter_t> VulkanResourceManager::insertAdapter(VulkanAdapter&& adapter)
{
    return m_adapters.emplace(std::move(adapter));
}

Handle<Queue_t> VulkanResourceManager::insertQueue(VulkanQueue&& queue)
{
    return m_queues.emplace(std::move(queue));
}

Handle<Surface_t> VulkanResourceManager::insertSurface(VulkanSurface&& surface)
{
    return m_surfaces.emplace(std::move(surface));
}

Handle<Texture_t> VulkanResourceManager::insertTexture(VulkanTexture&& texture)
{
    return m_textures.emplace(std::move(texture));
}

// Resolves the device of a resource that is being deleted. Null means the device went first, so
// its Vulkan objects can no longer be destroyed and the caller must skip the Vulkan call. The
// function name tells the log which delete was affected.
VulkanDevice* VulkanResourceManager::liveDevice(Handle<Device_t> handle, const char* function)
{
    VulkanDevice* device = m_devices.get(handle);
    if (!device)
        OX_ERROR(logger(), function, "The resource's device was destroyed before it; nothing is done");
    return device;
}

// Follows the view to its texture and reads the format there. A missing view and a missing texture
// both give UNDEFINED, which render pass keys rely on for attachments without a resolve view.
Format VulkanResourceManager::formatFromTextureView(Handle<TextureView_t> handle)
{
    const VulkanTextureView* view = getTextureView(handle);
    if (!view)
        return Format::UNDEFINED;
    const VulkanTexture* texture = getTexture(view->textureHandle);
    return texture ? texture->format : Format::UNDEFINED;
}

// Reports where an allocation lies in its device memory, with an operating system handle when one
// can be had. Size and offset are filled in on every path.
MemoryHandle VulkanResourceManager::exportMemoryHandle(const VulkanInstance& instance,
                                                       const VulkanDevice& device,
                                                       const AllocationInfo& allocationInfo,
                                                       uint32_t externalHandleType) const
{
    MemoryHandle memoryHandle;
    memoryHandle.allocationSize = allocationInfo.size;
    memoryHandle.allocationOffset = allocationInfo.offset;
    // Either condition alone ends the export: a handle type outside the Win32 mask, or an instance
    // for which the entry point was not loaded.
    if ((externalHandleType & win32MemoryHandleTypes) == 0 || !instance.vkGetMemoryWin32HandleKHR)
        return memoryHandle;

    // Only reachable where the Win32 external-memory entry point exists; its structures are
    // declared by the Win32 platform header, so the call is spelled out with plain types here.
    struct MemoryGetWin32HandleInfo
    {
        // The driver reads this structure through a cast function pointer, so the order and types
        // of its members must match the Win32 header's declaration.
        VkStructureType sType;
        const void* pNext;
        VkDeviceMemory memory;
        uint32_t handleType;
    };
    using GetMemoryWin32Handle = VkResult(VKAPI_PTR*)(VkDevice, const MemoryGetWin32HandleInfo*, void**);
    const MemoryGetWin32HandleInfo info{VkStructureType(1000073003), nullptr, allocationInfo.deviceMemory,
                                        externalHandleType};
    void* windowsHandle = nullptr;
    reinterpret_cast<GetMemoryWin32Handle>(instance.vkGetMemoryWin32HandleKHR)(device.device, &info,
                                                                               &windowsHandle);
    memoryHandle.handle = windowsHandle;
    return memoryHandle;
}

// Selects extensions, completes the queue requests, negotiates the API version, chains the wanted
// features and creates the device. Throws std::runtime_error when the adapter does not resolve or
// Vulkan refuses. The create info points into local variables and into queueRequests, so these
// must all stay in place until deviceCreator returns.
Handle<Device_t> VulkanResourceManager::createDevice(Handle<Adapter_t> adapterHandle,
                                                     const DeviceOptions& options,
                                                     std::vector<QueueRequest>& queueRequests)
{
    constexpr const char* function = "OxGpu::VulkanResourceManager::createDevice";
    VulkanAdapter* adapter = getAdapter(adapterHandle);
    if (!adapter)
        throw std::runtime_error(std::string("Failed to create a logical device: ") +
                                 vkResultToString(VK_ERROR_INITIALIZATION_FAILED));

    const std::vector<Extension> offered = adapter->extensions();
    const VulkanInstance* instance = getInstance(adapter->instanceHandle);
    // If the adapter's instance no longer resolves, the selection runs with an empty list of
    // instance extensions.
    std::vector<std::string> enabledExtensions = selectDeviceExtensions(
        offered, options.extensions, instance ? instance->enabledExtensions : std::vector<std::string>{});
    // Tests the final selection and not the caller's wishes, so a requested extension that was not
    // selected counts as off.
    auto enabled = [&enabledExtensions](const char* name) {
        return std::find(enabledExtensions.begin(), enabledExtensions.end(), name) != enabledExtensions.end();
    };

    // Overwrites what the caller passed in and hands back the requests as used, including the
    // default and the padded priorities.
    queueRequests = options.queues;
    // With no request, one queue of family 0 is asked for at priority 1.0.
    if (queueRequests.empty())
        queueRequests.push_back({0, 1, {1.0f}});
    std::vector<VkDeviceQueueCreateInfo> queueInfos;
    // Taken by reference: the queue infos keep pointers to these priorities, and a copy would be
    // gone after its iteration.
    for (QueueRequest& request : queueRequests) {
        // Vulkan reads as many priorities as there are queues. A count of 3 with {0.5} becomes
        // {0.5, 1.0, 1.0}; surplus priorities stay in the vector but are not read.
        if (request.priorities.size() < request.count)
            request.priorities.resize(request.count, 1.0f);
        auto info = vulkanStructure<VkDeviceQueueCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO);
        info.queueFamilyIndex = request.queueTypeIndex;
        info.queueCount = request.count;
        // Taken after the resize, which may move the elements. For the same reason the priorities
        // may not grow again before the device exists.
        info.pQueuePriorities = request.priorities.data();
        queueInfos.push_back(info);
    }

    const AdapterProperties properties = adapter->queryAdapterProperties();
    // The negotiated version decides on synchronization2 further down and is stored with the
    // device.
    const uint32_t apiVersion =
        negotiateDeviceApiVersion(options.apiVersion, properties.apiVersion, offered, enabledExtensions);

    // Only the individual feature structures are chained: the Vulkan 1.2 block may not stand
    // beside them. Features of extensions that were not enabled are left off.
    const AdapterFeatures& features = options.requestedFeatures;
    auto features2 = vulkanStructure<VkPhysicalDeviceFeatures2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2);
    VkPhysicalDeviceFeatures& core = features2.features;
    // The flags are copied as requested, without a check against the adapter. Vulkan answers an
    // unsupported one with VK_ERROR_FEATURE_NOT_PRESENT, which ends in the exception below.
    core.robustBufferAccess = features.robustBufferAccess ? VK_TRUE : VK_FALSE;
    core.fullDrawIndexUint32 = features.fullDrawIndexUint32 ? VK_TRUE : VK_FALSE;
    core.imageCubeArray = features.imageCubeArray ? VK_TRUE : VK_FALSE;
    core.independentBlend = features.independentBlend ? VK_TRUE : VK_FALSE;
    core.geometryShader = features.geometryShader ? VK_TRUE : VK_FALSE;
    core.tessellationShader = features.tessellationShader ? VK_TRUE : VK_FALSE;
    core.sampleRateShading = features.sampleRateShading ? VK_TRUE : VK_FALSE;
    core.dualSrcBlend = features.dualSrcBlend ? VK_TRUE : VK_FALSE;
    core.logicOp = features.logicOp ? VK_TRUE : VK_FALSE;
    core.multiDrawIndirect = features.multiDrawIndirect ? VK_TRUE : VK_FALSE;
    core.drawIndirectFirstInstance = features.drawIndirectFirstInstance ? VK_TRUE : VK_FALSE;
    core.depthClamp = features.depthClamp ? VK_TRUE : VK_FALSE;
    core.depthBiasClamp = features.depthBiasClamp ? VK_TRUE : VK_FALSE;
    core.fillModeNonSolid = features.fillModeNonSolid ? VK_TRUE : VK_FALSE;
    core.depthBounds = features.depthBounds ? VK_TRUE : VK_FALSE;
    core.wideLines = features.wideLines ? VK_TRUE : VK_FALSE;
    core.largePoints = features.largePoints ? VK_TRUE : VK_FALSE;
    core.alphaToOne = features.alphaToOne ? VK_TRUE : VK_FALSE;
    core.multiViewport = features.multiViewport ? VK_TRUE : VK_FALSE;
    core.samplerAnisotropy = features.samplerAnisotropy ? VK_TRUE : VK_FALSE;
    core.textureCompressionETC2 = features.textureCompressionETC2 ? VK_TRUE : VK_FALSE;
    core.textureCompressionASTC_LDR = features.textureCompressionASTC_LDR ? VK_TRUE : VK_FALSE;
    core.textureCompressionBC = features.textureCompressionBC ? VK_TRUE : VK_FALSE;
    core.occlusionQueryPrecise = features.occlusionQueryPrecise ? VK_TRUE : VK_FALSE;
    core.pipelineStatisticsQuery = features.pipelineStatisticsQuery ? VK_TRUE : VK_FALSE;
    core.vertexPipelineStoresAndAtomics = features.vertexPipelineStoresAndAtomics ? VK_TRUE : VK_FALSE;
    core.fragmentStoresAndAtomics = features.fragmentStoresAndAtomics ? VK_TRUE : VK_FALSE;
    core.shaderTessellationAndGeometryPointSize =
        features.shaderTessellationAndGeometryPointSize ? VK_TRUE : VK_FALSE;
    core.shaderImageGatherExtended = features.shaderImageGatherExtended ? VK_TRUE : VK_FALSE;
    core.shaderStorageImageExtendedFormats = features.shaderStorageImageExtendedFormats ? VK_TRUE : VK_FALSE;
    core.shaderStorageImageMultisample = features.shaderStorageImageMultisample ? VK_TRUE : VK_FALSE;
    core.shaderStorageImageReadWithoutFormat =
        features.shaderStorageImageReadWithoutFormat ? VK_TRUE : VK_FALSE;
    core.shaderStorageImageWriteWithoutFormat =
        features.shaderStorageImageWriteWithoutFormat ? VK_TRUE : VK_FALSE;
    core.shaderUniformBufferArrayDynamicIndexing =
        features.shaderUniformBufferArrayDynamicIndexing ? VK_TRUE : VK_FALSE;
    core.shaderSampledImageArrayDynamicIndexing =
        features.shaderSampledImageArrayDynamicIndexing ? VK_TRUE : VK_FALSE;
    core.shaderStorageBufferArrayDynamicIndexing =
        features.shaderStorageBufferArrayDynamicIndexing ? VK_TRUE : VK_FALSE;
    core.shaderStorageImageArrayDynamicIndexing =
        features.shaderStorageImageArrayDynamicIndexing ? VK_TRUE : VK_FALSE;
    core.shaderClipDistance = features.shaderClipDistance ? VK_TRUE : VK_FALSE;
    core.shaderCullDistance = features.shaderCullDistance ? VK_TRUE : VK_FALSE;
    core.shaderFloat64 = features.shaderFloat64 ? VK_TRUE : VK_FALSE;
    core.shaderInt64 = features.shaderInt64 ? VK_TRUE : VK_FALSE;
    core.shaderInt16 = features.shaderInt16 ? VK_TRUE : VK_FALSE;
    core.shaderResourceResidency = features.shaderResourceResidency ? VK_TRUE : VK_FALSE;
    core.shaderResourceMinLod = features.shaderResourceMinLod ? VK_TRUE : VK_FALSE;
    core.sparseBinding = features.sparseBinding ? VK_TRUE : VK_FALSE;
    core.sparseResidencyBuffer = features.sparseResidencyBuffer ? VK_TRUE : VK_FALSE;
    core.sparseResidencyImage2D = features.sparseResidencyImage2D ? VK_TRUE : VK_FALSE;
    core.sparseResidencyImage3D = features.sparseResidencyImage3D ? VK_TRUE : VK_FALSE;
    core.sparseResidency2Samples = features.sparseResidency2Samples ? VK_TRUE : VK_FALSE;
    core.sparseResidency4Samples = features.sparseResidency4Samples ? VK_TRUE : VK_FALSE;
    core.sparseResidency8Samples = features.sparseResidency8Samples ? VK_TRUE : VK_FALSE;
    core.sparseResidency16Samples = features.sparseResidency16Samples ? VK_TRUE : VK_FALSE;
    core.sparseResidencyAliased = features.sparseResidencyAliased ? VK_TRUE : VK_FALSE;
    core.variableMultisampleRate = features.variableMultisampleRate ? VK_TRUE : VK_FALSE;
    core.inheritedQueries = features.inheritedQueries ? VK_TRUE : VK_FALSE;

    // Points at the pNext slot that the next structure will fill, starting with that of features2.
    void** tail = &features2.pNext;
    // Links a structure at the end of the chain and moves tail to its pNext. After the first two
    // calls the chain reads features2, standardLayout, multiview. It stores addresses, so what is
    // appended must outlive the create call.
    auto append = [&tail](auto& structure) {
        *tail = &structure;
        tail = (void**)&structure.pNext; // some structures declare pNext as const void *
    };

    // Linked whether requested or not; VK_FALSE leaves the feature off just as a missing structure
    // would.
    auto standardLayout = vulkanStructure<VkPhysicalDeviceUniformBufferStandardLayoutFeatures>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_UNIFORM_BUFFER_STANDARD_LAYOUT_FEATURES);
    standardLayout.uniformBufferStandardLayout = features.uniformBufferStandardLayout ? VK_TRUE : VK_FALSE;
    append(standardLayout);

    auto multiview = vulkanStructure<VkPhysicalDeviceMultiviewFeatures>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MULTIVIEW_FEATURES);
    // Vulkan allows the geometry and tessellation variants only together with multiview itself;
    // the request is passed on without enforcing that.
    multiview.multiview = features.multiview ? VK_TRUE : VK_FALSE;
    multiview.multiviewGeometryShader = features.multiviewGeometryShader ? VK_TRUE : VK_FALSE;
    multiview.multiviewTessellationShader = features.multiviewTessellationShader ? VK_TRUE : VK_FALSE;
    append(multiview);

    // The core structure has dynamic indexing flags for uniform and storage buffers and for
    // sampled and storage images. Those for input attachments and texel buffers belong to this
    // one, next to non-uniform indexing and update-after-bind.
    auto descriptorIndexing = vulkanStructure<VkPhysicalDeviceDescriptorIndexingFeatures>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DESCRIPTOR_INDEXING_FEATURES);
    descriptorIndexing.shaderInputAttachmentArrayDynamicIndexing =
        features.shaderInputAttachmentArrayDynamicIndexing ? VK_TRUE : VK_FALSE;
    descriptorIndexing.shaderUniformTexelBufferArrayDynamicIndexing =
        features.shaderUniformTexelBufferArrayDynamicIndexing ? VK_TRUE : VK_FALSE;
    descriptorIndexing.shaderStorageTexelBufferArrayDynamicIndexing =
        features.shaderStorageTexelBufferArrayDynamicIndexing ? VK_TRUE : VK_FALSE;
    descriptorIndexing.shaderUniformBufferArrayNonUniformIndexing =
        features.shaderUniformBufferArrayNonUniformIndexing ? VK_TRUE : VK_FALSE;
    descriptorIndexing.shaderSampledImageArrayNonUniformIndexing =
        features.shaderSampledImageArrayNonUniformIndexing ? VK_TRUE : VK_FALSE;
    descriptorIndexing.shaderStorageBufferArrayNonUniformIndexing =
        features.shaderStorageBufferArrayNonUniformIndexing ? VK_TRUE : VK_FALSE;
    descriptorIndexing.shaderStorageImageArrayNonUniformIndexing =
        features.shaderStorageImageArrayNonUniformIndexing ? VK_TRUE : VK_FALSE;
    descriptorIndexing.shaderInputAttachmentArrayNonUniformIndexing =
        features.shaderInputAttachmentArrayNonUniformIndexing ? VK_TRUE : VK_FALSE;
    descriptorIndexing.shaderUniformTexelBufferArrayNonUniformIndexing =
        features.shaderUniformTexelBufferArrayNonUniformIndexing ? VK_TRUE : VK_FALSE;
    descriptorIndexing.shaderStorageTexelBufferArrayNonUniformIndexing =
        features.shaderStorageTexelBufferArrayNonUniformIndexing ? VK_TRUE : VK_FALSE;
    descriptorIndexing.descriptorBindingUniformBufferUpdateAfterBind =
        features.descriptorBindingUniformBufferUpdateAfterBind ? VK_TRUE : VK_FALSE;
    descriptorIndexing.descriptorBindingSampledImageUpdateAfterBind =
        features.descriptorBindingSampledImageUpdateAfterBind ? VK_TRUE : VK_FALSE;
    descriptorIndexing.descriptorBindingStorageImageUpdateAfterBind =
        features.descriptorBindingStorageImageUpdateAfterBind ? VK_TRUE : VK_FALSE;
    descriptorIndexing.descriptorBindingStorageBufferUpdateAfterBind =
        features.descriptorBindingStorageBufferUpdateAfterBind ? VK_TRUE : VK_FALSE;
    descriptorIndexing.descriptorBindingUniformTexelBufferUpdateAfterBind =
        features.descriptorBindingUniformTexelBufferUpdateAfterBind ? VK_TRUE : VK_FALSE;
    descriptorIndexing.descriptorBindingStorageTexelBufferUpdateAfterBind =
        features.descriptorBindingStorageTexelBufferUpdateAfterBind ? VK_TRUE : VK_FALSE;
    descriptorIndexing.descriptorBindingUpdateUnusedWhilePending =
        features.descriptorBindingUpdateUnusedWhilePending ? VK_TRUE : VK_FALSE;
    descriptorIndexing.descriptorBindingPartiallyBound =
        features.descriptorBindingPartiallyBound ? VK_TRUE : VK_FALSE;
    descriptorIndexing.descriptorBindingVariableDescriptorCount =
        features.descriptorBindingVariableDescriptorCount ? VK_TRUE : VK_FALSE;
    descriptorIndexing.runtimeDescriptorArray = features.runtimeDescriptorArray ? VK_TRUE : VK_FALSE;
    append(descriptorIndexing);

    auto deviceAddress = vulkanStructure<VkPhysicalDeviceBufferDeviceAddressFeatures>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_BUFFER_DEVICE_ADDRESS_FEATURES);
    deviceAddress.bufferDeviceAddress = features.bufferDeviceAddress ? VK_TRUE : VK_FALSE;
    append(deviceAddress);

    // Declared outside the condition, like the optional structures after it, because the chain
    // keeps its address after the block ends.
    auto accelerationStructure = vulkanStructure<VkPhysicalDeviceAccelerationStructureFeaturesKHR>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ACCELERATION_STRUCTURE_FEATURES_KHR);
    // Needs the feature request and the enabled extension together. With either missing, the
    // structure stays out of the chain.
    if (features.accelerationStructure && enabled("VK_KHR_acceleration_structure")) {
        accelerationStructure.accelerationStructure = VK_TRUE;
        append(accelerationStructure);
    }

    auto rayTracing = vulkanStructure<VkPhysicalDeviceRayTracingPipelineFeaturesKHR>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_TRACING_PIPELINE_FEATURES_KHR);
    // The ray tracing options below depend on the main feature: asking for indirect tracing
    // without rayTracingPipeline has no effect.
    if (features.rayTracingPipeline && enabled("VK_KHR_ray_tracing_pipeline")) {
        rayTracing.rayTracingPipeline = features.rayTracingPipeline ? VK_TRUE : VK_FALSE;
        rayTracing.rayTracingPipelineShaderGroupHandleCaptureReplay =
            features.rayTracingPipelineShaderGroupHandleCaptureReplay ? VK_TRUE : VK_FALSE;
        rayTracing.rayTracingPipelineShaderGroupHandleCaptureReplayMixed =
            features.rayTracingPipelineShaderGroupHandleCaptureReplayMixed ? VK_TRUE : VK_FALSE;
        rayTracing.rayTracingPipelineTraceRaysIndirect =
            features.rayTracingPipelineTraceRaysIndirect ? VK_TRUE : VK_FALSE;
        rayTracing.rayTraversalPrimitiveCulling = features.rayTraversalPrimitiveCulling ? VK_TRUE : VK_FALSE;
        append(rayTracing);
    }

    auto meshShader = vulkanStructure<VkPhysicalDeviceMeshShaderFeaturesEXT>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MESH_SHADER_FEATURES_EXT);
    // Mesh shading decides for the group, so a request for task shaders alone is dropped.
    if (features.meshShader && enabled("VK_EXT_mesh_shader")) {
        meshShader.taskShader = features.taskShader ? VK_TRUE : VK_FALSE;
        meshShader.meshShader = VK_TRUE;
        meshShader.multiviewMeshShader = features.multiviewMeshShader ? VK_TRUE : VK_FALSE;
        // Vulkan ties this flag to the primitive fragment shading rate feature, which is not
        // enabled anywhere in this chain.
        meshShader.primitiveFragmentShadingRateMeshShader = VK_FALSE;
        meshShader.meshShaderQueries = features.meshShaderQueries ? VK_TRUE : VK_FALSE;
        append(meshShader);
    }

    // Host image copy is newer than the Vulkan headers here: its feature is never reported, so
    // it is never requested.

    auto ycbcr = vulkanStructure<VkPhysicalDeviceSamplerYcbcrConversionFeatures>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SAMPLER_YCBCR_CONVERSION_FEATURES);
    // No extension is tested here, as sampler conversion has been a core feature since Vulkan 1.1.
    if (features.samplerYcbcrConversion) {
        ycbcr.samplerYcbcrConversion = VK_TRUE;
        append(ycbcr);
    }

    auto vertexDivisor = vulkanStructure<VkPhysicalDeviceVertexAttributeDivisorFeaturesEXT>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VERTEX_ATTRIBUTE_DIVISOR_FEATURES_EXT);
    // Either of the two flags brings the structure in, and both are then copied, so one may be on
    // while the other is off.
    if ((features.vertexAttributeInstanceRateDivisor || features.vertexAttributeInstanceRateZeroDivisor) &&
        enabled("VK_EXT_vertex_attribute_divisor")) {
        vertexDivisor.vertexAttributeInstanceRateDivisor =
            features.vertexAttributeInstanceRateDivisor ? VK_TRUE : VK_FALSE;
        vertexDivisor.vertexAttributeInstanceRateZeroDivisor =
            features.vertexAttributeInstanceRateZeroDivisor ? VK_TRUE : VK_FALSE;
        append(vertexDivisor);
    }

    auto group =
        vulkanStructure<VkDeviceGroupDeviceCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_GROUP_DEVICE_CREATE_INFO);
    // Lives outside the block below because the group structure points into it until the device is
    // created.
    std::vector<VkPhysicalDevice> groupDevices;
    // A device group takes at least two adapters; a list of one creates an ordinary device.
    if (options.adapters.size() >= 2) {
        for (Handle<Adapter_t> member : options.adapters) {
            // Handles that do not resolve are skipped, so the group can be smaller than the list.
            // Vulkan requires a non-empty group to contain the adapter the device is created on.
            if (const VulkanAdapter* memberAdapter = getAdapter(member))
                groupDevices.push_back(memberAdapter->physicalDevice);
        }
        group.physicalDeviceCount = uint32_t(groupDevices.size());
        group.pPhysicalDevices = groupDevices.data();
        append(group);
    }

    auto synchronization2 = vulkanStructure<VkPhysicalDeviceSynchronization2Features>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SYNCHRONIZATION_2_FEATURES);
    // Needs adapter support and a way to reach the feature. A supporting adapter at version 1.2
    // without the extension gets VK_FALSE; at 1.3, or with the extension, it gets VK_TRUE.
    synchronization2.synchronization2 =
        adapter->supportsSynchronization2 &&
                (enabled("VK_KHR_synchronization2") || apiVersion >= VK_API_VERSION_1_3)
            ? VK_TRUE
            : VK_FALSE;
    append(synchronization2);

    // These pointers refer to the strings in enabledExtensions, which may not change before the
    // create call.
    std::vector<const char*> extensionNames;
    for (const std::string& name : enabledExtensions)
        extensionNames.push_back(name.c_str());

    auto createInfo = vulkanStructure<VkDeviceCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO);
    // The core features travel inside features2, and Vulkan then forbids setting pEnabledFeatures
    // as well.
    createInfo.pNext = &features2;
    createInfo.queueCreateInfoCount = uint32_t(queueInfos.size());
    createInfo.pQueueCreateInfos = queueInfos.data();
    createInfo.enabledExtensionCount = uint32_t(extensionNames.size());
    createInfo.ppEnabledExtensionNames = extensionNames.data();

    VkDevice vkDevice = VK_NULL_HANDLE;
    const VkResult result = deviceCreator(adapter->physicalDevice, &createInfo, &vkDevice);
    // No record has been inserted at this point, so the exception leaves m_devices as it was.
    if (result != VK_SUCCESS) {
        OX_ERROR(logger(), function, "Failed to create a logical device: {}", result);
        throw std::runtime_error("Failed to create a logical device: " + vkResultToString(result));
    }
    // Keeps the features that were requested, the negotiated version and the final extension list,
    // so later code can ask the record instead of the adapter.
    return m_devices.emplace(
        VulkanDevice(vkDevice, apiVersion, features, this, adapterHandle, enabledExtensions, true));
}

// Destroys the Vulkan instance when the record owns it; otherwise the record alone goes. A handle
// that does not resolve is ignored.
void VulkanResourceManager::deleteInstance(Handle<Instance_t> handle)
{
    VulkanInstance* instance = getInstance(handle);
    if (!instance)
        return;
    if (instance->owned) {
        if (instance->debugMessenger) {
            // The messenger is a child of the instance and has to go first. Its destroy function
            // belongs to an extension, so its address is asked from the instance.
            auto destroyMessenger = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
                vkGetInstanceProcAddr(instance->instance, "vkDestroyDebugUtilsMessengerEXT"));
            if (destroyMessenger)
                destroyMessenger(instance->instance, instance->debugMessenger, nullptr);
        }
        vkDestroyInstance(instance->instance, nullptr);
    }
    m_instances.remove(handle);
}

// Physical devices belong to the Vulkan instance and have no destroy call, so dropping the record
// is enough.
void VulkanResourceManager::removeAdapter(Handle<Adapter_t> handle)
{
    m_adapters.remove(handle);
}

// Destroys what the device caches and pools, then its allocators, then the device itself, since
// Vulkan wants child objects gone before their parent. Nothing here waits for the queues, so
// submitted work must have finished. Other resources, such as buffers and samplers, are not
// visited and keep their records.
void VulkanResourceManager::deleteDevice(Handle<Device_t> handle)
{
    VulkanDevice* device = getDevice(handle);
    if (!device)
        return;

    // These are the cached render passes. Those held by a graphics pipeline are destroyed in
    // deleteGraphicsPipeline.
    for (const auto& [key, renderPassHandle] : device->renderPasses) {
        if (VulkanRenderPass* renderPass = getRenderPass(renderPassHandle)) {
            vkDestroyRenderPass(device->device, renderPass->renderPass, nullptr);
            m_renderPasses.remove(renderPassHandle);
        }
    }
    // deleteFramebuffer looks the device up again, so this works only while the device record is
    // still in place. It leaves this map alone, which keeps the iteration valid.
    for (const auto& [key, framebufferHandle] : device->framebuffers)
        deleteFramebuffer(framebufferHandle);
    // Handles of pools deleted earlier may still be listed; deleteBindGroupPool ignores them.
    for (Handle<BindGroupPool_t> poolHandle : device->bindGroupPools)
        deleteBindGroupPool(poolHandle);
    device->bindGroupPools.clear();
    for (VkCommandPool commandPool : device->commandPools)
        vkDestroyCommandPool(device->device, commandPool, nullptr);
    // Destroying the command pools has already freed these command buffers, so the list is just
    // emptied.
    device->idleCommandBuffers.clear();
    if (device->timestampQueryPool)
        vkDestroyQueryPool(device->device, device->timestampQueryPool, nullptr);
    // The allocators release their memory through the device and so must go before it. Textures
    // and buffers deleted later can no longer use them.
    device->allocator.reset();
    for (VulkanDevice::ExternalMemoryAllocator& external : device->externalAllocators)
        external.allocator.reset();
    // A device that is not owned survives, but the objects created on it above have been destroyed
    // all the same.
    if (device->owned)
        vkDestroyDevice(device->device, nullptr);
    // From here on liveDevice returns null for this handle, which sends later deletes of the
    // device's resources down their record-only path.
    m_devices.remove(handle);
}

// Uses the VkInstance kept in the surface record, so an owned surface has to be deleted before its
// instance.
void VulkanResourceManager::deleteSurface(Handle<Surface_t> handle)
{
    VulkanSurface* surface = getSurface(handle);
    if (!surface)
        return;
    if (surface->owned)
        vkDestroySurfaceKHR(surface->instance, surface->surface, nullptr);
    m_surfaces.remove(handle);
}

// Destroys the image together with its memory when this manager allocated it, then removes the
// record.
void VulkanResourceManager::deleteTexture(Handle<Texture_t> handle)
{
    VulkanTexture* texture = getTexture(handle);
    if (!texture)
        return;
    // A swapchain image has neither: the image stays with its swapchain.
    if (texture->allocator && texture->allocation) {
        // The texture's allocator pointer may be used only while the device lives, since
        // deleteDevice resets the allocators.
        if (liveDevice(texture->deviceHandle, "OxGpu::VulkanResourceManager::deleteTexture")) {
            // A texture still mapped is unmapped first, because its memory is given back together
            // with the image.
            if (texture->mapped)
                texture->allocator->unmap(texture->allocation);
            texture->allocator->destroyImage(texture->image, texture->allocation);
        } else {
            // The allocator went with the device; only the host-side record is left to free.
            VulkanMemoryAllocator::forget(texture->allocation);
        }
    }
    m_textures.remove(handle);
}

// Deletes the view and the cached framebuffers built on it. A framebuffer left in the cache would
// refer to a destroyed image view.
void VulkanResourceManager::deleteTextureView(Handle<TextureView_t> handle)
{
    VulkanTextureView* view = getTextureView(handle);
    if (!view)
        return;
    VulkanDevice* device = liveDevice(view->deviceHandle, "OxGpu::VulkanResourceManager::deleteTextureView");
    if (device) {
        auto& cache = device->framebuffers;
        // The iterator moves on either by erase, which returns the next entry, or by the
        // increment, but not by both; otherwise entries would be skipped.
        for (auto it = cache.begin(); it != cache.end();) {
            const auto& views = it->first.attachments;
            if (std::find(views.begin(), views.end(), handle) != views.end()) {
                // Comes before the erase, which would invalidate the iterator that the framebuffer
                // handle is read from.
                deleteFramebuffer(it->second);
                it = cache.erase(it);
            } else {
                ++it;
            }
        }
        vkDestroyImageView(device->device, view->imageView, nullptr);
    }
    m_textureViews.remove(handle);
}

// A handle that does not resolve is a no-op, which lets other deletes pass on a buffer handle
// without testing it first.
void VulkanResourceManager::deleteBuffer(Handle<Buffer_t> handle)
{
    VulkanBuffer* buffer = getBuffer(handle);
    if (!buffer)
        return;
    // Without an allocator there is no memory to return here, and only the record is removed.
    if (buffer->allocator) {
        if (liveDevice(buffer->deviceHandle, "OxGpu::VulkanResourceManager::deleteBuffer")) {
            if (buffer->mapped)
                buffer->allocator->unmap(buffer->allocation);
            buffer->allocator->destroyBuffer(buffer->buffer, buffer->allocation);
        } else {
            // With the device gone the allocator may not be called; this deals with the allocation
            // without it.
            VulkanMemoryAllocator::forget(buffer->allocation);
        }
    }
    m_buffers.remove(handle);
}

// Vulkan lets a shader module go once the pipelines using it have been created, so those pipelines
// keep working. The record is removed even if the device is gone, as in the similar methods below.
void VulkanResourceManager::deleteShaderModule(Handle<ShaderModule_t> handle)
{
    VulkanShaderModule* shaderModule = getShaderModule(handle);
    if (!shaderModule)
        return;
    if (VulkanDevice* device =
            liveDevice(shaderModule->deviceHandle, "OxGpu::VulkanResourceManager::deleteShaderModule"))
        vkDestroyShaderModule(device->device, shaderModule->shaderModule, nullptr);
    m_shaderModules.remove(handle);
}

// Takes away the layout object alone; pipeline layout records that list the same
// VkDescriptorSetLayout are not updated.
void VulkanResourceManager::deleteBindGroupLayout(Handle<BindGroupLayout_t> handle)
{
    VulkanBindGroupLayout* layout = getBindGroupLayout(handle);
    if (!layout)
        return;
    if (VulkanDevice* device =
            liveDevice(layout->deviceHandle, "OxGpu::VulkanResourceManager::deleteBindGroupLayout"))
        vkDestroyDescriptorSetLayout(device->device, layout->descriptorSetLayout, nullptr);
    m_bindGroupLayouts.remove(handle);
}

// Returns the descriptor set to its pool when the bind group asks for that, takes the group off
// the pool's list, and removes the record. If the pool is already gone, its sets went with it and
// the record is all that is left.
void VulkanResourceManager::deleteBindGroup(Handle<BindGroup_t> handle)
{
    VulkanBindGroup* bindGroup = getBindGroup(handle);
    if (!bindGroup)
        return;
    VulkanBindGroupPool* pool = getBindGroupPool(bindGroup->bindGroupPool);
    if (pool) {
        // Without implicitFree the set stays allocated in the pool. Vulkan permits freeing single
        // sets only from pools created with the free-descriptor-set flag.
        if (bindGroup->descriptorSet && bindGroup->implicitFree) {
            if (VulkanDevice* device =
                    liveDevice(bindGroup->deviceHandle, "OxGpu::VulkanResourceManager::deleteBindGroup"))
                vkFreeDescriptorSets(device->device, pool->descriptorPool, 1, &bindGroup->descriptorSet);
        }
        // Keeps the pool from listing a bind group that no longer exists. The search is linear in
        // the number of groups in the pool.
        std::erase(pool->bindGroups, handle);
    }
    m_bindGroups.remove(handle);
}

// The device's own list of pools is not updated here; deleteDevice copes with handles that have
// gone stale.
void VulkanResourceManager::deleteBindGroupPool(Handle<BindGroupPool_t> handle)
{
    VulkanBindGroupPool* pool = getBindGroupPool(handle);
    if (!pool)
        return;
    if (VulkanDevice* device =
            liveDevice(pool->deviceHandle, "OxGpu::VulkanResourceManager::deleteBindGroupPool"))
        vkDestroyDescriptorPool(device->device, pool->descriptorPool, nullptr);
    // The sets died with the pool; their bind groups stay until their owners delete them.
    for (Handle<BindGroup_t> bindGroupHandle : pool->bindGroups) {
        // The null marks the group as unusable, and setBindGroup tests for it before binding.
        if (VulkanBindGroup* bindGroup = getBindGroup(bindGroupHandle))
            bindGroup->descriptorSet = VK_NULL_HANDLE;
    }
    m_bindGroupPools.remove(handle);
}

void VulkanResourceManager::deleteSampler(Handle<Sampler_t> handle)
{
    VulkanSampler* sampler = getSampler(handle);
    if (!sampler)
        return;
    if (VulkanDevice* device =
            liveDevice(sampler->deviceHandle, "OxGpu::VulkanResourceManager::deleteSampler"))
        vkDestroySampler(device->device, sampler->sampler, nullptr);
    m_samplers.remove(handle);
}

// Destroys the acceleration structure and then the buffer that holds its data, in that order,
// because the structure lives inside the buffer.
void VulkanResourceManager::deleteAccelerationStructure(Handle<AccelerationStructure_t> handle)
{
    VulkanAccelerationStructure* accelerationStructure = getAccelerationStructure(handle);
    if (!accelerationStructure)
        return;
    VulkanDevice* device = liveDevice(accelerationStructure->deviceHandle,
                                      "OxGpu::VulkanResourceManager::deleteAccelerationStructure");
    // The entry point comes from an extension and is null if it was not loaded for this device.
    if (device && device->vkDestroyAccelerationStructureKHR && accelerationStructure->accelerationStructure)
        device->vkDestroyAccelerationStructureKHR(device->device,
                                                  accelerationStructure->accelerationStructure, nullptr);
    // Copied out first, since the record it is read from is removed on the next line.
    const Handle<Buffer_t> backingBuffer = accelerationStructure->backingBuffer;
    m_accelerationStructures.remove(handle);
    deleteBuffer(backingBuffer);
}

void VulkanResourceManager::deleteYCbCrConversion(Handle<YCbCrConversion_t> handle)
{
    VulkanYCbCrConversion* conversion = getYCbCrConversion(handle);
    if (!conversion)
        return;
    VulkanDevice* device =
        liveDevice(conversion->deviceHandle, "OxGpu::VulkanResourceManager::deleteYCbCrConversion");
    // The conversion is destroyed through a pointer held by the device; if that is null, the
    // record alone is removed.
    if (device && device->vkDestroySamplerYcbcrConversionKHR)
        device->vkDestroySamplerYcbcrConversionKHR(device->device, conversion->yCbCrConversion, nullptr);
    m_yCbCrConversions.remove(handle);
}

// The swapchain's images are destroyed with it. Texture records made for them remain until
// deleteTexture removes them, and Vulkan wants their use to have finished beforehand.
void VulkanResourceManager::deleteSwapchain(Handle<Swapchain_t> handle)
{
    VulkanSwapchain* swapchain = getSwapchain(handle);
    if (!swapchain)
        return;
    if (VulkanDevice* device =
            liveDevice(swapchain->deviceHandle, "OxGpu::VulkanResourceManager::deleteSwapchain"))
        vkDestroySwapchainKHR(device->device, swapchain->swapchain, nullptr);
    m_swapchains.remove(handle);
}

// The descriptor set layouts listed in the record are not destroyed; they have their own delete.
// Pipelines keep the handle of this layout, and once it is gone a recorder can no longer borrow it
// for bind groups or push constants.
void VulkanResourceManager::deletePipelineLayout(Handle<PipelineLayout_t> handle)
{
    VulkanPipelineLayout* layout = getPipelineLayout(handle);
    if (!layout)
        return;
    if (VulkanDevice* device =
            liveDevice(layout->deviceHandle, "OxGpu::VulkanResourceManager::deletePipelineLayout"))
        vkDestroyPipelineLayout(device->device, layout->pipelineLayout, nullptr);
    m_pipelineLayouts.remove(handle);
}

// Also destroys the render pass named by the pipeline, so that handle must not be shared with
// another pipeline or with the device's cache.
void VulkanResourceManager::deleteGraphicsPipeline(Handle<GraphicsPipeline_t> handle)
{
    VulkanGraphicsPipeline* pipeline = getGraphicsPipeline(handle);
    if (!pipeline)
        return;
    if (VulkanDevice* device =
            liveDevice(pipeline->deviceHandle, "OxGpu::VulkanResourceManager::deleteGraphicsPipeline")) {
        vkDestroyPipeline(device->device, pipeline->pipeline, nullptr);
        // A pipeline whose render pass handle does not resolve skips this step.
        if (VulkanRenderPass* renderPass = getRenderPass(pipeline->renderPassHandle)) {
            vkDestroyRenderPass(device->device, renderPass->renderPass, nullptr);
            m_renderPasses.remove(pipeline->renderPassHandle);
        }
    }
    m_graphicsPipelines.remove(handle);
}

void VulkanResourceManager::deleteComputePipeline(Handle<ComputePipeline_t> handle)
{
    VulkanComputePipeline* pipeline = getComputePipeline(handle);
    if (!pipeline)
        return;
    if (VulkanDevice* device =
            liveDevice(pipeline->deviceHandle, "OxGpu::VulkanResourceManager::deleteComputePipeline"))
        vkDestroyPipeline(device->device, pipeline->pipeline, nullptr);
    m_computePipelines.remove(handle);
}

// No wait happens here or in the other pipeline deletes, and Vulkan requires command buffers using
// the pipeline to have finished.
void VulkanResourceManager::deleteRayTracingPipeline(Handle<RayTracingPipeline_t> handle)
{
    VulkanRayTracingPipeline* pipeline = getRayTracingPipeline(handle);
    if (!pipeline)
        return;
    if (VulkanDevice* device =
            liveDevice(pipeline->deviceHandle, "OxGpu::VulkanResourceManager::deleteRayTracingPipeline"))
        vkDestroyPipeline(device->device, pipeline->pipeline, nullptr);
    m_rayTracingPipelines.remove(handle);
}

// Queues resolve semaphores at submission and presentation, so a deleted one is left out there and
// no longer orders anything.
void VulkanResourceManager::deleteGpuSemaphore(Handle<GpuSemaphore_t> handle)
{
    VulkanGpuSemaphore* semaphore = getGpuSemaphore(handle);
    if (!semaphore)
        return;
    if (VulkanDevice* device =
            liveDevice(semaphore->deviceHandle, "OxGpu::VulkanResourceManager::deleteGpuSemaphore"))
        vkDestroySemaphore(device->device, semaphore->semaphore, nullptr);
    m_gpuSemaphores.remove(handle);
}

// Recorders are host-side bookkeeping: this removes the record and makes no Vulkan call. The same
// holds for render pass recorders.
void VulkanResourceManager::deleteCommandRecorder(Handle<CommandRecorder_t> handle)
{
    m_commandRecorders.remove(handle);
}

void VulkanResourceManager::deleteRenderPassCommandRecorder(Handle<RenderPassCommandRecorder_t> handle)
{
    m_renderPassCommandRecorders.remove(handle);
}

// Deletes the buffers tied to this recording and puts the Vulkan command buffer aside for reuse.
// Execution must have finished, since Vulkan forbids resetting a pending command buffer and the
// buffers may still be read until then.
void VulkanResourceManager::deleteCommandBuffer(Handle<CommandBuffer_t> handle)
{
    VulkanCommandBuffer* commandBuffer = getCommandBuffer(handle);
    if (!commandBuffer)
        return;
    for (Handle<Buffer_t> buffer : commandBuffer->buffersToDelete)
        deleteBuffer(buffer);
    if (VulkanDevice* device =
            liveDevice(commandBuffer->deviceHandle, "OxGpu::VulkanResourceManager::deleteCommandBuffer")) {
        // Kept for the next recording; the reset drops what the old one referred to. The pool
        // frees it with the device.
        vkResetCommandBuffer(commandBuffer->commandBuffer, 0);
        // Pool and level are stored along with it, because a command buffer can serve again only
        // for the pool and level it was allocated with.
        device->idleCommandBuffers.push_back(
            {commandBuffer->commandPool, commandBuffer->commandLevel, commandBuffer->commandBuffer});
    }
    m_commandBuffers.remove(handle);
}

// Does not touch the framebuffer cache of the device. Callers drop the entry themselves:
// deleteTextureView erases it, and deleteDevice discards the whole cache with the device record.
void VulkanResourceManager::deleteFramebuffer(Handle<Framebuffer_t> handle)
{
    VulkanFramebuffer* framebuffer = getFramebuffer(handle);
    if (!framebuffer)
        return;
    if (VulkanDevice* device =
            liveDevice(framebuffer->deviceHandle, "OxGpu::VulkanResourceManager::deleteFramebuffer"))
        vkDestroyFramebuffer(device->device, framebuffer->framebuffer, nullptr);
    m_framebuffers.remove(handle);
}

// Vulkan requires submissions that use the fence to have completed. Afterwards the handle no
// longer resolves, and a submission that names it runs without a fence.
void VulkanResourceManager::deleteFence(Handle<Fence_t> handle)
{
    VulkanFence* fence = getFence(handle);
    if (!fence)
        return;
    if (VulkanDevice* device = liveDevice(fence->deviceHandle, "OxGpu::VulkanResourceManager::deleteFence"))
        vkDestroyFence(device->device, fence->fence, nullptr);
    m_fences.remove(handle);
}

} // namespace OxGpu
