// Buffers, textures, views, samplers, YCbCr conversions, shader modules and acceleration structures.
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <OxGpu/Logger.h>
#include <OxGpu/vulkan/VulkanEnums.h>
#include <OxGpu/vulkan/VulkanObjectName.h>
#include <OxGpu/vulkan/VulkanStructure.h>
#include <OxUtils/Logging.h>

#include <cstring>

namespace OxGpu {

namespace {

// Usage bit that createBuffer tests to decide whether to fetch a device address. The 0x120020
// usage set in createAccelerationStructure contains it (0x120020 & 0x20000 = 0x20000), so backing
// buffers take that path too.
constexpr uint32_t shaderDeviceAddressBit = 0x20000;

// Links structure in directly behind head, ahead of whatever head already pointed to. For an
// exportable texture with DRM tiling, pushing externalInfo and then modifierInfo yields imageInfo
// -> modifierInfo -> externalInfo. Only addresses are stored, so structure has to stay alive, at
// the same place, until the Vulkan call that reads head has returned. Pushing the same structure
// twice would make the chain point at itself.
template <typename Structure, typename Head> void pushChain(Head& head, Structure& structure)
{
    structure.pNext = head.pNext;
    head.pNext = &structure;
}

// Every bit of handleTypes must be exportable from such a buffer; asking for a type the driver
// cannot export would make an invalid buffer.
bool bufferExportable(VkPhysicalDevice physicalDevice, const VkBufferCreateInfo& bufferInfo,
                      uint32_t handleTypes)
{
    // Walks the mask one bit at a time, since Vulkan answers this query for a single handle type
    // per call. For handleTypes 0x9 it queries 0x1, skips 0x2 and 0x4, queries 0x8, and stops at
    // 0x10 because that exceeds 0x9. The bit != 0 test ends the loop when bit 31 is set and the
    // shift runs out to zero; without it the loop would never finish. An empty mask gives true.
    for (uint32_t bit = 1; bit != 0 && bit <= handleTypes; bit <<= 1) {
        if ((handleTypes & bit) == 0)
            continue;
        auto info = vulkanStructure<VkPhysicalDeviceExternalBufferInfo>(
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_EXTERNAL_BUFFER_INFO);
        // The answer holds only for this mix of flags, usage and handle type, so the values must
        // come from the same bufferInfo that is later used for creation.
        info.flags = bufferInfo.flags;
        info.usage = bufferInfo.usage;
        info.handleType = VkExternalMemoryHandleTypeFlagBits(bit);
        auto properties =
            vulkanStructure<VkExternalBufferProperties>(VK_STRUCTURE_TYPE_EXTERNAL_BUFFER_PROPERTIES);
        vkGetPhysicalDeviceExternalBufferProperties(physicalDevice, &info, &properties);
        if ((properties.externalMemoryProperties.externalMemoryFeatures &
             VK_EXTERNAL_MEMORY_FEATURE_EXPORTABLE_BIT) == 0)
            return false;
    }
    return true;
}

// Image counterpart of bufferExportable, with the same walk over the bits and the same result of
// true for an empty mask. Export support for images also depends on format, type and tiling, so
// imageInfo must be filled in with these before the call.
bool imageExportable(VkPhysicalDevice physicalDevice, const VkImageCreateInfo& imageInfo,
                     uint32_t handleTypes)
{
    for (uint32_t bit = 1; bit != 0 && bit <= handleTypes; bit <<= 1) {
        if ((handleTypes & bit) == 0)
            continue;
        auto external = vulkanStructure<VkPhysicalDeviceExternalImageFormatInfo>(
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_EXTERNAL_IMAGE_FORMAT_INFO);
        external.handleType = VkExternalMemoryHandleTypeFlagBits(bit);
        auto info = vulkanStructure<VkPhysicalDeviceImageFormatInfo2>(
            VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_IMAGE_FORMAT_INFO_2);
        // The handle type travels in a structure chained to the query, and the external-memory
        // answer comes back in one chained to the result. Without both links the call would report
        // only general format support.
        info.pNext = &external;
        info.format = imageInfo.format;
        info.type = imageInfo.imageType;
        info.tiling = imageInfo.tiling;
        info.usage = imageInfo.usage;
        info.flags = imageInfo.flags;
        auto externalProperties = vulkanStructure<VkExternalImageFormatProperties>(
            VK_STRUCTURE_TYPE_EXTERNAL_IMAGE_FORMAT_PROPERTIES);
        auto properties =
            vulkanStructure<VkImageFormatProperties2>(VK_STRUCTURE_TYPE_IMAGE_FORMAT_PROPERTIES_2);
        properties.pNext = &externalProperties;
        // Unlike the buffer query this one can fail: an error means that the format, tiling, usage
        // and handle type do not work together, which counts as not exportable. The output
        // structures are read only after success.
        if (vkGetPhysicalDeviceImageFormatProperties2(physicalDevice, &info, &properties) != VK_SUCCESS)
            return false;
        if ((externalProperties.externalMemoryProperties.externalMemoryFeatures &
             VK_EXTERNAL_MEMORY_FEATURE_EXPORTABLE_BIT) == 0)
            return false;
    }
    return true;
}

} // namespace

// Creates the buffer with its memory, optionally exports that memory, fetches the device address,
// stores the record in m_buffers and finally copies the initial data. Failures up to the copy are
// logged and give an empty handle. When initialData is not null it must point to at least
// options.size readable bytes, and options.memoryUsage must select memory the host can map.
Handle<Buffer_t> VulkanResourceManager::createBuffer(Handle<Device_t> deviceHandle,
                                                     const BufferOptions& options, const void* initialData)
{
    constexpr const char* function = "OxGpu::VulkanResourceManager::createBuffer";
    VulkanDevice* device = getDevice(deviceHandle);
    if (!device) {
        OX_ERROR(logger(), function, "Error when creating buffer: {}", VK_ERROR_INITIALIZATION_FAILED);
        return {};
    }

    auto bufferInfo = vulkanStructure<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
    bufferInfo.size = options.size;
    bufferInfo.usage = options.usage;
    bufferInfo.sharingMode = VkSharingMode(options.sharingMode);
    bufferInfo.queueFamilyIndexCount = uint32_t(options.queueTypeIndices.size());
    // Vulkan gets a pointer into the caller's vector, not a copy, so options must stay unchanged
    // until the allocator call returns. An empty list is passed as null with a count of zero.
    bufferInfo.pQueueFamilyIndices =
        options.queueTypeIndices.empty() ? nullptr : options.queueTypeIndices.data();
    AllocationCreateInfo allocationInfo{0, options.memoryUsage};
    VulkanMemoryAllocator* allocator = device->allocator.get();

    // Declared outside the branch because bufferInfo may point to it, and that pointer is still
    // followed in allocator->createBuffer further down.
    auto externalInfo = vulkanStructure<VkExternalMemoryBufferCreateInfo>(
        VK_STRUCTURE_TYPE_EXTERNAL_MEMORY_BUFFER_CREATE_INFO);
    // Zero means no export is wanted: the buffer then comes from the device's ordinary allocator
    // and memoryHandle keeps its default.
    if (options.externalMemoryHandleType != 0) {
        const VulkanAdapter* adapter = getAdapter(device->adapterHandle);
        // The check runs before externalInfo is chained and before anything is allocated, so a
        // refusal leaves nothing to release.
        if (!adapter ||
            !bufferExportable(adapter->physicalDevice, bufferInfo, options.externalMemoryHandleType)) {
            OX_ERROR(logger(), function,
                     "Error when creating buffer: external memory handle type {:#x} cannot be exported",
                     options.externalMemoryHandleType);
            return {};
        }
        externalInfo.handleTypes = options.externalMemoryHandleType;
        pushChain(bufferInfo, externalInfo);
        // Exportable memory comes from an allocator chosen by handle type. Dedicated memory
        // matters here because an exported handle stands for a whole memory object; in a shared
        // block it would expose neighbouring resources as well.
        allocator = device->externalMemoryAllocator(options.externalMemoryHandleType);
        allocationInfo.flags |= AllocationCreateInfo::DedicatedMemoryBit;
    }
    // Covers both sources, the device's own allocator and the one picked for the handle type.
    if (!allocator) {
        OX_ERROR(logger(), function, "Error when creating buffer: {}", VK_ERROR_INITIALIZATION_FAILED);
        return {};
    }

    VulkanBuffer record;
    VkResult result = allocator->createBuffer(bufferInfo, allocationInfo, &record.buffer, &record.allocation);
    if (result != VK_SUCCESS) {
        OX_ERROR(logger(), function, "Error when creating buffer: {}", result);
        return {};
    }
    // Keep the allocator that made the allocation, as it may be the external one instead of
    // device->allocator. The mapping and unmapping below go through this pointer, and an
    // allocation has to be handed back to the allocator it came from.
    record.allocator = allocator;
    record.vulkanResourceManager = this;
    record.deviceHandle = deviceHandle;
    const AllocationInfo allocation = allocator->allocationInfo(record.allocation);
    if (options.externalMemoryHandleType != 0) {
        const VulkanAdapter* adapter = getAdapter(device->adapterHandle);
        // If the adapter or its instance cannot be found, the export is skipped without an error
        // and the buffer is still returned, with memoryHandle left at its default.
        if (const VulkanInstance* instance = adapter ? getInstance(adapter->instanceHandle) : nullptr)
            record.memoryHandle =
                exportMemoryHandle(*instance, *device, allocation, options.externalMemoryHandleType);
    }
    // Device addresses need the feature; without it the usage bit is the caller's error anyway.
    if ((options.usage & shaderDeviceAddressBit) && device->requestedFeatures.bufferDeviceAddress) {
        // Vulkan wants memory bound to the buffer before its address is queried, so this has to
        // come after the allocator's createBuffer.
        auto addressInfo =
            vulkanStructure<VkBufferDeviceAddressInfo>(VK_STRUCTURE_TYPE_BUFFER_DEVICE_ADDRESS_INFO);
        addressInfo.buffer = record.buffer;
        record.bufferDeviceAddress = vkGetBufferDeviceAddress(device->device, &addressInfo);
    }
    // Naming reads record.buffer, so it comes before the record is moved into the pool.
    setObjectName(*device, VK_OBJECT_TYPE_BUFFER, uint64_t(record.buffer), options.label);

    const Handle<Buffer_t> handle = m_buffers.emplace(std::move(record));
    if (initialData) {
        // The local record has been moved from, so the buffer is reached through its new handle
        // from here on.
        VulkanBuffer* buffer = getBuffer(handle);
        void* data = nullptr;
        result = buffer->allocator->map(buffer->allocation, &data);
        if (result != VK_SUCCESS) {
            OX_ERROR(logger(), function, "Error when mapping buffer for its initial data: {}", result);
            // A buffer that cannot be filled is not handed out. It is already in m_buffers at this
            // point, so it is removed through deleteBuffer instead of just being dropped.
            deleteBuffer(handle);
            return {};
        }
        std::memcpy(data, initialData, options.size);
        buffer->allocator->unmap(buffer->allocation);
    }
    return handle;
}

// Follows the same course as createBuffer, with two additions: cube textures get an extra create
// flag, and DRM tiling passes a list of modifiers to the driver and reads back the chosen one.
// There is no initial data; contents have to be uploaded separately. A failed creation is logged
// and gives an empty handle.
Handle<Texture_t> VulkanResourceManager::createTexture(Handle<Device_t> deviceHandle,
                                                       const TextureOptions& options)
{
    constexpr const char* function = "OxGpu::VulkanResourceManager::createTexture";
    VulkanDevice* device = getDevice(deviceHandle);
    if (!device) {
        OX_ERROR(logger(), function, "Error when creating image: {}", VK_ERROR_INITIALIZATION_FAILED);
        return {};
    }

    auto imageInfo = vulkanStructure<VkImageCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO);
    imageInfo.flags = options.createFlags;
    // Vulkan allows cube views only on images created with this flag. It is added to the caller's
    // createFlags, so callers need to give just the texture type.
    if (options.type == TextureType::TextureTypeCube)
        imageInfo.flags |= VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT;
    imageInfo.imageType = textureTypeToVkImageType(options.type);
    imageInfo.format = VkFormat(options.format);
    imageInfo.extent = {options.extent.width, options.extent.height, options.extent.depth};
    imageInfo.mipLevels = options.mipLevels;
    imageInfo.arrayLayers = options.arrayLayers;
    imageInfo.samples = VkSampleCountFlagBits(options.samples);
    imageInfo.tiling = VkImageTiling(options.tiling);
    imageInfo.usage = options.usage;
    imageInfo.sharingMode = VkSharingMode(options.sharingMode);
    imageInfo.queueFamilyIndexCount = uint32_t(options.queueTypeIndices.size());
    imageInfo.pQueueFamilyIndices =
        options.queueTypeIndices.empty() ? nullptr : options.queueTypeIndices.data();
    imageInfo.initialLayout = VkImageLayout(options.initialLayout);
    AllocationCreateInfo allocationInfo{0, options.memoryUsage};
    VulkanMemoryAllocator* allocator = device->allocator.get();

    auto externalInfo =
        vulkanStructure<VkExternalMemoryImageCreateInfo>(VK_STRUCTURE_TYPE_EXTERNAL_MEMORY_IMAGE_CREATE_INFO);
    if (options.externalMemoryHandleType != 0) {
        const VulkanAdapter* adapter = getAdapter(device->adapterHandle);
        // With DRM tiling the format query would need one specific modifier chained in, and
        // imageExportable supplies none. The check is therefore skipped and an unsuitable
        // combination shows up as a failure of createImage instead.
        const bool checkable = options.tiling != TextureTiling::DrmFormatModifier; // needs its modifier
        if (!adapter || (checkable && !imageExportable(adapter->physicalDevice, imageInfo,
                                                       options.externalMemoryHandleType))) {
            OX_ERROR(logger(), function,
                     "Error when creating image: external memory handle type {:#x} cannot be exported",
                     options.externalMemoryHandleType);
            return {};
        }
        externalInfo.handleTypes = options.externalMemoryHandleType;
        pushChain(imageInfo, externalInfo);
        allocator = device->externalMemoryAllocator(options.externalMemoryHandleType);
        allocationInfo.flags |= AllocationCreateInfo::DedicatedMemoryBit;
    }
    // Lives at function scope for the same reason as externalInfo: imageInfo may point to it until
    // createImage returns.
    auto modifierInfo = vulkanStructure<VkImageDrmFormatModifierListCreateInfoEXT>(
        VK_STRUCTURE_TYPE_IMAGE_DRM_FORMAT_MODIFIER_LIST_CREATE_INFO_EXT);
    const bool drmTiling = options.tiling == TextureTiling::DrmFormatModifier;
    if (drmTiling) {
        // The list offers candidates from which the driver picks one, and Vulkan requires at least
        // one entry. The array stays owned by options.
        modifierInfo.drmFormatModifierCount = uint32_t(options.drmFormatModifiers.size());
        modifierInfo.pDrmFormatModifiers = options.drmFormatModifiers.data();
        pushChain(imageInfo, modifierInfo);
    }
    if (!allocator) {
        OX_ERROR(logger(), function, "Error when creating image: {}", VK_ERROR_INITIALIZATION_FAILED);
        return {};
    }

    VulkanTexture record;
    const VkResult result =
        allocator->createImage(imageInfo, allocationInfo, &record.image, &record.allocation);
    if (result != VK_SUCCESS) {
        OX_ERROR(logger(), function, "Error when creating image: {}", result);
        return {};
    }
    record.allocator = allocator;
    // These copies outlive the caller's options. createTextureView relies on two of them: format
    // as the default for the view and usage for choosing the aspect.
    record.format = options.format;
    record.extent = options.extent;
    record.mipLevels = options.mipLevels;
    record.arrayLayers = options.arrayLayers;
    record.usage = options.usage;
    record.vulkanResourceManager = this;
    record.deviceHandle = deviceHandle;

    // Looked up regardless of the options because both the memory export and the modifier query
    // need the instance. If it is missing, both are skipped and the texture is still returned.
    const VulkanAdapter* adapter = getAdapter(device->adapterHandle);
    const VulkanInstance* instance = adapter ? getInstance(adapter->instanceHandle) : nullptr;
    if (options.externalMemoryHandleType != 0 && instance)
        record.memoryHandle =
            exportMemoryHandle(*instance, *device, allocator->allocationInfo(record.allocation),
                               options.externalMemoryHandleType);
    // The entry point is tested because it belongs to an extension and may not be loaded. Where it
    // is absent, drmFormatModifier keeps its default even though the image uses DRM tiling.
    if (drmTiling && instance && instance->vkGetImageDrmFormatModifierPropertiesEXT) {
        auto modifier = vulkanStructure<VkImageDrmFormatModifierPropertiesEXT>(
            VK_STRUCTURE_TYPE_IMAGE_DRM_FORMAT_MODIFIER_PROPERTIES_EXT);
        // With a list of several modifiers only the driver knows which one it took, so it is
        // asked. Whoever imports the memory needs this value to interpret the layout.
        instance->vkGetImageDrmFormatModifierPropertiesEXT(device->device, record.image, &modifier);
        record.drmFormatModifier = modifier.drmFormatModifier;
    }
    setObjectName(*device, VK_OBJECT_TYPE_IMAGE, uint64_t(record.image), options.label);
    return m_textures.emplace(std::move(record));
}

// Builds a view on an existing texture, taking from the texture's record what the options leave
// open. Both handles must resolve, otherwise the result is an empty handle. The record keeps the
// texture's handle, not a pointer to it.
Handle<TextureView_t> VulkanResourceManager::createTextureView(Handle<Device_t> deviceHandle,
                                                               Handle<Texture_t> textureHandle,
                                                               const TextureViewOptions& options)
{
    constexpr const char* function = "OxGpu::VulkanResourceManager::createTextureView";
    VulkanDevice* device = getDevice(deviceHandle);
    const VulkanTexture* texture = getTexture(textureHandle);
    if (!device || !texture) {
        OX_ERROR(logger(), function, "Error when creating image view: {}", VK_ERROR_INITIALIZATION_FAILED);
        return {};
    }

    auto viewInfo = vulkanStructure<VkImageViewCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO);
    viewInfo.image = texture->image;
    viewInfo.viewType = VkImageViewType(options.viewType);
    // UNDEFINED means the texture's own format. Any other value reinterprets the image, for which
    // Vulkan demands a compatible format and usually an image created as mutable.
    viewInfo.format = VkFormat(options.format == Format::UNDEFINED ? texture->format : options.format);
    // Vulkan requires identity swizzles on a view that carries a YCbCr conversion, so channel
    // reordering for those belongs in the conversion's own components.
    viewInfo.components = {VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY,
                           VK_COMPONENT_SWIZZLE_IDENTITY, VK_COMPONENT_SWIZZLE_IDENTITY};
    // The aspect is worked out from the requested mask together with the usage the texture was
    // created with, instead of being taken straight from the options.
    const VkImageAspectFlags aspect = textureViewAspect(options.range.aspectMask, texture->usage);
    viewInfo.subresourceRange = {aspect, options.range.baseMipLevel, options.range.levelCount,
                                 options.range.baseArrayLayer, options.range.layerCount};

    auto conversionInfo =
        vulkanStructure<VkSamplerYcbcrConversionInfo>(VK_STRUCTURE_TYPE_SAMPLER_YCBCR_CONVERSION_INFO);
    // An invalid handle simply means no conversion. A valid-looking handle that no longer resolves
    // is an error, since quietly leaving the conversion out would give a view that samples
    // differently from what was asked.
    if (options.yCbCrConversion.isValid()) {
        const VulkanYCbCrConversion* conversion = getYCbCrConversion(options.yCbCrConversion);
        if (!conversion) {
            OX_ERROR(logger(), function, "Error when creating image view: {}",
                     VK_ERROR_INITIALIZATION_FAILED);
            return {};
        }
        conversionInfo.conversion = conversion->yCbCrConversion;
        pushChain(viewInfo, conversionInfo);
    }

    VulkanTextureView record;
    const VkResult result = vkCreateImageView(device->device, &viewInfo, nullptr, &record.imageView);
    if (result != VK_SUCCESS) {
        OX_ERROR(logger(), function, "Error when creating image view: {}", result);
        return {};
    }
    setObjectName(*device, VK_OBJECT_TYPE_IMAGE_VIEW, uint64_t(record.imageView), options.label);
    record.textureHandle = textureHandle;
    record.deviceHandle = deviceHandle;
    return m_textureViews.emplace(std::move(record));
}

// Translates the options into a Vulkan sampler. Mip bias is fixed at zero and the border is fixed
// to transparent black, which matters only for address modes that clamp to the border.
Handle<Sampler_t> VulkanResourceManager::createSampler(Handle<Device_t> deviceHandle,
                                                       const SamplerOptions& options)
{
    constexpr const char* function = "OxGpu::VulkanResourceManager::createSampler";
    VulkanDevice* device = getDevice(deviceHandle);
    if (!device) {
        OX_ERROR(logger(), function, "Error when creating sampler: {}", VK_ERROR_INITIALIZATION_FAILED);
        return {};
    }

    auto samplerInfo = vulkanStructure<VkSamplerCreateInfo>(VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO);
    samplerInfo.magFilter = VkFilter(options.magFilter);
    samplerInfo.minFilter = VkFilter(options.minFilter);
    samplerInfo.mipmapMode = VkSamplerMipmapMode(options.mipmapFilter);
    samplerInfo.addressModeU = VkSamplerAddressMode(options.addressModeU);
    samplerInfo.addressModeV = VkSamplerAddressMode(options.addressModeV);
    samplerInfo.addressModeW = VkSamplerAddressMode(options.addressModeW);
    samplerInfo.mipLodBias = 0.0f;
    // Vulkan reads maxAnisotropy only when this is on, and compareOp only when compareEnable is
    // on, so both values can be passed along unconditionally.
    samplerInfo.anisotropyEnable = options.anisotropyEnabled ? VK_TRUE : VK_FALSE;
    samplerInfo.maxAnisotropy = options.maxAnisotropy;
    samplerInfo.compareEnable = options.compareEnabled ? VK_TRUE : VK_FALSE;
    samplerInfo.compareOp = VkCompareOp(options.compare);
    samplerInfo.minLod = options.lodMinClamp;
    samplerInfo.maxLod = samplerMaxLod(options.lodMaxClamp);
    samplerInfo.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    // The option has the opposite sense to the Vulkan field: normalizedCoordinates true gives
    // VK_FALSE. Turning it off brings Vulkan's limits with it, among them equal min and mag
    // filters, zero lod range, and no anisotropy or comparison. The caller has to meet them.
    samplerInfo.unnormalizedCoordinates = options.normalizedCoordinates ? VK_FALSE : VK_TRUE;

    auto conversionInfo =
        vulkanStructure<VkSamplerYcbcrConversionInfo>(VK_STRUCTURE_TYPE_SAMPLER_YCBCR_CONVERSION_INFO);
    // Vulkan expects the sampler and the view it is used with to carry matching conversions, so
    // callers should pass the same one here and to createTextureView.
    if (options.yCbCrConversion.isValid()) {
        const VulkanYCbCrConversion* conversion = getYCbCrConversion(options.yCbCrConversion);
        if (!conversion) {
            OX_ERROR(logger(), function, "Error when creating sampler: {}", VK_ERROR_INITIALIZATION_FAILED);
            return {};
        }
        conversionInfo.conversion = conversion->yCbCrConversion;
        pushChain(samplerInfo, conversionInfo);
    }

    VulkanSampler record;
    const VkResult result = vkCreateSampler(device->device, &samplerInfo, nullptr, &record.sampler);
    if (result != VK_SUCCESS) {
        OX_ERROR(logger(), function, "Error when creating sampler: {}", result);
        return {};
    }
    setObjectName(*device, VK_OBJECT_TYPE_SAMPLER, uint64_t(record.sampler), options.label);
    record.deviceHandle = deviceHandle;
    return m_samplers.emplace(std::move(record));
}

// Creates the conversion that createSampler and createTextureView can then refer to by handle, so
// it must exist before either of them is called with it. An unknown device is reported with the
// same feature-not-present error as a missing entry point.
Handle<YCbCrConversion_t> VulkanResourceManager::createYCbCrConversion(Handle<Device_t> deviceHandle,
                                                                       const YCbCrConversionOptions& options)
{
    constexpr const char* function = "OxGpu::VulkanResourceManager::createYCbCrConversion";
    VulkanDevice* device = getDevice(deviceHandle);
    // Without the sampler YCbCr conversion feature the entry point was never loaded.
    if (!device || !device->vkCreateSamplerYcbcrConversionKHR) {
        OX_ERROR(logger(), function, "Error when creating sampler Ycbcr conversion: {}",
                 VK_ERROR_FEATURE_NOT_PRESENT);
        return {};
    }

    auto info = vulkanStructure<VkSamplerYcbcrConversionCreateInfo>(
        VK_STRUCTURE_TYPE_SAMPLER_YCBCR_CONVERSION_CREATE_INFO);
    info.format = VkFormat(options.format);
    info.ycbcrModel = VkSamplerYcbcrModelConversion(options.model);
    info.ycbcrRange = VkSamplerYcbcrRange(options.range);
    // Channel remapping is set here because a view using the conversion has to keep identity
    // swizzles.
    info.components = {VkComponentSwizzle(options.components.r), VkComponentSwizzle(options.components.g),
                       VkComponentSwizzle(options.components.b), VkComponentSwizzle(options.components.a)};
    info.xChromaOffset = VkChromaLocation(options.xChromaOffset);
    info.yChromaOffset = VkChromaLocation(options.yChromaOffset);
    info.chromaFilter = VkFilter(options.chromaFilter);
    info.forceExplicitReconstruction = options.forceExplicitReconstruction ? VK_TRUE : VK_FALSE;

    VulkanYCbCrConversion record;
    const VkResult result =
        device->vkCreateSamplerYcbcrConversionKHR(device->device, &info, nullptr, &record.yCbCrConversion);
    if (result != VK_SUCCESS) {
        OX_ERROR(logger(), function, "Error when creating sampler Ycbcr conversion: {}", result);
        return {};
    }
    setObjectName(*device, VK_OBJECT_TYPE_SAMPLER_YCBCR_CONVERSION, uint64_t(record.yCbCrConversion),
                  options.label);
    record.deviceHandle = deviceHandle;
    return m_yCbCrConversions.emplace(std::move(record));
}

// Wraps SPIR-V words in a shader module. Vulkan does not need the code after creation, so the
// caller may free the vector once this returns.
Handle<ShaderModule_t> VulkanResourceManager::createShaderModule(Handle<Device_t> deviceHandle,
                                                                 const std::vector<uint32_t>& code)
{
    constexpr const char* function = "OxGpu::VulkanResourceManager::createShaderModule";
    VulkanDevice* device = getDevice(deviceHandle);
    // An empty module is invalid Vulkan input; refuse it like any failed creation.
    if (!device || code.empty()) {
        OX_ERROR(logger(), function, "Error when creating shader module: {}", VK_ERROR_INITIALIZATION_FAILED);
        return {};
    }
    auto info = vulkanStructure<VkShaderModuleCreateInfo>(VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO);
    // Vulkan takes the size in bytes and requires a multiple of four. Five words give 20 bytes,
    // and the mask leaves 20 as it is, because whole 32-bit words always add up to such a
    // multiple.
    info.codeSize = (code.size() * sizeof(uint32_t)) & ~std::size_t(3);
    info.pCode = code.data();
    VulkanShaderModule record;
    const VkResult result = vkCreateShaderModule(device->device, &info, nullptr, &record.shaderModule);
    if (result != VK_SUCCESS) {
        OX_ERROR(logger(), function, "Error when creating shader module: {}", result);
        return {};
    }
    record.deviceHandle = deviceHandle;
    return m_shaderModules.emplace(std::move(record));
}

// Creates the structure and its storage but does not build it. The geometry descriptions are used
// only to ask the driver for sizes; then a backing buffer of that size is made and the structure
// is placed in it. The sizes and flags are kept in the record for the later build.
Handle<AccelerationStructure_t>
VulkanResourceManager::createAccelerationStructure(Handle<Device_t> deviceHandle,
                                                   const AccelerationStructureOptions& options)
{
    constexpr const char* function = "OxGpu::VulkanResourceManager::createAccelerationStructure";
    VulkanDevice* device = getDevice(deviceHandle);
    // The entry points exist only where the acceleration-structure feature was enabled.
    if (!device || !device->vkGetAccelerationStructureBuildSizesKHR ||
        !device->vkCreateAccelerationStructureKHR) {
        OX_ERROR(logger(), function, "Error when creating acceleration structure: {}",
                 VK_ERROR_FEATURE_NOT_PRESENT);
        return {};
    }

    std::vector<VkAccelerationStructureGeometryKHR> geometries;
    // Runs parallel to geometries: entry i is the largest primitive count for geometry i. Vulkan
    // reads as many counts as geometryCount says, so both vectors must grow together.
    std::vector<uint32_t> maxPrimitiveCounts;
    for (const AccelerationStructureGeometry& geometry : options.geometries) {
        auto vkGeometry = vulkanStructure<VkAccelerationStructureGeometryKHR>(
            VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_KHR);
        if (const auto* triangles =
                std::get_if<AccelerationStructureGeometryTrianglesData>(&geometry.geometry)) {
            vkGeometry.geometryType = VK_GEOMETRY_TYPE_TRIANGLES_KHR;
            auto data = vulkanStructure<VkAccelerationStructureGeometryTrianglesDataKHR>(
                VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_TRIANGLES_DATA_KHR);
            // Only the layout of the data is filled in, not the buffer addresses, since the size
            // query does not read vertex or index data.
            data.vertexFormat = VkFormat(triangles->vertexFormat);
            data.vertexStride = triangles->vertexStride;
            data.maxVertex = triangles->maxVertex;
            data.indexType = VkIndexType(triangles->indexType);
            vkGeometry.geometry.triangles = data;
        } else if (const auto* boxes =
                       std::get_if<AccelerationStructureGeometryAabbsData>(&geometry.geometry)) {
            vkGeometry.geometryType = VK_GEOMETRY_TYPE_AABBS_KHR;
            auto data = vulkanStructure<VkAccelerationStructureGeometryAabbsDataKHR>(
                VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_AABBS_DATA_KHR);
            data.stride = boxes->stride;
            vkGeometry.geometry.aabbs = data;
        } else {
            // Anything that is neither triangles nor boxes is treated as instances, so a further
            // geometry kind added to the variant would land here unless it gets its own branch.
            vkGeometry.geometryType = VK_GEOMETRY_TYPE_INSTANCES_KHR;
            vkGeometry.geometry.instances = vulkanStructure<VkAccelerationStructureGeometryInstancesDataKHR>(
                VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_GEOMETRY_INSTANCES_DATA_KHR);
        }
        geometries.push_back(vkGeometry);
        maxPrimitiveCounts.push_back(geometry.maxPrimitiveCount);
    }

    auto buildInfo = vulkanStructure<VkAccelerationStructureBuildGeometryInfoKHR>(
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_GEOMETRY_INFO_KHR);
    buildInfo.type = VkAccelerationStructureTypeKHR(options.type);
    buildInfo.flags = options.flags;
    buildInfo.geometryCount = uint32_t(geometries.size());
    // Taken only after the loop is done, because push_back may move the elements and leave an
    // earlier pointer dangling. The vector must not change before the size query.
    buildInfo.pGeometries = geometries.data();
    auto sizes = vulkanStructure<VkAccelerationStructureBuildSizesInfoKHR>(
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_BUILD_SIZES_INFO_KHR);
    device->vkGetAccelerationStructureBuildSizesKHR(device->device,
                                                    VK_ACCELERATION_STRUCTURE_BUILD_TYPE_HOST_KHR, &buildInfo,
                                                    maxPrimitiveCounts.data(), &sizes);
    // A reported scratch size of zero is replaced by the structure size, so the record holds a
    // nonzero value whenever the structure size is nonzero. With a structure size of 4096, update
    // scratch 0 and build scratch 1024, the stored values are 4096 for update and 1024 for build.
    if (sizes.updateScratchSize == 0)
        sizes.updateScratchSize = sizes.accelerationStructureSize;
    if (sizes.buildScratchSize == 0)
        sizes.buildScratchSize = sizes.accelerationStructureSize;

    BufferOptions bufferOptions;
    bufferOptions.size = sizes.accelerationStructureSize;
    bufferOptions.usage = 0x120020;
    bufferOptions.memoryUsage = MemoryUsage::GpuOnly;
    // No initial data is passed, so the GPU-only memory is never mapped here.
    const Handle<Buffer_t> backingBuffer = createBuffer(deviceHandle, bufferOptions);
    const VulkanBuffer* buffer = getBuffer(backingBuffer);
    // createBuffer has already logged the reason, so nothing more is reported.
    if (!buffer)
        return {};

    auto createInfo = vulkanStructure<VkAccelerationStructureCreateInfoKHR>(
        VK_STRUCTURE_TYPE_ACCELERATION_STRUCTURE_CREATE_INFO_KHR);
    createInfo.buffer = buffer->buffer;
    // The structure takes up the whole backing buffer, which was created with this very size.
    createInfo.size = sizes.accelerationStructureSize;
    createInfo.type = VkAccelerationStructureTypeKHR(options.type);
    VulkanAccelerationStructure record;
    device = getDevice(deviceHandle);
    const VkResult result = device->vkCreateAccelerationStructureKHR(device->device, &createInfo, nullptr,
                                                                     &record.accelerationStructure);
    if (result != VK_SUCCESS) {
        OX_ERROR(logger(), function, "Error when creating acceleration structure: {}", result);
        // The backing buffer has its own entry in m_buffers and no record refers to it yet, so
        // without this call it would stay allocated with nobody holding its handle.
        deleteBuffer(backingBuffer);
        return {};
    }
    record.deviceHandle = deviceHandle;
    record.vulkanResourceManager = this;
    // The storage must outlive the acceleration structure, so the record keeps the buffer's handle
    // for as long as the structure exists.
    record.backingBuffer = backingBuffer;
    record.type = options.type;
    record.accelerationStructureSize = sizes.accelerationStructureSize;
    record.updateScratchSize = sizes.updateScratchSize;
    record.buildScratchSize = sizes.buildScratchSize;
    record.buildFlags = options.flags;
    setObjectName(*device, VK_OBJECT_TYPE_ACCELERATION_STRUCTURE_KHR, uint64_t(record.accelerationStructure),
                  options.label);
    return m_accelerationStructures.emplace(std::move(record));
}

} // namespace OxGpu
