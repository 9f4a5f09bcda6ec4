/*
 * Turns one BindGroupEntry into a single descriptor write and applies it immediately. Handles are
 * resolved through the resource manager, and the kind of binding the entry holds decides which
 * payload struct is filled and linked to the write. Nothing is written when the set is null, the
 * device does not resolve or the binding kind has no branch.
 */
#include <OxGpu/vulkan/VulkanBindGroup.h>

#include <OxGpu/Logger.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>
#include <OxGpu/vulkan/VulkanStructure.h>
#include <OxUtils/Logging.h>

namespace OxGpu {

void VulkanBindGroup::update(const BindGroupEntry& entry)
{
    if (!descriptorSet) {
        OX_ERROR(logger(), "OxGpu::VulkanBindGroup::update",
                 "BindGroup Vulkan Handle is NULL, unable to update. This can happen if the BindGroupPool "
                 "has been "
                 "reset.");
        return;
    }
    VulkanResourceManager* api = vulkanResourceManager;
    const VulkanDevice* device = api->getDevice(deviceHandle);
    if (!device)
        return;

    auto write = vulkanStructure<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET);
    write.dstSet = descriptorSet;
    write.dstBinding = entry.binding;
    write.dstArrayElement = entry.arrayElement;
    // One descriptor per call: filling a four-element array binding takes four entries, with
    // arrayElement 0 to 3.
    write.descriptorCount = 1;
    // The cast keeps the numeric value, so the resource type enum has to use the same numbers as
    // VkDescriptorType.
    write.descriptorType = VkDescriptorType(entry.resource.type());

    // The payload structs sit at function scope because the write stores only pointers to them;
    // declared inside a branch, they would be gone before the final call reads them.
    VkDescriptorImageInfo imageInfo{};
    VkDescriptorBufferInfo bufferInfo{};
    auto accelerationInfo = vulkanStructure<VkWriteDescriptorSetAccelerationStructureKHR>(
        VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET_ACCELERATION_STRUCTURE_KHR);
    VkAccelerationStructureKHR accelerationStructure = VK_NULL_HANDLE;

    auto viewOf = [api](Handle<TextureView_t> handle) {
        const VulkanTextureView* view = api->getTextureView(handle);
        return view ? view->imageView : VK_NULL_HANDLE;
    };
    auto samplerOf = [api](Handle<Sampler_t> handle) {
        const VulkanSampler* sampler = api->getSampler(handle);
        return sampler ? sampler->sampler : VK_NULL_HANDLE;
    };
    // Fills the shared bufferInfo by reference. The 32-bit size 0xFFFFFFFF means "to the end of
    // the buffer" and must be translated, since widened to 64 bits it would be a literal
    // 4294967295 bytes, not VK_WHOLE_SIZE. Offset 256 with that size covers byte 256 onwards.
    auto bufferOf = [api, &bufferInfo](Handle<Buffer_t> handle, uint32_t offset, uint32_t size) {
        const VulkanBuffer* buffer = api->getBuffer(handle);
        bufferInfo.buffer = buffer ? buffer->buffer : VK_NULL_HANDLE;
        bufferInfo.offset = offset;
        bufferInfo.range = size == 0xFFFFFFFF ? VK_WHOLE_SIZE : size;
    };

    const BindingResource& resource = entry.resource;
    if (const auto* sampler = resource.get<SamplerBinding>()) {
        imageInfo.sampler = samplerOf(sampler->sampler);
        write.pImageInfo = &imageInfo;
    } else if (const auto* combined = resource.get<TextureViewSamplerBinding>()) {
        imageInfo.imageView = viewOf(combined->textureView);
        imageInfo.imageLayout = VkImageLayout(combined->layout);
        imageInfo.sampler = samplerOf(combined->sampler);
        write.pImageInfo = &imageInfo;
    } else if (const auto* sampled = resource.get<TextureViewBinding>()) {
        imageInfo.imageView = viewOf(sampled->textureView);
        imageInfo.imageLayout = VkImageLayout(sampled->layout);
        write.pImageInfo = &imageInfo;
    } else if (const auto* storage = resource.get<ImageBinding>()) {
        imageInfo.imageView = viewOf(storage->textureView);
        imageInfo.imageLayout = VkImageLayout(storage->layout);
        write.pImageInfo = &imageInfo;
    } else if (const auto* input = resource.get<InputAttachmentBinding>()) {
        imageInfo.imageView = viewOf(input->textureView);
        imageInfo.imageLayout = VkImageLayout(input->layout);
        write.pImageInfo = &imageInfo;
    } else if (const auto* uniform = resource.get<UniformBufferBinding>()) {
        bufferOf(uniform->buffer, uniform->offset, uniform->size);
        write.pBufferInfo = &bufferInfo;
    } else if (const auto* storageBuffer = resource.get<StorageBufferBinding>()) {
        bufferOf(storageBuffer->buffer, storageBuffer->offset, storageBuffer->size);
        write.pBufferInfo = &bufferInfo;
    } else if (const auto* dynamicUniform = resource.get<DynamicUniformBufferBinding>()) {
        // This offset is only the base; Vulkan adds the dynamic offset at bind time. With offset
        // 0, size 256 and a dynamic offset of 512, the shader sees bytes 512 to 767.
        bufferOf(dynamicUniform->buffer, dynamicUniform->offset, dynamicUniform->size);
        write.pBufferInfo = &bufferInfo;
    } else if (const auto* structure = resource.get<AccelerationStructureBinding>()) {
        const VulkanAccelerationStructure* record =
            api->getAccelerationStructure(structure->accelerationStructure);
        accelerationStructure = record ? record->accelerationStructure : VK_NULL_HANDLE;
        accelerationInfo.accelerationStructureCount = 1;
        accelerationInfo.pAccelerationStructures = &accelerationStructure;
        // Acceleration structures travel in the pNext chain, and Vulkan requires
        // accelerationStructureCount to equal descriptorCount, here both 1.
        write.pNext = &accelerationInfo;
    } else {
        return; // texel buffers and dynamic storage buffers have no resource shape: nothing to write
    }
    // Vulkan consumes the payloads during this call, so the locals may go out of scope afterwards.
    vkUpdateDescriptorSets(device->device, 1, &write, 0, nullptr);
}

} // namespace OxGpu
