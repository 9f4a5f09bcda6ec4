/*
 * Hands out command recorders backed by Vulkan command buffers. A recorder request picks a queue,
 * makes sure a command pool exists for that queue's family, and then obtains a buffer, either by
 * taking an idle one or by allocating from the pool. The device record holds the shared state: the
 * pools indexed by family and the list of idle buffers. The pool has to exist before a buffer is
 * requested, because the buffer step does not create one.
 */
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <OxGpu/vulkan/VulkanStructure.h>

#include <OxGpu/Logger.h>
#include <OxGpu/vulkan/VulkanEnums.h>

#include <OxUtils/Logging.h>

#include <algorithm>
#include <iterator>

namespace OxGpu {

// Failures return an empty handle. A pool created on the way stays in the device record for later
// recorders of the same family.
Handle<CommandRecorder_t> VulkanResourceManager::createCommandRecorder(Handle<Device_t> deviceHandle,
                                                                       const CommandRecorderOptions& options)
{
    constexpr const char* function = "OxGpu::VulkanResourceManager::createCommandRecorder";
    VulkanDevice* device = getDevice(deviceHandle);
    if (!device) {
        OX_ERROR(logger(), function, "Could not find a valid device");
        return {};
    }

    const QueueDescription* queue = nullptr;
    if (options.queue.isValid()) {
        for (const QueueDescription& description : device->queueDescriptionsList) {
            if (description.queue == options.queue) {
                queue = &description;
                break;
            }
        }
        if (!queue) {
            OX_ERROR(logger(), function, "Cannot find requested queue for device");
            return {};
        }
    } else {
        if (device->queueDescriptionsList.empty()) {
            OX_ERROR(logger(), function, "No more queue descriptors available for device");
            return {};
        }
        // Without a requested queue, the first one in the device's list is used.
        queue = &device->queueDescriptionsList.front();
    }
    const QueueDescription queueDescription = *queue;
    const uint32_t family = queueDescription.queueTypeIndex;
    // Pools are indexed by queue family. For family 2 and an empty list this makes three entries,
    // of which 0 and 1 stay null until a recorder needs them.
    if (family >= device->commandPools.size())
        device->commandPools.resize(family + 1, VK_NULL_HANDLE);

    if (device->commandPools[family] == VK_NULL_HANDLE) {
        auto poolInfo = vulkanStructure<VkCommandPoolCreateInfo>(VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO);
        poolInfo.queueFamilyIndex = family;
        // Idle command buffers are reset one by one to be recorded again.
        poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
        VkCommandPool pool = VK_NULL_HANDLE;
        const VkResult result = vkCreateCommandPool(device->device, &poolInfo, nullptr, &pool);
        if (result != VK_SUCCESS) {
            OX_ERROR(logger(), function, "Error when creating command pool for queue family {}: {}", family,
                     result);
            return {};
        }
        device->commandPools[family] = pool;
    }
    const VkCommandPool pool = device->commandPools[family];

    const Handle<CommandBuffer_t> commandBufferHandle =
        createCommandBuffer(deviceHandle, queueDescription, options.level);
    const VulkanCommandBuffer* commandBuffer = getCommandBuffer(commandBufferHandle);
    if (!commandBuffer)
        return {};
    return m_commandRecorders.emplace(
        VulkanCommandRecorder{pool, commandBuffer->commandBuffer, commandBufferHandle, this, deviceHandle});
}

// Reuses an idle buffer with the same pool and level, and allocates a new one otherwise. A buffer
// belongs to the pool it was allocated from and its level is fixed at allocation, so both have to
// match.
Handle<CommandBuffer_t> VulkanResourceManager::createCommandBuffer(Handle<Device_t> deviceHandle,
                                                                   const QueueDescription& queueDescription,
                                                                   CommandBufferLevel level)
{
    constexpr const char* function = "OxGpu::VulkanResourceManager::createCommandBuffer";
    VulkanDevice* device = getDevice(deviceHandle);
    const uint32_t family = queueDescription.queueTypeIndex;
    if (!device || family >= device->commandPools.size() || device->commandPools[family] == VK_NULL_HANDLE) {
        OX_ERROR(logger(), function, "No command pool for queue family {}", family);
        return {};
    }
    const VkCommandPool pool = device->commandPools[family];
    auto& idle = device->idleCommandBuffers;
    const auto reusable = std::find_if(idle.rbegin(), idle.rend(), [pool, level](const auto& candidate) {
        return candidate.pool == pool && candidate.level == level;
    });
    if (reusable != idle.rend()) {
        const VkCommandBuffer commandBuffer = reusable->commandBuffer;
        // erase needs a forward iterator, and base() of a reverse iterator points one element past
        // its target. For a match at index 2, reusable.base() is index 3 and
        // std::next(reusable).base() is index 2. Without the erase, the same buffer could be
        // handed out twice.
        idle.erase(std::next(reusable).base());
        return m_commandBuffers.emplace(
            VulkanCommandBuffer{commandBuffer, pool, level, this, deviceHandle, {}});
    }
    auto allocateInfo =
        vulkanStructure<VkCommandBufferAllocateInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
    allocateInfo.commandPool = pool;
    allocateInfo.level = static_cast<VkCommandBufferLevel>(level);
    allocateInfo.commandBufferCount = 1;
    VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
    const VkResult result = vkAllocateCommandBuffers(device->device, &allocateInfo, &commandBuffer);
    if (result != VK_SUCCESS) {
        OX_ERROR(logger(), function, "Error when creating allocating command buffers: {}", result);
        return {};
    }
    return m_commandBuffers.emplace(VulkanCommandBuffer{commandBuffer, pool, level, this, deviceHandle, {}});
}

} // namespace OxGpu
