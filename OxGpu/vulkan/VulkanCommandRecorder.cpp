/*
 * Records copies, blits and barriers into a Vulkan command buffer by translating OxGpu option
 * structs into their Vulkan counterparts. An operation looks up its handles in the resource
 * manager, builds the region or barrier structs locally and issues at most one vkCmd call. The
 * calls only record work, so the command buffer must already be recording, and the images must be
 * in the stated layouts when the commands execute. Barriers take one of two paths, depending on
 * whether the device loaded vkCmdPipelineBarrier2KHR.
 */
#include <OxGpu/vulkan/VulkanCommandRecorder.h>

#include <OxGpu/Logger.h>
#include <OxGpu/vulkan/VulkanEnums.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>
#include <OxGpu/vulkan/VulkanStructure.h>

#include <OxUtils/Logging.h>

namespace OxGpu {

namespace {

// The toVk overloads initialise by position, so the values must follow the member order of the
// Vulkan struct; swapping two integers would compile and address the wrong mip level or layer.
VkImageSubresourceLayers toVk(const TextureSubresourceLayers& layers)
{
    return {layers.aspectMask, layers.mipLevel, layers.baseArrayLayer, layers.layerCount};
}

VkOffset3D toVk(const Offset3D& offset)
{
    return {offset.x, offset.y, offset.z};
}

VkExtent3D toVk(const Extent3D& extent)
{
    return {extent.width, extent.height, extent.depth};
}

// Unlike the copy form above, a range can span mip levels: base level 2 with a count of 3 means
// levels 2, 3 and 4.
VkImageSubresourceRange toVk(const TextureSubresourceRange& range)
{
    return {range.aspectMask, range.baseMipLevel, range.levelCount, range.baseArrayLayer, range.layerCount};
}

} // namespace

// Every operation resolves its handles first; a null or stale one makes the command unrecordable,
// so it is logged and the command left out rather than handed to Vulkan as a null object.

void VulkanCommandRecorder::copyBuffer(const BufferCopy& copy)
{
    const VulkanBuffer* src = vulkanResourceManager->getBuffer(copy.src);
    const VulkanBuffer* dst = vulkanResourceManager->getBuffer(copy.dst);
    if (!src || !dst) {
        OX_ERROR(logger(), "OxGpu::VulkanCommandRecorder::copyBuffer",
                 "Invalid source or destination buffer");
        return;
    }
    // One region, in bytes: srcOffset 256, dstOffset 0 and byteSize 64 copy bytes 256 to 319 onto
    // bytes 0 to 63.
    const VkBufferCopy region{copy.srcOffset, copy.dstOffset, copy.byteSize};
    vkCmdCopyBuffer(commandBuffer, src->buffer, dst->buffer, 1, &region);
}

void VulkanCommandRecorder::copyBufferToTexture(const BufferToTextureCopy& copy)
{
    const VulkanBuffer* src = vulkanResourceManager->getBuffer(copy.srcBuffer);
    const VulkanTexture* dst = vulkanResourceManager->getTexture(copy.dstTexture);
    if (!src || !dst) {
        OX_ERROR(logger(), "OxGpu::VulkanCommandRecorder::copyBufferToTexture",
                 "Invalid source buffer or destination texture");
        return;
    }
    std::vector<VkBufferImageCopy> regions;
    regions.reserve(copy.regions.size());
    // Vulkan counts the row length and image height in texels, and zero means tightly packed to
    // the extent: for an extent 200 texels wide, 0 reads rows of 200, while 256 skips 56 texels
    // after each row.
    for (const BufferTextureCopyRegion& region : copy.regions)
        regions.push_back({region.bufferOffset, region.bufferRowLength, region.bufferTextureHeight,
                           toVk(region.textureSubResource), toVk(region.textureOffset),
                           toVk(region.textureExtent)});
    // The layout is cast, not translated, so the OxGpu enum values must equal the VkImageLayout
    // ones. Vulkan reads the region array during the call, so the local vector can go afterwards.
    // It also requires at least one region.
    vkCmdCopyBufferToImage(commandBuffer, src->buffer, dst->image,
                           static_cast<VkImageLayout>(copy.dstTextureLayout),
                           static_cast<uint32_t>(regions.size()), regions.data());
}

void VulkanCommandRecorder::copyTextureToTexture(const TextureToTextureCopy& copy)
{
    const VulkanTexture* src = vulkanResourceManager->getTexture(copy.srcTexture);
    const VulkanTexture* dst = vulkanResourceManager->getTexture(copy.dstTexture);
    if (!src || !dst) {
        OX_ERROR(logger(), "OxGpu::VulkanCommandRecorder::copyTextureToTexture",
                 "Invalid source or destination texture");
        return;
    }
    std::vector<VkImageCopy> regions;
    regions.reserve(copy.regions.size());
    // One extent serves both sides, so this path cannot scale; blitTexture takes separate corners
    // for source and destination.
    for (const TextureCopyRegion& region : copy.regions)
        regions.push_back({toVk(region.srcSubresource), toVk(region.srcOffset), toVk(region.dstSubresource),
                           toVk(region.dstOffset), toVk(region.extent)});
    vkCmdCopyImage(commandBuffer, src->image, static_cast<VkImageLayout>(copy.srcLayout), dst->image,
                   static_cast<VkImageLayout>(copy.dstLayout), static_cast<uint32_t>(regions.size()),
                   regions.data());
}

void VulkanCommandRecorder::blitTexture(const TextureBlitOptions& options)
{
    const VulkanTexture* src = vulkanResourceManager->getTexture(options.srcTexture);
    const VulkanTexture* dst = vulkanResourceManager->getTexture(options.dstTexture);
    if (!src || !dst) {
        OX_ERROR(logger(), "OxGpu::VulkanCommandRecorder::blitTexture",
                 "Invalid source or destination texture");
        return;
    }
    std::vector<VkImageBlit> regions;
    regions.reserve(options.regions.size());
    // Each side is given as two opposite corners, and the size ratio sets the scale: source
    // (0,0,0) to (256,256,1) onto destination (0,0,0) to (128,128,1) halves width and height.
    // Reversing one side's corners on an axis mirrors the image.
    for (const TextureBlitRegion& region : options.regions)
        regions.push_back({toVk(region.srcSubresource),
                           {toVk(region.srcOffsets[0]), toVk(region.srcOffsets[1])},
                           toVk(region.dstSubresource),
                           {toVk(region.dstOffsets[0]), toVk(region.dstOffsets[1])}});
    vkCmdBlitImage(commandBuffer, src->image, static_cast<VkImageLayout>(options.srcLayout), dst->image,
                   static_cast<VkImageLayout>(options.dstLayout), static_cast<uint32_t>(regions.size()),
                   regions.data(), static_cast<VkFilter>(options.scalingFilter));
}

void VulkanCommandRecorder::memoryBarrier(const MemoryBarrierOptions& options)
{
    const VulkanDevice* device = vulkanResourceManager->getDevice(deviceHandle);
    if (!device)
        return;
    // The device constructor loads this entry point only when synchronization2 is supported and
    // enabled, so the pointer doubles as the feature test.
    if (device->vkCmdPipelineBarrier2KHR) {
        std::vector<VkMemoryBarrier2> barriers;
        barriers.reserve(options.memoryBarriers.size());
        for (const MemoryBarrier& barrier : options.memoryBarriers) {
            auto vkBarrier = vulkanStructure<VkMemoryBarrier2>(VK_STRUCTURE_TYPE_MEMORY_BARRIER_2);
            // Synchronization2 keeps the stages in each barrier, so the one stage pair from the
            // options is repeated in all of them.
            vkBarrier.srcStageMask = options.srcStages;
            vkBarrier.srcAccessMask = barrier.srcAccess;
            vkBarrier.dstStageMask = options.dstStages;
            vkBarrier.dstAccessMask = barrier.dstAccess;
            barriers.push_back(vkBarrier);
        }
        auto dependency = vulkanStructure<VkDependencyInfo>(VK_STRUCTURE_TYPE_DEPENDENCY_INFO);
        dependency.memoryBarrierCount = static_cast<uint32_t>(barriers.size());
        dependency.pMemoryBarriers = barriers.data();
        device->vkCmdPipelineBarrier2KHR(commandBuffer, &dependency);
        return;
    }
    std::vector<VkMemoryBarrier> barriers;
    barriers.reserve(options.memoryBarriers.size());
    for (const MemoryBarrier& barrier : options.memoryBarriers) {
        auto vkBarrier = vulkanStructure<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
        // Classic barriers hold 32-bit access and stage masks while synchronization2 uses 64-bit
        // ones, so the values go through conversion helpers instead of plain assignment.
        vkBarrier.srcAccessMask = accessFlagsToVkAccessFlagBits(barrier.srcAccess);
        vkBarrier.dstAccessMask = accessFlagsToVkAccessFlagBits(barrier.dstAccess);
        barriers.push_back(vkBarrier);
    }
    // Here the stages belong to the command and apply to the whole barrier list.
    vkCmdPipelineBarrier(commandBuffer, pipelineStageFlagsToVkPipelineStageFlagBits(options.srcStages),
                         pipelineStageFlagsToVkPipelineStageFlagBits(options.dstStages), 0,
                         static_cast<uint32_t>(barriers.size()), barriers.data(), 0, nullptr, 0, nullptr);
}

void VulkanCommandRecorder::textureMemoryBarrier(const TextureMemoryBarrierOptions& options)
{
    const VulkanDevice* device = vulkanResourceManager->getDevice(deviceHandle);
    const VulkanTexture* texture = vulkanResourceManager->getTexture(options.texture);
    if (!device || !texture) {
        OX_ERROR(logger(), "OxGpu::VulkanCommandRecorder::textureMemoryBarrier", "Invalid texture");
        return;
    }
    if (device->vkCmdPipelineBarrier2KHR) {
        auto barrier = vulkanStructure<VkImageMemoryBarrier2>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER_2);
        barrier.srcStageMask = options.srcStages;
        barrier.srcAccessMask = options.srcMask;
        barrier.dstStageMask = options.dstStages;
        barrier.dstAccessMask = options.dstMask;
        // The old layout must match the image's current one or be undefined, which lets Vulkan
        // discard the contents.
        barrier.oldLayout = static_cast<VkImageLayout>(options.oldLayout);
        barrier.newLayout = static_cast<VkImageLayout>(options.newLayout);
        // Equal family indices leave ownership alone; differing ones make this one half of an
        // ownership transfer, which needs a matching barrier on the other queue.
        barrier.srcQueueFamilyIndex = options.srcQueueTypeIndex;
        barrier.dstQueueFamilyIndex = options.dstQueueTypeIndex;
        barrier.image = texture->image;
        barrier.subresourceRange = toVk(options.range);
        auto dependency = vulkanStructure<VkDependencyInfo>(VK_STRUCTURE_TYPE_DEPENDENCY_INFO);
        dependency.imageMemoryBarrierCount = 1;
        dependency.pImageMemoryBarriers = &barrier;
        device->vkCmdPipelineBarrier2KHR(commandBuffer, &dependency);
        return;
    }
    // Same transition through the classic command: layouts, family indices and range carry over
    // unchanged, and only the masks are converted.
    auto barrier = vulkanStructure<VkImageMemoryBarrier>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER);
    barrier.srcAccessMask = accessFlagsToVkAccessFlagBits(options.srcMask);
    barrier.dstAccessMask = accessFlagsToVkAccessFlagBits(options.dstMask);
    barrier.oldLayout = static_cast<VkImageLayout>(options.oldLayout);
    barrier.newLayout = static_cast<VkImageLayout>(options.newLayout);
    barrier.srcQueueFamilyIndex = options.srcQueueTypeIndex;
    barrier.dstQueueFamilyIndex = options.dstQueueTypeIndex;
    barrier.image = texture->image;
    barrier.subresourceRange = toVk(options.range);
    vkCmdPipelineBarrier(commandBuffer, pipelineStageFlagsToVkPipelineStageFlagBits(options.srcStages),
                         pipelineStageFlagsToVkPipelineStageFlagBits(options.dstStages), 0, 0, nullptr, 0,
                         nullptr, 1, &barrier);
}

} // namespace OxGpu
