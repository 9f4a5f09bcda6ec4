/*
 * Forwards queue calls to the record the manager keeps for the queue handle. Submitting, waiting
 * and presenting go through record(), which gives null for a default-constructed queue, a handle
 * without a record or a device that is no longer live. The first two then do nothing, while
 * present still has to return a result.
 */
#include <OxGpu/Queue.h>

#include <OxGpu/vulkan/VulkanResourceManager.h>

namespace OxGpu {

Queue::Queue(VulkanResourceManager* manager, Handle<Device_t> device, const QueueDescription& description)
    : m_api(manager), m_device(device), m_queue(description.queue), m_flags(description.flags),
      m_timestampValidBits(description.timestampValidBits),
      m_imageTransferGranularity(description.minImageTransferGranularity),
      m_queueTypeIndex(description.queueTypeIndex)
{
}

// A queue is a copyable value and may outlive its device; its record outlives the device too,
// but its VkQueue does not.
VulkanQueue* Queue::record(const char* function) const
{
    VulkanQueue* queue = m_api ? m_api->getQueue(m_queue) : nullptr;
    // The device is checked only once a record was found; `function` tells the check which public
    // call is asking.
    return queue && m_api->liveDevice(m_device, function) ? queue : nullptr;
}

void Queue::submit(const SubmitOptions& options)
{
    if (VulkanQueue* queue = record("OxGpu::Queue::submit"))
        queue->submit(options);
}

void Queue::waitUntilIdle()
{
    if (VulkanQueue* queue = record("OxGpu::Queue::waitUntilIdle"))
        queue->waitUntilIdle();
}

PresentResult Queue::present(const PresentOptions& options)
{
    VulkanQueue* queue = record("OxGpu::Queue::present");
    // Without a usable queue the caller sees DeviceLost, even if the queue was default-constructed
    // and never had a device.
    return queue ? queue->present(options) : PresentResult::DeviceLost;
}

std::vector<PresentResult> Queue::lastPerSwapchainPresentResults() const
{
    // Skips the device check, so the results of the last present can still be read after the
    // device is gone.
    VulkanQueue* queue = m_api ? m_api->getQueue(m_queue) : nullptr;
    return queue ? queue->lastPerSwapchainPresentResults() : std::vector<PresentResult>{};
}

} // namespace OxGpu
