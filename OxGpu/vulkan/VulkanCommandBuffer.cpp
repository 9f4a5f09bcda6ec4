/*
 * Opens and closes recording on a Vulkan command buffer, so commands belong between begin() and
 * finish(). Vulkan errors are logged and not returned, so callers get no failure signal.
 */
#include <OxGpu/vulkan/VulkanCommandBuffer.h>

#include <OxGpu/Logger.h>
#include <OxGpu/vulkan/VulkanEnums.h>
#include <OxGpu/vulkan/VulkanStructure.h>

#include <OxUtils/Logging.h>

namespace OxGpu {

void VulkanCommandBuffer::begin()
{
    // A secondary buffer inherits nothing: it is not tied to a render pass.
    auto inheritance =
        vulkanStructure<VkCommandBufferInheritanceInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_INHERITANCE_INFO);
    auto beginInfo = vulkanStructure<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
    // After one submission the buffer must be recorded again before it is resubmitted.
    beginInfo.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    // Vulkan requires inheritance info for a secondary buffer and ignores it for a primary one.
    if (commandLevel == CommandBufferLevel::Secondary)
        beginInfo.pInheritanceInfo = &inheritance;
    const VkResult result = vkBeginCommandBuffer(commandBuffer, &beginInfo);
    if (result != VK_SUCCESS)
        OX_ERROR(logger(), "OxGpu::VulkanCommandBuffer::begin",
                 "Unable to begin command buffer recording: {}", result);
}

void VulkanCommandBuffer::finish()
{
    // Errors met while recording also surface here, since vkCmd calls return nothing.
    const VkResult result = vkEndCommandBuffer(commandBuffer);
    if (result != VK_SUCCESS)
        OX_ERROR(logger(), "OxGpu::VulkanCommandBuffer::finish", "Unable to end command buffer recording: {}",
                 result);
}

} // namespace OxGpu
