#pragma once

#include <OxGpu/Enums.h>
#include <OxGpu/PresentOptions.h>
#include <OxGpu/SubmitOptions.h>

#include <vulkan/vulkan.h>

#include <vector>

namespace OxGpu {

class VulkanResourceManager;

// Queue records live as long as the manager. The scratch lists are reused by every submission
// and presentation, which makes both non-reentrant per queue.
struct VulkanQueue {
    void submit(const SubmitOptions &options);
    void waitUntilIdle();
    PresentResult present(const PresentOptions &options);
    std::vector<PresentResult> lastPerSwapchainPresentResults() const;

    VkQueue queue{ VK_NULL_HANDLE };
    VulkanResourceManager *vulkanResourceManager{ nullptr };
    std::vector<VkSemaphore> waitSemaphores;
    std::vector<VkPipelineStageFlags> waitStages;
    std::vector<VkSemaphore> signalSemaphores;
    std::vector<VkCommandBuffer> commandBuffers;
    std::vector<VkSemaphore> presentWaitSemaphores;
    std::vector<VkSwapchainKHR> swapchains;
    std::vector<uint32_t> imageIndices;
    std::vector<VkResult> presentResults;
};

} // namespace OxGpu
