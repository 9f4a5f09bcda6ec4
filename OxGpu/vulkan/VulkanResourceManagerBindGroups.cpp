// Bind-group layouts, bind-group pools and bind groups.
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <OxGpu/Logger.h>
#include <OxGpu/vulkan/VulkanEnums.h>
#include <OxGpu/vulkan/VulkanObjectName.h>
#include <OxGpu/vulkan/VulkanStructure.h>
#include <OxUtils/Logging.h>

#include <algorithm>

namespace OxGpu {

namespace {

// The options of the device's internal pools, which grow by one pool at a time.
BindGroupPoolOptions internalPoolOptions()
{
    // A pool can run out by descriptor type as well as by set count: sets holding one uniform
    // buffer each can use up the 512 uniform-buffer descriptors well before the limit of 1024 sets
    // is reached.
    BindGroupPoolOptions options;
    options.label = "Default BindGroupPool";
    options.uniformBufferCount = 512;
    options.dynamicUniformBufferCount = 16;
    options.storageBufferCount = 512;
    options.textureSamplerCount = 128;
    options.textureCount = 128;
    options.samplerCount = 8;
    options.imageCount = 8;
    options.inputAttachmentCount = 8;
    options.accelerationStructureCount = 8;
    options.maxBindGroups = 1024;
    // createBindGroup grants implicitFree only on a pool with this flag, so without it no set from
    // an internal pool could be marked for being freed on its own.
    options.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    return options;
}

// Both results mean that this pool cannot supply the set, while another pool might.
// createBindGroup retries on these two and treats other errors as final.
bool outOfPool(VkResult result)
{
    return result == VK_ERROR_OUT_OF_POOL_MEMORY || result == VK_ERROR_FRAGMENTED_POOL;
}

} // namespace

// Creates the Vulkan layout and keeps a copy of the bindings, sorted by binding number, in the
// stored record. An unknown device or a failed Vulkan call is logged and gives an empty handle,
// with nothing stored.
Handle<BindGroupLayout_t> VulkanResourceManager::createBindGroupLayout(Handle<Device_t> deviceHandle,
                                                                       const BindGroupLayoutOptions& options)
{
    constexpr const char* function = "OxGpu::VulkanResourceManager::createBindGroupLayout";
    VulkanDevice* device = getDevice(deviceHandle);
    if (!device) {
        OX_ERROR(logger(), function, "Error when creating bindgroup layout: {}",
                 VK_ERROR_INITIALIZATION_FAILED);
        return {};
    }

    // Each binding below holds a raw pointer into one of these inner vectors, so they have to stay
    // alive and unchanged until vkCreateDescriptorSetLayout has returned.
    std::vector<std::vector<VkSampler>> immutableSamplers;
    immutableSamplers.reserve(options.bindings.size());
    std::vector<VkDescriptorSetLayoutBinding> bindings;
    std::vector<VkDescriptorBindingFlags> bindingFlags;
    for (const ResourceBindingLayout& binding : options.bindings) {
        std::vector<VkSampler>& samplers = immutableSamplers.emplace_back();
        for (Handle<Sampler_t> samplerHandle : binding.immutableSamplers) {
            const VulkanSampler* sampler = getSampler(samplerHandle);
            samplers.push_back(sampler ? sampler->sampler : VK_NULL_HANDLE);
        }
        // A null sampler pointer tells Vulkan that samplers are written later with the
        // descriptors. A non-null one is read as an array of binding.count entries for sampler
        // types, so a caller giving immutable samplers has to give that many.
        bindings.push_back({binding.binding, VkDescriptorType(binding.resourceType), binding.count,
                            binding.shaderStages, samplers.empty() ? nullptr : samplers.data()});
        // One entry is pushed per binding, even when its flags are zero, because Vulkan matches
        // the two arrays by index and expects equal counts.
        bindingFlags.push_back(binding.flags);
    }

    auto flagsInfo = vulkanStructure<VkDescriptorSetLayoutBindingFlagsCreateInfo>(
        VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_BINDING_FLAGS_CREATE_INFO);
    flagsInfo.bindingCount = uint32_t(bindingFlags.size());
    flagsInfo.pBindingFlags = bindingFlags.data();
    auto info =
        vulkanStructure<VkDescriptorSetLayoutCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO);
    info.pNext = &flagsInfo;
    info.flags = options.flags;
    info.bindingCount = uint32_t(bindings.size());
    info.pBindings = bindings.data();

    VulkanBindGroupLayout record;
    const VkResult result =
        vkCreateDescriptorSetLayout(device->device, &info, nullptr, &record.descriptorSetLayout);
    if (result != VK_SUCCESS) {
        OX_ERROR(logger(), function, "Error when creating bindgroup layout: {}", result);
        return {};
    }
    setObjectName(*device, VK_OBJECT_TYPE_DESCRIPTOR_SET_LAYOUT, uint64_t(record.descriptorSetLayout),
                  options.label);
    record.deviceHandle = deviceHandle;
    record.bindings = options.bindings;
    // Vulkan was given the caller's order; only the stored copy is sorted. Bindings given as 2, 0,
    // 1 are kept as 0, 1, 2, and entries with equal numbers keep their relative order.
    std::stable_sort(
        record.bindings.begin(), record.bindings.end(),
        [](const ResourceBindingLayout& a, const ResourceBindingLayout& b) { return a.binding < b.binding; });
    return m_bindGroupLayouts.emplace(std::move(record));
}

// Turns the per-type counts into a Vulkan descriptor pool. It serves callers and also
// createBindGroup, which makes its internal pools through it. Failure is logged and returns an
// empty handle.
Handle<BindGroupPool_t> VulkanResourceManager::createBindGroupPool(Handle<Device_t> deviceHandle,
                                                                   const BindGroupPoolOptions& options)
{
    constexpr const char* function = "OxGpu::VulkanResourceManager::createBindGroupPool";
    VulkanDevice* device = getDevice(deviceHandle);
    if (!device) {
        OX_ERROR(logger(), function, "Error when creating bindgroup pool: {}",
                 VK_ERROR_INITIALIZATION_FAILED);
        return {};
    }

    const std::pair<VkDescriptorType, uint16_t> counts[] = {
        {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, options.uniformBufferCount},
        {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, options.dynamicUniformBufferCount},
        {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, options.storageBufferCount},
        {VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, options.textureSamplerCount},
        {VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE, options.textureCount},
        {VK_DESCRIPTOR_TYPE_SAMPLER, options.samplerCount},
        {VK_DESCRIPTOR_TYPE_STORAGE_IMAGE, options.imageCount},
        {VK_DESCRIPTOR_TYPE_INPUT_ATTACHMENT, options.inputAttachmentCount},
        {VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR, options.accelerationStructureCount},
    };
    std::vector<VkDescriptorPoolSize> sizes;
    for (const auto& [type, count] : counts) {
        // Vulkan requires a descriptorCount above zero in each pool size, so types that were not
        // asked for are left out.
        if (count == 0)
            continue;
        // Without the feature, acceleration-structure descriptors are not a valid pool size.
        if (type == VK_DESCRIPTOR_TYPE_ACCELERATION_STRUCTURE_KHR &&
            !device->requestedFeatures.accelerationStructure)
            continue;
        sizes.push_back({type, count});
    }

    auto info = vulkanStructure<VkDescriptorPoolCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO);
    info.flags = options.flags;
    info.maxSets = options.maxBindGroups;
    info.poolSizeCount = uint32_t(sizes.size());
    info.pPoolSizes = sizes.data();

    VulkanBindGroupPool record;
    const VkResult result = vkCreateDescriptorPool(device->device, &info, nullptr, &record.descriptorPool);
    if (result != VK_SUCCESS) {
        OX_ERROR(logger(), function, "Error when creating bindgroup pool: {}", result);
        return {};
    }
    setObjectName(*device, VK_OBJECT_TYPE_DESCRIPTOR_POOL, uint64_t(record.descriptorPool), options.label);
    record.vulkanResourceManager = this;
    record.deviceHandle = deviceHandle;
    record.maxBindGroups = options.maxBindGroups;
    record.flags = options.flags;
    return m_bindGroupPools.emplace(std::move(record));
}

// Allocates one descriptor set from the caller's pool or an internal one, stores it as a bind
// group, lists it in its pool and writes the given resources. Device and layout must both resolve;
// otherwise nothing is allocated and the handle is empty.
Handle<BindGroup_t> VulkanResourceManager::createBindGroup(Handle<Device_t> deviceHandle,
                                                           const BindGroupOptions& options)
{
    constexpr const char* function = "OxGpu::VulkanResourceManager::createBindGroup";
    VulkanDevice* device = getDevice(deviceHandle);
    const VulkanBindGroupLayout* layout = getBindGroupLayout(options.layout);
    if (!device || !layout) {
        OX_ERROR(logger(), function, "Error when allocating descriptor set: {}",
                 VK_ERROR_INITIALIZATION_FAILED);
        return {};
    }
    const VkDescriptorSetLayout setLayout = layout->descriptorSetLayout;

    // Generation 0 marks a handle that names no pool, and so selects the device's internal pools.
    const bool callersPool = options.bindGroupPool.generation != 0;
    Handle<BindGroupPool_t> poolHandle = options.bindGroupPool;
    if (!callersPool) {
        if (device->bindGroupPools.empty()) {
            const Handle<BindGroupPool_t> created = createBindGroupPool(deviceHandle, internalPoolOptions());
            getDevice(deviceHandle)->bindGroupPools.push_back(created);
        }
        // Only the newest internal pool is tried. With pools A and B in the list, sets come from
        // B, and C is appended once B is exhausted.
        poolHandle = getDevice(deviceHandle)->bindGroupPools.back();
    }

    auto variableCount = vulkanStructure<VkDescriptorSetVariableDescriptorCountAllocateInfo>(
        VK_STRUCTURE_TYPE_DESCRIPTOR_SET_VARIABLE_DESCRIPTOR_COUNT_ALLOCATE_INFO);
    // This count has to match the descriptorSetCount of the allocation. The array it points at is
    // a single member of options, which outlives the calls to the lambda below.
    variableCount.descriptorSetCount = 1;
    variableCount.pDescriptorCounts = &options.maxVariableArrayLength;
    auto allocate = [&](Handle<BindGroupPool_t> pool, VkDescriptorSet* set) {
        const VulkanBindGroupPool* poolRecord = getBindGroupPool(pool);
        if (!poolRecord)
            return VK_ERROR_INITIALIZATION_FAILED;
        auto info =
            vulkanStructure<VkDescriptorSetAllocateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO);
        info.descriptorPool = poolRecord->descriptorPool;
        info.descriptorSetCount = 1;
        info.pSetLayouts = &setLayout;
        // A length of 0 leaves the structure unchained, which Vulkan treats as a variable count of
        // zero for layouts that have such a binding.
        if (options.maxVariableArrayLength != 0)
            info.pNext = &variableCount;
        return descriptorSetAllocator(getDevice(deviceHandle)->device, &info, set);
    };

    VkDescriptorSet descriptorSet = VK_NULL_HANDLE;
    VkResult result = allocate(poolHandle, &descriptorSet);
    if (outOfPool(result)) {
        // A caller's pool has a fixed size, so its exhaustion is final and falls through to the
        // failure return below.
        if (callersPool) {
            OX_ERROR(logger(), function, "BindGroupPool out of memory");
        } else {
            OX_INFO(logger(), function, "Internal BindGroup pool out of memory, creating additional pool");
            poolHandle = createBindGroupPool(deviceHandle, internalPoolOptions());
            getDevice(deviceHandle)->bindGroupPools.push_back(poolHandle);
            // There is one retry only. A layout that asks for more than a fresh pool holds, say 20
            // storage images against 8, can fail here again and is then reported as an error.
            result = allocate(poolHandle, &descriptorSet);
        }
    }
    if (result != VK_SUCCESS) {
        OX_ERROR(logger(), function, "Error when allocating descriptor set: {}", result);
        return {};
    }
    device = getDevice(deviceHandle);
    setObjectName(*device, VK_OBJECT_TYPE_DESCRIPTOR_SET, uint64_t(descriptorSet), options.label);

    // This lookup has to follow the allocation, since the retry may have replaced poolHandle.
    VulkanBindGroupPool* pool = getBindGroupPool(poolHandle);
    // This check and the next one only log; the bind group is still created.
    if (!options.implicitFree && !callersPool)
        OX_ERROR(logger(), function,
                 "BindGroups with explicit free option must not use internal pools since these can't be "
                 "reset. Please "
                 "provide a valid BindGroupPool handle or set implicitFree to true.");
    if (options.implicitFree && (pool->flags & VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT) == 0)
        OX_ERROR(
            logger(), function,
            "BindGroupPool does not support individual BindGroup free. Please change BindGroupPool creation "
            "flags or set implicitFree to false.");

    VulkanBindGroup record;
    record.descriptorSet = descriptorSet;
    record.bindGroupPool = poolHandle;
    record.vulkanResourceManager = this;
    record.deviceHandle = deviceHandle;
    // Freeing a set back to a pool without the free flag is invalid: such sets go with their pool.
    record.implicitFree =
        options.implicitFree && (pool->flags & VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT);
    const Handle<BindGroup_t> handle = m_bindGroups.emplace(std::move(record));
    pool->bindGroups.push_back(handle);

    VulkanBindGroup* bindGroup = getBindGroup(handle);
    // Descriptors are written only once the record is stored, one update per entry. With no
    // resources, the set stays unwritten.
    for (const BindGroupEntry& entry : options.resources)
        bindGroup->update(entry);
    return handle;
}

} // namespace OxGpu
