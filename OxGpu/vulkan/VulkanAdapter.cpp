/*
 * Asks a Vulkan physical device what it can do and copies the answers into the library's own
 * structures. Features and properties are gathered the same way: the extension list and the API
 * version decide which Vulkan structures join a pNext chain, one call fills the chain, and the
 * fields are then copied out. A structure left out of the chain is still read, so it yields
 * whatever vulkanStructure put in it. Two results also stay on the adapter: the synchronization2
 * flag, set by the feature query, and the queue types, set by the queue query.
 */
#include <OxGpu/vulkan/VulkanAdapter.h>

#include <OxGpu/Logger.h>
#include <OxGpu/vulkan/VulkanEnums.h>
#include <OxGpu/vulkan/VulkanInstance.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>
#include <OxGpu/vulkan/VulkanStructure.h>
#include <OxUtils/Logging.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

namespace OxGpu {

namespace {

// Compares whole names, case included, by a linear search. An empty list, which is also what
// extensions() returns on failure, makes every test false.
bool offers(const std::vector<Extension>& extensions, std::string_view name)
{
    return std::any_of(extensions.begin(), extensions.end(),
                       [name](const Extension& extension) { return extension.name == name; });
}

// Structures of extensions the adapter does not offer are left out of the query chains.
// Appends `structure` to a pNext chain and moves `tail` to its own pNext.
template <typename T> void chain(void**& tail, T& structure)
{
    *tail = &structure;
    // Ends the chain here for now, so it is well formed after each call even if no further
    // structure follows.
    structure.pNext = nullptr;
    // The next call writes through this pointer. The structures are therefore linked by address
    // and must stay where they are, as locals of the calling function, until the Vulkan query has
    // run.
    tail = &structure.pNext;
}

} // namespace

// Reports what the adapter supports; nothing is enabled here. It has a side effect as well:
// supportsSynchronization2 is refreshed, so code that reads that flag must run this query first.
AdapterFeatures VulkanAdapter::queryAdapterFeatures()
{
    // Fetched once and reused for all the tests below, since each call to extensions() asks the
    // driver again.
    const std::vector<Extension> offered = extensions();
    VkPhysicalDeviceProperties deviceProperties;
    vkGetPhysicalDeviceProperties(physicalDevice, &deviceProperties);
    // Vulkan packs major, minor and patch from high bits to low, so a plain integer comparison
    // orders versions. For example 1.1.200 packs to 4198600, below the 4202496 of 1.2.0, and gives
    // false, while any 1.3 version gives true.
    const bool vulkan12 = deviceProperties.apiVersion >= VK_API_VERSION_1_2;

    // Each structure needs its own sType, because that tag is all the driver has to tell the
    // chain's members apart. A tag that does not match its type would make the driver write fields
    // of the wrong layout.
    auto features2 = vulkanStructure<VkPhysicalDeviceFeatures2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2);
    auto multiview = vulkanStructure<VkPhysicalDeviceMultiviewFeatures>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MULTIVIEW_FEATURES);
    auto standardLayout = vulkanStructure<VkPhysicalDeviceUniformBufferStandardLayoutFeatures>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_UNIFORM_BUFFER_STANDARD_LAYOUT_FEATURES);
    auto descriptorIndexing = vulkanStructure<VkPhysicalDeviceDescriptorIndexingFeatures>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DESCRIPTOR_INDEXING_FEATURES);
    auto deviceAddress = vulkanStructure<VkPhysicalDeviceBufferDeviceAddressFeatures>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_BUFFER_DEVICE_ADDRESS_FEATURES);
    auto accelerationStructure = vulkanStructure<VkPhysicalDeviceAccelerationStructureFeaturesKHR>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ACCELERATION_STRUCTURE_FEATURES_KHR);
    auto rayTracing = vulkanStructure<VkPhysicalDeviceRayTracingPipelineFeaturesKHR>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_TRACING_PIPELINE_FEATURES_KHR);
    auto synchronization2 = vulkanStructure<VkPhysicalDeviceSynchronization2Features>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SYNCHRONIZATION_2_FEATURES);
    auto meshShader = vulkanStructure<VkPhysicalDeviceMeshShaderFeaturesEXT>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MESH_SHADER_FEATURES_EXT);
    auto ycbcr = vulkanStructure<VkPhysicalDeviceSamplerYcbcrConversionFeatures>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SAMPLER_YCBCR_CONVERSION_FEATURES);
    auto vertexDivisor = vulkanStructure<VkPhysicalDeviceVertexAttributeDivisorFeaturesEXT>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VERTEX_ATTRIBUTE_DIVISOR_FEATURES_EXT);

    // Starts at the head structure's own pNext, so the first chained structure hangs directly off
    // features2.
    void** tail = &features2.pNext;
    // Chained without a test, as multiview has been core since Vulkan 1.1, the version that also
    // brought the query call used below.
    chain(tail, multiview);
    // These structures became core in Vulkan 1.2, so either the version or the older extension
    // makes them acceptable. On a 1.1 device without the extension the tail does not move, and the
    // next structure is linked in this one's place.
    if (vulkan12 || offers(offered, VK_KHR_UNIFORM_BUFFER_STANDARD_LAYOUT_EXTENSION_NAME))
        chain(tail, standardLayout);
    if (vulkan12 || offers(offered, VK_EXT_DESCRIPTOR_INDEXING_EXTENSION_NAME))
        chain(tail, descriptorIndexing);
    // The individual buffer-device-address structure rather than the Vulkan 1.2 block: both
    // together are forbidden in a chain.
    if (vulkan12 || offers(offered, VK_KHR_BUFFER_DEVICE_ADDRESS_EXTENSION_NAME))
        chain(tail, deviceAddress);
    // Tested by name alone: the API version says nothing about ray tracing support, so even a 1.3
    // device must list the extension.
    if (offers(offered, VK_KHR_ACCELERATION_STRUCTURE_EXTENSION_NAME))
        chain(tail, accelerationStructure);
    if (offers(offered, VK_KHR_RAY_TRACING_PIPELINE_EXTENSION_NAME))
        chain(tail, rayTracing);
    // Core one version later than the group above, hence the separate comparison. A 1.2 device
    // passes only if it lists the extension.
    if (deviceProperties.apiVersion >= VK_API_VERSION_1_3 ||
        offers(offered, VK_KHR_SYNCHRONIZATION_2_EXTENSION_NAME))
        chain(tail, synchronization2);
    if (offers(offered, VK_EXT_MESH_SHADER_EXTENSION_NAME))
        chain(tail, meshShader);
    // Core since Vulkan 1.1 like multiview, so it needs no test either.
    chain(tail, ycbcr);
    if (offers(offered, VK_EXT_VERTEX_ATTRIBUTE_DIVISOR_EXTENSION_NAME))
        chain(tail, vertexDivisor);
    // Fills features2 and every chained structure in one go. All linking has to be finished before
    // this point; a structure added later would keep its initial values.
    vkGetPhysicalDeviceFeatures2(physicalDevice, &features2);

    AdapterFeatures features;
    // A reference into features2, so it shows the values the call has just written. These are the
    // Vulkan 1.0 features, which need no chained structure.
    const VkPhysicalDeviceFeatures& core = features2.features;
    // Vulkan's booleans are 32-bit integers; comparing with VK_TRUE turns each into a real bool.
    // The same conversion is used for all the flags that follow.
    features.robustBufferAccess = core.robustBufferAccess == VK_TRUE;
    features.fullDrawIndexUint32 = core.fullDrawIndexUint32 == VK_TRUE;
    features.imageCubeArray = core.imageCubeArray == VK_TRUE;
    features.independentBlend = core.independentBlend == VK_TRUE;
    features.geometryShader = core.geometryShader == VK_TRUE;
    features.tessellationShader = core.tessellationShader == VK_TRUE;
    features.sampleRateShading = core.sampleRateShading == VK_TRUE;
    features.dualSrcBlend = core.dualSrcBlend == VK_TRUE;
    features.logicOp = core.logicOp == VK_TRUE;
    features.multiDrawIndirect = core.multiDrawIndirect == VK_TRUE;
    features.drawIndirectFirstInstance = core.drawIndirectFirstInstance == VK_TRUE;
    features.depthClamp = core.depthClamp == VK_TRUE;
    features.depthBiasClamp = core.depthBiasClamp == VK_TRUE;
    features.fillModeNonSolid = core.fillModeNonSolid == VK_TRUE;
    features.depthBounds = core.depthBounds == VK_TRUE;
    features.wideLines = core.wideLines == VK_TRUE;
    features.largePoints = core.largePoints == VK_TRUE;
    features.alphaToOne = core.alphaToOne == VK_TRUE;
    features.multiViewport = core.multiViewport == VK_TRUE;
    features.samplerAnisotropy = core.samplerAnisotropy == VK_TRUE;
    // The three compression families are separate flags, and an adapter may support just one of
    // them, so textures need a format picked to match.
    features.textureCompressionETC2 = core.textureCompressionETC2 == VK_TRUE;
    features.textureCompressionASTC_LDR = core.textureCompressionASTC_LDR == VK_TRUE;
    features.textureCompressionBC = core.textureCompressionBC == VK_TRUE;
    features.occlusionQueryPrecise = core.occlusionQueryPrecise == VK_TRUE;
    features.pipelineStatisticsQuery = core.pipelineStatisticsQuery == VK_TRUE;
    features.vertexPipelineStoresAndAtomics = core.vertexPipelineStoresAndAtomics == VK_TRUE;
    features.fragmentStoresAndAtomics = core.fragmentStoresAndAtomics == VK_TRUE;
    features.shaderTessellationAndGeometryPointSize = core.shaderTessellationAndGeometryPointSize == VK_TRUE;
    features.shaderImageGatherExtended = core.shaderImageGatherExtended == VK_TRUE;
    features.shaderStorageImageExtendedFormats = core.shaderStorageImageExtendedFormats == VK_TRUE;
    features.shaderStorageImageMultisample = core.shaderStorageImageMultisample == VK_TRUE;
    features.shaderStorageImageReadWithoutFormat = core.shaderStorageImageReadWithoutFormat == VK_TRUE;
    features.shaderStorageImageWriteWithoutFormat = core.shaderStorageImageWriteWithoutFormat == VK_TRUE;
    // Dynamic indexing of these four descriptor kinds is a Vulkan 1.0 feature and comes from the
    // core block. The similarly named flags for input attachments and texel buffers come from the
    // descriptor indexing structure further down.
    features.shaderUniformBufferArrayDynamicIndexing =
        core.shaderUniformBufferArrayDynamicIndexing == VK_TRUE;
    features.shaderSampledImageArrayDynamicIndexing = core.shaderSampledImageArrayDynamicIndexing == VK_TRUE;
    features.shaderStorageBufferArrayDynamicIndexing =
        core.shaderStorageBufferArrayDynamicIndexing == VK_TRUE;
    features.shaderStorageImageArrayDynamicIndexing = core.shaderStorageImageArrayDynamicIndexing == VK_TRUE;
    features.shaderClipDistance = core.shaderClipDistance == VK_TRUE;
    features.shaderCullDistance = core.shaderCullDistance == VK_TRUE;
    features.shaderFloat64 = core.shaderFloat64 == VK_TRUE;
    features.shaderInt64 = core.shaderInt64 == VK_TRUE;
    features.shaderInt16 = core.shaderInt16 == VK_TRUE;
    features.shaderResourceResidency = core.shaderResourceResidency == VK_TRUE;
    features.shaderResourceMinLod = core.shaderResourceMinLod == VK_TRUE;
    // Sparse binding is the base feature; the residency flags below add partly bound resources by
    // kind and sample count, so each has to be checked separately.
    features.sparseBinding = core.sparseBinding == VK_TRUE;
    features.sparseResidencyBuffer = core.sparseResidencyBuffer == VK_TRUE;
    features.sparseResidencyImage2D = core.sparseResidencyImage2D == VK_TRUE;
    features.sparseResidencyImage3D = core.sparseResidencyImage3D == VK_TRUE;
    features.sparseResidency2Samples = core.sparseResidency2Samples == VK_TRUE;
    features.sparseResidency4Samples = core.sparseResidency4Samples == VK_TRUE;
    features.sparseResidency8Samples = core.sparseResidency8Samples == VK_TRUE;
    features.sparseResidency16Samples = core.sparseResidency16Samples == VK_TRUE;
    features.sparseResidencyAliased = core.sparseResidencyAliased == VK_TRUE;
    features.variableMultisampleRate = core.variableMultisampleRate == VK_TRUE;
    features.inheritedQueries = core.inheritedQueries == VK_TRUE;
    // From here to the runtime array flag the values come from the descriptor indexing structure.
    // If it was not chained they are its initial values, so reporting the features as absent
    // relies on vulkanStructure clearing the fields.
    features.shaderInputAttachmentArrayDynamicIndexing =
        descriptorIndexing.shaderInputAttachmentArrayDynamicIndexing == VK_TRUE;
    features.shaderUniformTexelBufferArrayDynamicIndexing =
        descriptorIndexing.shaderUniformTexelBufferArrayDynamicIndexing == VK_TRUE;
    features.shaderStorageTexelBufferArrayDynamicIndexing =
        descriptorIndexing.shaderStorageTexelBufferArrayDynamicIndexing == VK_TRUE;
    // Non-uniform indexing is stronger than dynamic indexing: the index may differ between
    // invocations of one draw or dispatch. Support is given by descriptor kind, so one flag cannot
    // stand in for another.
    features.shaderUniformBufferArrayNonUniformIndexing =
        descriptorIndexing.shaderUniformBufferArrayNonUniformIndexing == VK_TRUE;
    features.shaderSampledImageArrayNonUniformIndexing =
        descriptorIndexing.shaderSampledImageArrayNonUniformIndexing == VK_TRUE;
    features.shaderStorageBufferArrayNonUniformIndexing =
        descriptorIndexing.shaderStorageBufferArrayNonUniformIndexing == VK_TRUE;
    features.shaderStorageImageArrayNonUniformIndexing =
        descriptorIndexing.shaderStorageImageArrayNonUniformIndexing == VK_TRUE;
    features.shaderInputAttachmentArrayNonUniformIndexing =
        descriptorIndexing.shaderInputAttachmentArrayNonUniformIndexing == VK_TRUE;
    features.shaderUniformTexelBufferArrayNonUniformIndexing =
        descriptorIndexing.shaderUniformTexelBufferArrayNonUniformIndexing == VK_TRUE;
    features.shaderStorageTexelBufferArrayNonUniformIndexing =
        descriptorIndexing.shaderStorageTexelBufferArrayNonUniformIndexing == VK_TRUE;
    // These flags tell which descriptor kinds may be updated after their set has been bound. They
    // too differ by kind, so a layout that mixes kinds needs the flag of each.
    features.descriptorBindingUniformBufferUpdateAfterBind =
        descriptorIndexing.descriptorBindingUniformBufferUpdateAfterBind == VK_TRUE;
    features.descriptorBindingSampledImageUpdateAfterBind =
        descriptorIndexing.descriptorBindingSampledImageUpdateAfterBind == VK_TRUE;
    features.descriptorBindingStorageImageUpdateAfterBind =
        descriptorIndexing.descriptorBindingStorageImageUpdateAfterBind == VK_TRUE;
    features.descriptorBindingStorageBufferUpdateAfterBind =
        descriptorIndexing.descriptorBindingStorageBufferUpdateAfterBind == VK_TRUE;
    features.descriptorBindingUniformTexelBufferUpdateAfterBind =
        descriptorIndexing.descriptorBindingUniformTexelBufferUpdateAfterBind == VK_TRUE;
    features.descriptorBindingStorageTexelBufferUpdateAfterBind =
        descriptorIndexing.descriptorBindingStorageTexelBufferUpdateAfterBind == VK_TRUE;
    features.descriptorBindingUpdateUnusedWhilePending =
        descriptorIndexing.descriptorBindingUpdateUnusedWhilePending == VK_TRUE;
    features.descriptorBindingPartiallyBound = descriptorIndexing.descriptorBindingPartiallyBound == VK_TRUE;
    features.descriptorBindingVariableDescriptorCount =
        descriptorIndexing.descriptorBindingVariableDescriptorCount == VK_TRUE;
    features.runtimeDescriptorArray = descriptorIndexing.runtimeDescriptorArray == VK_TRUE;
    features.uniformBufferStandardLayout = standardLayout.uniformBufferStandardLayout == VK_TRUE;
    // The structure and its first field share a name; the other two flags extend multiview to
    // geometry and tessellation shaders and can be false while this one is true.
    features.multiview = multiview.multiview == VK_TRUE;
    features.multiviewGeometryShader = multiview.multiviewGeometryShader == VK_TRUE;
    features.multiviewTessellationShader = multiview.multiviewTessellationShader == VK_TRUE;
    // Only the basic address feature is passed on; the structure's capture-replay and multi-device
    // fields are not copied.
    features.bufferDeviceAddress = deviceAddress.bufferDeviceAddress == VK_TRUE;
    // Acceleration structures and ray tracing pipelines come from two different extensions, so
    // this can be true while rayTracingPipeline is false.
    features.accelerationStructure = accelerationStructure.accelerationStructure == VK_TRUE;
    features.rayTracingPipeline = rayTracing.rayTracingPipeline == VK_TRUE;
    features.rayTracingPipelineShaderGroupHandleCaptureReplay =
        rayTracing.rayTracingPipelineShaderGroupHandleCaptureReplay == VK_TRUE;
    features.rayTracingPipelineShaderGroupHandleCaptureReplayMixed =
        rayTracing.rayTracingPipelineShaderGroupHandleCaptureReplayMixed == VK_TRUE;
    features.rayTracingPipelineTraceRaysIndirect = rayTracing.rayTracingPipelineTraceRaysIndirect == VK_TRUE;
    features.rayTraversalPrimitiveCulling = rayTracing.rayTraversalPrimitiveCulling == VK_TRUE;
    // Task and mesh shaders have separate flags although one extension brings both, so support for
    // one does not prove the other.
    features.taskShader = meshShader.taskShader == VK_TRUE;
    features.meshShader = meshShader.meshShader == VK_TRUE;
    features.multiviewMeshShader = meshShader.multiviewMeshShader == VK_TRUE;
    features.primitiveFragmentShadingRateMeshShader =
        meshShader.primitiveFragmentShadingRateMeshShader == VK_TRUE;
    features.meshShaderQueries = meshShader.meshShaderQueries == VK_TRUE;
    // The host-image-copy extension is newer than the Vulkan headers here; no driver offers it.
    features.hostImageCopy = false;
    features.samplerYcbcrConversion = ycbcr.samplerYcbcrConversion == VK_TRUE;
    // Two steps of support: divisors above 1, and in the next flag a divisor of 0, with which
    // every instance reads the same element.
    features.vertexAttributeInstanceRateDivisor = vertexDivisor.vertexAttributeInstanceRateDivisor == VK_TRUE;
    features.vertexAttributeInstanceRateZeroDivisor =
        vertexDivisor.vertexAttributeInstanceRateZeroDivisor == VK_TRUE;
    // Kept on the adapter instead of in the returned features, so the caller does not see it
    // there. It becomes true only if the structure was chained and the driver also set the flag;
    // being offered is not enough.
    supportsSynchronization2 = synchronization2.synchronization2 == VK_TRUE;
    return features;
}

// Collects identity, limits and extension properties by the same chain method as the feature
// query, but with property structures. It assigns no adapter member, so the caller has to keep the
// result.
AdapterProperties VulkanAdapter::queryAdapterProperties()
{
    const std::vector<Extension> offered = extensions();

    auto properties2 =
        vulkanStructure<VkPhysicalDeviceProperties2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2);
    auto multiview = vulkanStructure<VkPhysicalDeviceMultiviewProperties>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MULTIVIEW_PROPERTIES);
    auto depthResolve = vulkanStructure<VkPhysicalDeviceDepthStencilResolveProperties>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DEPTH_STENCIL_RESOLVE_PROPERTIES);
    auto descriptorIndexing = vulkanStructure<VkPhysicalDeviceDescriptorIndexingProperties>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DESCRIPTOR_INDEXING_PROPERTIES);
    auto rayTracing = vulkanStructure<VkPhysicalDeviceRayTracingPipelinePropertiesKHR>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_RAY_TRACING_PIPELINE_PROPERTIES_KHR);
    auto meshShader = vulkanStructure<VkPhysicalDeviceMeshShaderPropertiesEXT>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_MESH_SHADER_PROPERTIES_EXT);
    auto pushDescriptor = vulkanStructure<VkPhysicalDevicePushDescriptorPropertiesKHR>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PUSH_DESCRIPTOR_PROPERTIES_KHR);
    auto driver = vulkanStructure<VkPhysicalDeviceDriverProperties>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES);

    // The version has to be known before the chain can be built, and the chain before the full
    // query can run, so the basic properties are read first by themselves.
    VkPhysicalDeviceProperties plain;
    vkGetPhysicalDeviceProperties(physicalDevice, &plain);
    const bool vulkan12 = plain.apiVersion >= VK_API_VERSION_1_2;

    void** tail = &properties2.pNext;
    // Core since Vulkan 1.1, so always chained.
    chain(tail, multiview);
    // Depth resolve and descriptor indexing became core in 1.2, so the version or the extension
    // admits them. The names tested for descriptor indexing here and in the feature query must
    // agree, or the two results would contradict each other.
    if (vulkan12 || offers(offered, VK_KHR_DEPTH_STENCIL_RESOLVE_EXTENSION_NAME))
        chain(tail, depthResolve);
    if (vulkan12 || offers(offered, VK_EXT_DESCRIPTOR_INDEXING_EXTENSION_NAME))
        chain(tail, descriptorIndexing);
    // Ray tracing, mesh shader and push descriptor properties are chained only when their
    // extension is listed, whatever the API version. Each test stands alone, so any combination of
    // the three gives a valid chain.
    if (offers(offered, VK_KHR_RAY_TRACING_PIPELINE_EXTENSION_NAME))
        chain(tail, rayTracing);
    if (offers(offered, VK_EXT_MESH_SHADER_EXTENSION_NAME))
        chain(tail, meshShader);
    if (offers(offered, VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME))
        chain(tail, pushDescriptor);
    // Remembered because the answer is needed twice: to chain the structure now, and to decide
    // later whether its driver ID means anything.
    const bool driverKnown = vulkan12 || offers(offered, VK_KHR_DRIVER_PROPERTIES_EXTENSION_NAME);
    if (driverKnown)
        chain(tail, driver);
    // One call fills the head and all chained structures; the copying below depends on it having
    // run.
    vkGetPhysicalDeviceProperties2(physicalDevice, &properties2);

    // Read from the second query; the first one served only for its version number.
    const VkPhysicalDeviceProperties& vk = properties2.properties;
    AdapterProperties properties;
    properties.apiVersion = vk.apiVersion;
    // Encoded in the vendor's own way, unlike apiVersion, so two values can be compared only when
    // vendorID is the same.
    properties.driverVersion = vk.driverVersion;
    properties.vendorID = vk.vendorID;
    properties.deviceID = vk.deviceID;
    properties.deviceType = vkPhysicalDeviceTypeToAdapterDeviceType(vk.deviceType);
    // Falls back to 0 explicitly when the structure was not chained. Vulkan's driver IDs start at
    // 1, so 0 cannot be mistaken for a real driver.
    properties.driverID = driverKnown ? uint32_t(driver.driverID) : 0;
    properties.deviceName = vk.deviceName;
    // Copies the whole array of 16 bytes, so the destination must have room for all of them. The
    // value identifies which pipeline cache data this device and driver can accept.
    std::copy(std::begin(vk.pipelineCacheUUID), std::end(vk.pipelineCacheUUID),
              properties.pipelineCacheUUID.begin());
    // Short names for two nested blocks of the same result; both are references and stay valid
    // until the function returns.
    const VkPhysicalDeviceLimits& limits = vk.limits;
    const VkPhysicalDeviceSparseProperties& sparse = vk.sparseProperties;
    // The limits are copied field by field under equal names instead of as one block of memory, so
    // the library's structure may use other types, such as bool and std::array. A limit added to
    // that structure needs its own line here, or it keeps its default.
    properties.limits.maxImageDimension1D = limits.maxImageDimension1D;
    properties.limits.maxImageDimension2D = limits.maxImageDimension2D;
    properties.limits.maxImageDimension3D = limits.maxImageDimension3D;
    properties.limits.maxImageDimensionCube = limits.maxImageDimensionCube;
    properties.limits.maxImageArrayLayers = limits.maxImageArrayLayers;
    properties.limits.maxTexelBufferElements = limits.maxTexelBufferElements;
    properties.limits.maxUniformBufferRange = limits.maxUniformBufferRange;
    properties.limits.maxStorageBufferRange = limits.maxStorageBufferRange;
    properties.limits.maxPushConstantsSize = limits.maxPushConstantsSize;
    properties.limits.maxMemoryAllocationCount = limits.maxMemoryAllocationCount;
    properties.limits.maxSamplerAllocationCount = limits.maxSamplerAllocationCount;
    // A distance in bytes: linear and optimal resources placed closer than this in one memory
    // block can alias. With a value of 1024, a buffer ending at byte 1000 pushes a neighbouring
    // optimal image to byte 1024.
    properties.limits.bufferImageGranularity = limits.bufferImageGranularity;
    properties.limits.sparseAddressSpaceSize = limits.sparseAddressSpaceSize;
    properties.limits.maxBoundDescriptorSets = limits.maxBoundDescriptorSets;
    // The per-stage limits apply to one shader stage across all bound sets, while the
    // maxDescriptorSet limits further down apply to a pipeline layout as a whole. A layout has to
    // satisfy both.
    properties.limits.maxPerStageDescriptorSamplers = limits.maxPerStageDescriptorSamplers;
    properties.limits.maxPerStageDescriptorUniformBuffers = limits.maxPerStageDescriptorUniformBuffers;
    properties.limits.maxPerStageDescriptorStorageBuffers = limits.maxPerStageDescriptorStorageBuffers;
    properties.limits.maxPerStageDescriptorSampledImages = limits.maxPerStageDescriptorSampledImages;
    properties.limits.maxPerStageDescriptorStorageImages = limits.maxPerStageDescriptorStorageImages;
    properties.limits.maxPerStageDescriptorInputAttachments = limits.maxPerStageDescriptorInputAttachments;
    properties.limits.maxPerStageResources = limits.maxPerStageResources;
    properties.limits.maxDescriptorSetSamplers = limits.maxDescriptorSetSamplers;
    properties.limits.maxDescriptorSetUniformBuffers = limits.maxDescriptorSetUniformBuffers;
    // Buffers with dynamic offsets have a limit of their own, usually far smaller than the one for
    // plain uniform buffers.
    properties.limits.maxDescriptorSetUniformBuffersDynamic = limits.maxDescriptorSetUniformBuffersDynamic;
    properties.limits.maxDescriptorSetStorageBuffers = limits.maxDescriptorSetStorageBuffers;
    properties.limits.maxDescriptorSetStorageBuffersDynamic = limits.maxDescriptorSetStorageBuffersDynamic;
    properties.limits.maxDescriptorSetSampledImages = limits.maxDescriptorSetSampledImages;
    properties.limits.maxDescriptorSetStorageImages = limits.maxDescriptorSetStorageImages;
    properties.limits.maxDescriptorSetInputAttachments = limits.maxDescriptorSetInputAttachments;
    properties.limits.maxVertexInputAttributes = limits.maxVertexInputAttributes;
    properties.limits.maxVertexInputBindings = limits.maxVertexInputBindings;
    properties.limits.maxVertexInputAttributeOffset = limits.maxVertexInputAttributeOffset;
    properties.limits.maxVertexInputBindingStride = limits.maxVertexInputBindingStride;
    properties.limits.maxVertexOutputComponents = limits.maxVertexOutputComponents;
    properties.limits.maxTessellationGenerationLevel = limits.maxTessellationGenerationLevel;
    properties.limits.maxTessellationPatchSize = limits.maxTessellationPatchSize;
    properties.limits.maxTessellationControlPerVertexInputComponents =
        limits.maxTessellationControlPerVertexInputComponents;
    properties.limits.maxTessellationControlPerVertexOutputComponents =
        limits.maxTessellationControlPerVertexOutputComponents;
    properties.limits.maxTessellationControlPerPatchOutputComponents =
        limits.maxTessellationControlPerPatchOutputComponents;
    properties.limits.maxTessellationControlTotalOutputComponents =
        limits.maxTessellationControlTotalOutputComponents;
    properties.limits.maxTessellationEvaluationInputComponents =
        limits.maxTessellationEvaluationInputComponents;
    properties.limits.maxTessellationEvaluationOutputComponents =
        limits.maxTessellationEvaluationOutputComponents;
    properties.limits.maxGeometryShaderInvocations = limits.maxGeometryShaderInvocations;
    properties.limits.maxGeometryInputComponents = limits.maxGeometryInputComponents;
    properties.limits.maxGeometryOutputComponents = limits.maxGeometryOutputComponents;
    properties.limits.maxGeometryOutputVertices = limits.maxGeometryOutputVertices;
    properties.limits.maxGeometryTotalOutputComponents = limits.maxGeometryTotalOutputComponents;
    properties.limits.maxFragmentInputComponents = limits.maxFragmentInputComponents;
    properties.limits.maxFragmentOutputAttachments = limits.maxFragmentOutputAttachments;
    properties.limits.maxFragmentDualSrcAttachments = limits.maxFragmentDualSrcAttachments;
    properties.limits.maxFragmentCombinedOutputResources = limits.maxFragmentCombinedOutputResources;
    properties.limits.maxComputeSharedMemorySize = limits.maxComputeSharedMemorySize;
    // Three values, for x, y and z. The C array is copied into a container through begin(), which
    // does no bounds check, so the destination needs at least as many elements as the source.
    std::copy(std::begin(limits.maxComputeWorkGroupCount), std::end(limits.maxComputeWorkGroupCount),
              properties.limits.maxComputeWorkGroupCount.begin());
    // Limits the product of the three sizes, so a group can respect each maxComputeWorkGroupSize
    // and still be too big: with limits of 128 for x and y and 128 in total, 128 x 2 x 1 makes 256
    // and fails.
    properties.limits.maxComputeWorkGroupInvocations = limits.maxComputeWorkGroupInvocations;
    std::copy(std::begin(limits.maxComputeWorkGroupSize), std::end(limits.maxComputeWorkGroupSize),
              properties.limits.maxComputeWorkGroupSize.begin());
    properties.limits.subPixelPrecisionBits = limits.subPixelPrecisionBits;
    properties.limits.subTexelPrecisionBits = limits.subTexelPrecisionBits;
    properties.limits.mipmapPrecisionBits = limits.mipmapPrecisionBits;
    properties.limits.maxDrawIndexedIndexValue = limits.maxDrawIndexedIndexValue;
    properties.limits.maxDrawIndirectCount = limits.maxDrawIndirectCount;
    properties.limits.maxSamplerLodBias = limits.maxSamplerLodBias;
    properties.limits.maxSamplerAnisotropy = limits.maxSamplerAnisotropy;
    properties.limits.maxViewports = limits.maxViewports;
    // Two values, width then height.
    std::copy(std::begin(limits.maxViewportDimensions), std::end(limits.maxViewportDimensions),
              properties.limits.maxViewportDimensions.begin());
    // Two values, lowest then highest coordinate; the lower one is negative, so the destination
    // must hold signed numbers.
    std::copy(std::begin(limits.viewportBoundsRange), std::end(limits.viewportBoundsRange),
              properties.limits.viewportBoundsRange.begin());
    properties.limits.viewportSubPixelBits = limits.viewportSubPixelBits;
    properties.limits.minMemoryMapAlignment = limits.minMemoryMapAlignment;
    properties.limits.minTexelBufferOffsetAlignment = limits.minTexelBufferOffsetAlignment;
    // Offsets of uniform buffer bindings must be multiples of this. With 256, a 100-byte block
    // takes up 256 bytes when several are packed into one buffer.
    properties.limits.minUniformBufferOffsetAlignment = limits.minUniformBufferOffsetAlignment;
    properties.limits.minStorageBufferOffsetAlignment = limits.minStorageBufferOffsetAlignment;
    // The lower offset limits are negative or zero and signed, unlike the upper ones; a conversion
    // to unsigned would turn them into huge values.
    properties.limits.minTexelOffset = limits.minTexelOffset;
    properties.limits.maxTexelOffset = limits.maxTexelOffset;
    properties.limits.minTexelGatherOffset = limits.minTexelGatherOffset;
    properties.limits.maxTexelGatherOffset = limits.maxTexelGatherOffset;
    properties.limits.minInterpolationOffset = limits.minInterpolationOffset;
    properties.limits.maxInterpolationOffset = limits.maxInterpolationOffset;
    properties.limits.subPixelInterpolationOffsetBits = limits.subPixelInterpolationOffsetBits;
    properties.limits.maxFramebufferWidth = limits.maxFramebufferWidth;
    properties.limits.maxFramebufferHeight = limits.maxFramebufferHeight;
    properties.limits.maxFramebufferLayers = limits.maxFramebufferLayers;
    // The sample count limits are bit masks, not numbers: each count is its own bit, so a mask of
    // 5 means 1 and 4 samples but not 2. Test a bit; do not compare sizes.
    properties.limits.framebufferColorSampleCounts = limits.framebufferColorSampleCounts;
    properties.limits.framebufferDepthSampleCounts = limits.framebufferDepthSampleCounts;
    properties.limits.framebufferStencilSampleCounts = limits.framebufferStencilSampleCounts;
    properties.limits.framebufferNoAttachmentsSampleCounts = limits.framebufferNoAttachmentsSampleCounts;
    properties.limits.maxColorAttachments = limits.maxColorAttachments;
    properties.limits.sampledImageColorSampleCounts = limits.sampledImageColorSampleCounts;
    properties.limits.sampledImageIntegerSampleCounts = limits.sampledImageIntegerSampleCounts;
    properties.limits.sampledImageDepthSampleCounts = limits.sampledImageDepthSampleCounts;
    properties.limits.sampledImageStencilSampleCounts = limits.sampledImageStencilSampleCounts;
    properties.limits.storageImageSampleCounts = limits.storageImageSampleCounts;
    properties.limits.maxSampleMaskWords = limits.maxSampleMaskWords;
    // One of the few limits that are booleans, so it is compared with VK_TRUE rather than copied.
    properties.limits.timestampComputeAndGraphics = limits.timestampComputeAndGraphics == VK_TRUE;
    // Nanoseconds per timestamp tick, as a float. A difference of 1000 ticks at a period of 2.5 is
    // 2500 ns.
    properties.limits.timestampPeriod = limits.timestampPeriod;
    properties.limits.maxClipDistances = limits.maxClipDistances;
    properties.limits.maxCullDistances = limits.maxCullDistances;
    properties.limits.maxCombinedClipAndCullDistances = limits.maxCombinedClipAndCullDistances;
    properties.limits.discreteQueuePriorities = limits.discreteQueuePriorities;
    // Lowest then highest size. The granularity copied below gives the step between usable sizes
    // within this range.
    std::copy(std::begin(limits.pointSizeRange), std::end(limits.pointSizeRange),
              properties.limits.pointSizeRange.begin());
    std::copy(std::begin(limits.lineWidthRange), std::end(limits.lineWidthRange),
              properties.limits.lineWidthRange.begin());
    properties.limits.pointSizeGranularity = limits.pointSizeGranularity;
    properties.limits.lineWidthGranularity = limits.lineWidthGranularity;
    properties.limits.strictLines = limits.strictLines == VK_TRUE;
    properties.limits.standardSampleLocations = limits.standardSampleLocations == VK_TRUE;
    properties.limits.optimalBufferCopyOffsetAlignment = limits.optimalBufferCopyOffsetAlignment;
    properties.limits.optimalBufferCopyRowPitchAlignment = limits.optimalBufferCopyRowPitchAlignment;
    // Flushed or invalidated ranges of non-coherent mapped memory must be aligned to this. With
    // 64, a write to bytes 70 to 80 needs the range 64 to 128.
    properties.limits.nonCoherentAtomSize = limits.nonCoherentAtomSize;
    // These flags describe how sparse images behave, not whether they are supported; support is
    // reported by the sparse flags of the feature query.
    properties.sparseProperties.residencyStandard2DBlockShape =
        sparse.residencyStandard2DBlockShape == VK_TRUE;
    properties.sparseProperties.residencyStandard2DMultisampleBlockShape =
        sparse.residencyStandard2DMultisampleBlockShape == VK_TRUE;
    properties.sparseProperties.residencyStandard3DBlockShape =
        sparse.residencyStandard3DBlockShape == VK_TRUE;
    properties.sparseProperties.residencyAlignedMipSize = sparse.residencyAlignedMipSize == VK_TRUE;
    properties.sparseProperties.residencyNonResidentStrict = sparse.residencyNonResidentStrict == VK_TRUE;
    // The descriptor indexing values up to the ray tracing block are meaningful only if that
    // structure was chained. They are limits for descriptors that can be updated after binding,
    // kept apart from the ordinary limits above.
    properties.descriptorIndexingProperties.maxUpdateAfterBindDescriptorsInAllPools =
        descriptorIndexing.maxUpdateAfterBindDescriptorsInAllPools;
    // The Native flags tell whether the hardware handles non-uniform indexing directly. A false
    // value concerns cost, not support, which is reported by the feature query.
    properties.descriptorIndexingProperties.shaderUniformBufferArrayNonUniformIndexingNative =
        descriptorIndexing.shaderUniformBufferArrayNonUniformIndexingNative == VK_TRUE;
    properties.descriptorIndexingProperties.shaderSampledImageArrayNonUniformIndexingNative =
        descriptorIndexing.shaderSampledImageArrayNonUniformIndexingNative == VK_TRUE;
    properties.descriptorIndexingProperties.shaderStorageBufferArrayNonUniformIndexingNative =
        descriptorIndexing.shaderStorageBufferArrayNonUniformIndexingNative == VK_TRUE;
    properties.descriptorIndexingProperties.shaderStorageImageArrayNonUniformIndexingNative =
        descriptorIndexing.shaderStorageImageArrayNonUniformIndexingNative == VK_TRUE;
    properties.descriptorIndexingProperties.shaderInputAttachmentArrayNonUniformIndexingNative =
        descriptorIndexing.shaderInputAttachmentArrayNonUniformIndexingNative == VK_TRUE;
    properties.descriptorIndexingProperties.robustBufferAccessUpdateAfterBind =
        descriptorIndexing.robustBufferAccessUpdateAfterBind == VK_TRUE;
    properties.descriptorIndexingProperties.quadDivergentImplicitLod =
        descriptorIndexing.quadDivergentImplicitLod == VK_TRUE;
    // Counterparts of the ordinary per-stage limits, for layouts that use update-after-bind; those
    // layouts have to be checked against these values.
    properties.descriptorIndexingProperties.maxPerStageDescriptorUpdateAfterBindSamplers =
        descriptorIndexing.maxPerStageDescriptorUpdateAfterBindSamplers;
    properties.descriptorIndexingProperties.maxPerStageDescriptorUpdateAfterBindUniformBuffers =
        descriptorIndexing.maxPerStageDescriptorUpdateAfterBindUniformBuffers;
    properties.descriptorIndexingProperties.maxPerStageDescriptorUpdateAfterBindStorageBuffers =
        descriptorIndexing.maxPerStageDescriptorUpdateAfterBindStorageBuffers;
    properties.descriptorIndexingProperties.maxPerStageDescriptorUpdateAfterBindSampledImages =
        descriptorIndexing.maxPerStageDescriptorUpdateAfterBindSampledImages;
    properties.descriptorIndexingProperties.maxPerStageDescriptorUpdateAfterBindStorageImages =
        descriptorIndexing.maxPerStageDescriptorUpdateAfterBindStorageImages;
    properties.descriptorIndexingProperties.maxPerStageDescriptorUpdateAfterBindInputAttachments =
        descriptorIndexing.maxPerStageDescriptorUpdateAfterBindInputAttachments;
    properties.descriptorIndexingProperties.maxPerStageUpdateAfterBindResources =
        descriptorIndexing.maxPerStageUpdateAfterBindResources;
    properties.descriptorIndexingProperties.maxDescriptorSetUpdateAfterBindSamplers =
        descriptorIndexing.maxDescriptorSetUpdateAfterBindSamplers;
    properties.descriptorIndexingProperties.maxDescriptorSetUpdateAfterBindUniformBuffers =
        descriptorIndexing.maxDescriptorSetUpdateAfterBindUniformBuffers;
    properties.descriptorIndexingProperties.maxDescriptorSetUpdateAfterBindUniformBuffersDynamic =
        descriptorIndexing.maxDescriptorSetUpdateAfterBindUniformBuffersDynamic;
    properties.descriptorIndexingProperties.maxDescriptorSetUpdateAfterBindStorageBuffers =
        descriptorIndexing.maxDescriptorSetUpdateAfterBindStorageBuffers;
    properties.descriptorIndexingProperties.maxDescriptorSetUpdateAfterBindStorageBuffersDynamic =
        descriptorIndexing.maxDescriptorSetUpdateAfterBindStorageBuffersDynamic;
    properties.descriptorIndexingProperties.maxDescriptorSetUpdateAfterBindSampledImages =
        descriptorIndexing.maxDescriptorSetUpdateAfterBindSampledImages;
    properties.descriptorIndexingProperties.maxDescriptorSetUpdateAfterBindStorageImages =
        descriptorIndexing.maxDescriptorSetUpdateAfterBindStorageImages;
    properties.descriptorIndexingProperties.maxDescriptorSetUpdateAfterBindInputAttachments =
        descriptorIndexing.maxDescriptorSetUpdateAfterBindInputAttachments;
    // Size and alignment values for building a shader binding table. A 32-byte handle followed by
    // 8 bytes of data takes 40 bytes, which a handle alignment of 32 rounds up to a stride of 64,
    // and each table must start at a multiple of shaderGroupBaseAlignment.
    properties.rayTracingPipelineProperties.shaderGroupHandleSize = rayTracing.shaderGroupHandleSize;
    properties.rayTracingPipelineProperties.maxRayRecursionDepth = rayTracing.maxRayRecursionDepth;
    properties.rayTracingPipelineProperties.maxShaderGroupStride = rayTracing.maxShaderGroupStride;
    properties.rayTracingPipelineProperties.shaderGroupBaseAlignment = rayTracing.shaderGroupBaseAlignment;
    properties.rayTracingPipelineProperties.shaderGroupHandleCaptureReplaySize =
        rayTracing.shaderGroupHandleCaptureReplaySize;
    properties.rayTracingPipelineProperties.maxRayDispatchInvocationCount =
        rayTracing.maxRayDispatchInvocationCount;
    properties.rayTracingPipelineProperties.shaderGroupHandleAlignment =
        rayTracing.shaderGroupHandleAlignment;
    properties.rayTracingPipelineProperties.maxRayHitAttributeSize = rayTracing.maxRayHitAttributeSize;
    // The mesh shader values depend on the extension test above in the same way; check the
    // taskShader and meshShader features before using any of them.
    properties.meshShaderProperties.maxTaskWorkGroupTotalCount = meshShader.maxTaskWorkGroupTotalCount;
    // Three values for x, y and z. The total count copied just before limits their product, so
    // both have to be respected.
    std::copy(std::begin(meshShader.maxTaskWorkGroupCount), std::end(meshShader.maxTaskWorkGroupCount),
              properties.meshShaderProperties.maxTaskWorkGroupCount.begin());
    properties.meshShaderProperties.maxTaskWorkGroupInvocations = meshShader.maxTaskWorkGroupInvocations;
    std::copy(std::begin(meshShader.maxTaskWorkGroupSize), std::end(meshShader.maxTaskWorkGroupSize),
              properties.meshShaderProperties.maxTaskWorkGroupSize.begin());
    properties.meshShaderProperties.maxTaskPayloadSize = meshShader.maxTaskPayloadSize;
    properties.meshShaderProperties.maxTaskSharedMemorySize = meshShader.maxTaskSharedMemorySize;
    // A combined limit: payload and shared memory can each fit their own maximum and together
    // still exceed this one.
    properties.meshShaderProperties.maxTaskPayloadAndSharedMemorySize =
        meshShader.maxTaskPayloadAndSharedMemorySize;
    properties.meshShaderProperties.maxMeshWorkGroupTotalCount = meshShader.maxMeshWorkGroupTotalCount;
    std::copy(std::begin(meshShader.maxMeshWorkGroupCount), std::end(meshShader.maxMeshWorkGroupCount),
              properties.meshShaderProperties.maxMeshWorkGroupCount.begin());
    properties.meshShaderProperties.maxMeshWorkGroupInvocations = meshShader.maxMeshWorkGroupInvocations;
    std::copy(std::begin(meshShader.maxMeshWorkGroupSize), std::end(meshShader.maxMeshWorkGroupSize),
              properties.meshShaderProperties.maxMeshWorkGroupSize.begin());
    properties.meshShaderProperties.maxMeshSharedMemorySize = meshShader.maxMeshSharedMemorySize;
    properties.meshShaderProperties.maxMeshPayloadAndSharedMemorySize =
        meshShader.maxMeshPayloadAndSharedMemorySize;
    properties.meshShaderProperties.maxMeshOutputMemorySize = meshShader.maxMeshOutputMemorySize;
    properties.meshShaderProperties.maxMeshPayloadAndOutputMemorySize =
        meshShader.maxMeshPayloadAndOutputMemorySize;
    properties.meshShaderProperties.maxMeshOutputComponents = meshShader.maxMeshOutputComponents;
    properties.meshShaderProperties.maxMeshOutputVertices = meshShader.maxMeshOutputVertices;
    properties.meshShaderProperties.maxMeshOutputPrimitives = meshShader.maxMeshOutputPrimitives;
    properties.meshShaderProperties.maxMeshOutputLayers = meshShader.maxMeshOutputLayers;
    properties.meshShaderProperties.maxMeshMultiviewViewCount = meshShader.maxMeshMultiviewViewCount;
    // Output memory is counted in steps of this many vertices. With a granularity of 32, a shader
    // that declares 40 vertices is charged for 64.
    properties.meshShaderProperties.meshOutputPerVertexGranularity =
        meshShader.meshOutputPerVertexGranularity;
    properties.meshShaderProperties.meshOutputPerPrimitiveGranularity =
        meshShader.meshOutputPerPrimitiveGranularity;
    // The preferred values and the prefers flags below are tuning hints; going against them costs
    // speed but is allowed, unlike exceeding the limits above.
    properties.meshShaderProperties.maxPreferredTaskWorkGroupInvocations =
        meshShader.maxPreferredTaskWorkGroupInvocations;
    properties.meshShaderProperties.maxPreferredMeshWorkGroupInvocations =
        meshShader.maxPreferredMeshWorkGroupInvocations;
    properties.meshShaderProperties.prefersLocalInvocationVertexOutput =
        meshShader.prefersLocalInvocationVertexOutput == VK_TRUE;
    properties.meshShaderProperties.prefersLocalInvocationPrimitiveOutput =
        meshShader.prefersLocalInvocationPrimitiveOutput == VK_TRUE;
    properties.meshShaderProperties.prefersCompactVertexOutput =
        meshShader.prefersCompactVertexOutput == VK_TRUE;
    properties.meshShaderProperties.prefersCompactPrimitiveOutput =
        meshShader.prefersCompactPrimitiveOutput == VK_TRUE;
    // Filled by position, view count first and instance index second. Both are integers, so
    // swapping them would compile without complaint.
    properties.multiViewProperties = {multiview.maxMultiviewViewCount, multiview.maxMultiviewInstanceIndex};
    // Also filled by position: two resolve mode masks, depth before stencil, then the two
    // independence flags. The order must follow the declaration of the destination structure.
    properties.depthResolveProperties = {
        depthResolve.supportedDepthResolveModes, depthResolve.supportedStencilResolveModes,
        depthResolve.independentResolveNone == VK_TRUE, depthResolve.independentResolve == VK_TRUE};
    // The layout arrays are never fetched: each list holds the general layout only.
    properties.hostImageCopyProperties = {{TextureLayout::General}, {TextureLayout::General}};
    // Depends on the push descriptor extension having been offered; otherwise it is the
    // structure's initial value.
    properties.pushDescriptorProperties.maxPushDescriptors = pushDescriptor.maxPushDescriptors;
    return properties;
}

// Reads the queue families in the driver's order and keeps them both on the adapter and in the
// returned copy. That order matters: an entry's position is the queue family index Vulkan expects
// when queues are requested.
std::vector<AdapterQueueType> VulkanAdapter::queryQueueTypes()
{
    uint32_t count = 0;
    // With a null array the call only writes the number of families, which sizes the vector for
    // the second call.
    vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice, &count, nullptr);
    std::vector<VkQueueFamilyProperties> families(count);
    vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice, &count, families.data());
    // Replaces the list of an earlier call; without this, a second query would append the same
    // families again and the extra positions would match no real family index.
    queueTypes.clear();
    for (const VkQueueFamilyProperties& family : families) {
        const VkExtent3D& granularity = family.minImageTransferGranularity;
        // Built by position: capability flags, number of queues, valid timestamp bits, then the
        // transfer granularity. Zero valid bits means queues of this family cannot write
        // timestamps.
        queueTypes.push_back({family.queueFlags,
                              family.queueCount,
                              family.timestampValidBits,
                              {granularity.width, granularity.height, granularity.depth}});
    }
    // Hands out a copy, so changes made by the caller do not reach the adapter's own list.
    return queueTypes;
}

// Lists the extensions the device itself offers, with their versions. The driver is asked on every
// call and nothing is cached, so callers that test several names should keep the result.
std::vector<Extension> VulkanAdapter::extensions() const
{
    uint32_t count = 0;
    // The null layer name restricts the list to what the driver and implicitly enabled layers
    // provide; the null array asks for the count alone.
    VkResult result = vkEnumerateDeviceExtensionProperties(physicalDevice, nullptr, &count, nullptr);
    if (result != VK_SUCCESS) {
        OX_CRITICAL(logger(), "OxGpu::VulkanAdapter::extensions", "Unable to count device extensions: {}",
                    result);
        // A failure is logged, then looks like a device without extensions. The two queries above
        // still work in that case but rely on the API version alone: on a 1.2 device descriptor
        // indexing is chained, while synchronization2 and mesh shaders are not.
        return {};
    }
    std::vector<VkExtensionProperties> properties(count);
    result = vkEnumerateDeviceExtensionProperties(physicalDevice, nullptr, &count, properties.data());
    // Anything but VK_SUCCESS counts as failure. That includes VK_INCOMPLETE, which Vulkan returns
    // if the list has grown since it was counted, so a partial list is never passed on.
    if (result != VK_SUCCESS) {
        OX_CRITICAL(logger(), "OxGpu::VulkanAdapter::extensions", "Unable to query device extensions: {}",
                    result);
        return {};
    }
    std::vector<Extension> extensions;
    // The size is known, so a single allocation serves the whole loop.
    extensions.reserve(count);
    for (const VkExtensionProperties& property : properties)
        extensions.push_back({property.extensionName, property.specVersion});
    return extensions;
}

} // namespace OxGpu
