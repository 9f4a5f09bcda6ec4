/*
 * Resets a fence or blocks on it, looking the device up from its handle on each call; when the
 * lookup yields null, no Vulkan call is made.
 */
#include <OxGpu/vulkan/VulkanFence.h>

#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <cstdint>

namespace OxGpu {

void VulkanFence::reset()
{
    if (const VulkanDevice* device =
            vulkanResourceManager->liveDevice(deviceHandle, "OxGpu::VulkanFence::reset"))
        vkResetFences(device->device, 1, &fence);
}

void VulkanFence::wait()
{
    if (const VulkanDevice* device =
            vulkanResourceManager->liveDevice(deviceHandle, "OxGpu::VulkanFence::wait"))
        vkWaitForFences(device->device, 1, &fence, VK_TRUE, UINT64_MAX);
}

} // namespace OxGpu
