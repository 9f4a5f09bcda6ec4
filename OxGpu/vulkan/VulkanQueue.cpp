/*
 * Turns a submission described by handles into one vkQueueSubmit call. Handles are resolved
 * through the resource manager into the queue's scratch lists, and the submit info points straight
 * into those lists.
 */
#include <OxGpu/vulkan/VulkanQueue.h>

#include <OxGpu/vulkan/VulkanResourceManager.h>
#include <OxGpu/vulkan/VulkanStructure.h>

namespace OxGpu {

void VulkanQueue::submit(const SubmitOptions& options)
{
    // Clearing keeps the capacity from earlier submissions, but without it their semaphores and
    // command buffers would be submitted again.
    waitSemaphores.clear();
    waitStages.clear();
    signalSemaphores.clear();
    commandBuffers.clear();

    // Stale or null handles are left out; the rest is submitted.
    for (Handle<GpuSemaphore_t> handle : options.waitSemaphores) {
        if (const VulkanGpuSemaphore* semaphore = vulkanResourceManager->getGpuSemaphore(handle)) {
            waitSemaphores.push_back(semaphore->semaphore);
            // Vulkan reads one stage mask per wait semaphore, so both lists grow in the same
            // branch and a skipped handle cannot shift them apart.
            waitStages.push_back(VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT);
        }
    }
    for (Handle<CommandBuffer_t> handle : options.commandBuffers) {
        if (const VulkanCommandBuffer* commandBuffer = vulkanResourceManager->getCommandBuffer(handle))
            commandBuffers.push_back(commandBuffer->commandBuffer);
    }
    for (Handle<GpuSemaphore_t> handle : options.signalSemaphores) {
        if (const VulkanGpuSemaphore* semaphore = vulkanResourceManager->getGpuSemaphore(handle))
            signalSemaphores.push_back(semaphore->semaphore);
    }
    const VulkanFence* fence = vulkanResourceManager->getFence(options.signalFence);

    auto submitInfo = vulkanStructure<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO);
    submitInfo.waitSemaphoreCount = uint32_t(waitSemaphores.size());
    submitInfo.pWaitSemaphores = waitSemaphores.data();
    submitInfo.pWaitDstStageMask = waitStages.data();
    submitInfo.commandBufferCount = uint32_t(commandBuffers.size());
    submitInfo.pCommandBuffers = commandBuffers.data();
    submitInfo.signalSemaphoreCount = uint32_t(signalSemaphores.size());
    submitInfo.pSignalSemaphores = signalSemaphores.data();
    // The lists must stay unchanged until this call returns. A fence handle that does not resolve
    // submits without a fence.
    vkQueueSubmit(queue, 1, &submitInfo, fence ? fence->fence : VK_NULL_HANDLE);
}

void VulkanQueue::waitUntilIdle()
{
    vkQueueWaitIdle(queue);
}

} // namespace OxGpu
