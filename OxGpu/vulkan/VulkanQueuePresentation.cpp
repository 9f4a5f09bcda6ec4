// Presentation half of the queue record: acquisition's counterpart, beside the swapchain code.
#include <OxGpu/vulkan/VulkanQueue.h>

#include <OxGpu/Logger.h>
#include <OxGpu/vulkan/VulkanPresentResult.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>
#include <OxGpu/vulkan/VulkanStructure.h>

#include <OxUtils/Logging.h>

namespace OxGpu {

// Presents one image per swapchain in a single call. The return value is the outcome of the whole
// call; lastPerSwapchainPresentResults tells the swapchains apart.
PresentResult VulkanQueue::present(const PresentOptions& options)
{
    constexpr const char* function = "OxGpu::VulkanQueue::present";
    presentWaitSemaphores.clear();
    swapchains.clear();
    imageIndices.clear();
    // Cleared before the early return below, so a present without a valid swapchain leaves no
    // results from the previous one behind.
    presentResults.clear();

    for (Handle<GpuSemaphore_t> handle : options.waitSemaphores) {
        if (const VulkanGpuSemaphore* semaphore = vulkanResourceManager->getGpuSemaphore(handle))
            presentWaitSemaphores.push_back(semaphore->semaphore);
    }
    for (const SwapchainPresentInfo& info : options.swapchainInfos) {
        // Swapchains and image indices are paired by position. If the first of two handles is
        // stale, the second swapchain takes position 0, and its result is found there too.
        if (const VulkanSwapchain* swapchain = vulkanResourceManager->getSwapchain(info.swapchain)) {
            swapchains.push_back(swapchain->swapchain);
            imageIndices.push_back(info.imageIndex);
        }
    }
    // Vulkan requires at least one swapchain; with none left there is nothing to show.
    if (swapchains.empty()) {
        OX_WARN(logger(), function, "No valid swapchain to present");
        return PresentResult::Success;
    }
    // Sized before its address is taken, because Vulkan writes one VkResult per swapchain through
    // pResults.
    presentResults.assign(swapchains.size(), VK_SUCCESS);

    auto presentInfo = vulkanStructure<VkPresentInfoKHR>(VK_STRUCTURE_TYPE_PRESENT_INFO_KHR);
    presentInfo.waitSemaphoreCount = static_cast<uint32_t>(presentWaitSemaphores.size());
    presentInfo.pWaitSemaphores = presentWaitSemaphores.data();
    presentInfo.swapchainCount = static_cast<uint32_t>(swapchains.size());
    presentInfo.pSwapchains = swapchains.data();
    presentInfo.pImageIndices = imageIndices.data();
    presentInfo.pResults = presentResults.data();
    return toPresentResult(vkQueuePresentKHR(queue, &presentInfo), function);
}

// Converts the stored codes anew on each call, so an unexpected error is logged again here. Empty
// before the first present.
std::vector<PresentResult> VulkanQueue::lastPerSwapchainPresentResults() const
{
    std::vector<PresentResult> results;
    results.reserve(presentResults.size());
    for (VkResult result : presentResults)
        results.push_back(toPresentResult(result, "OxGpu::VulkanQueue::lastPerSwapchainPresentResults"));
    return results;
}

} // namespace OxGpu
