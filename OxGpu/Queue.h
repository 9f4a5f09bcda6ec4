/*
 * Declares a copyable queue object that carries a handle and a copy of the queue's properties. The
 * properties can be read without the manager, while submitting, waiting and presenting look up the
 * manager's record on each call. Copies refer to the same queue, and destroying one frees nothing.
 */
#pragma once

#include <OxGpu/Enums.h>
#include <OxGpu/Handle.h>
#include <OxGpu/PresentOptions.h>
#include <OxGpu/QueueDescription.h>
#include <OxGpu/SubmitOptions.h>
#include <OxGpu/TextureOptions.h>

#include <cstdint>
#include <vector>

namespace OxGpu {

class VulkanResourceManager;
struct VulkanQueue;

// A plain value; its record lives as long as the manager.
class Queue
{
public:
    Queue() = default;
    Queue(VulkanResourceManager* manager, Handle<Device_t> device, const QueueDescription& description);

    Handle<Queue_t> handle() const { return m_queue; }
    Flags flags() const { return m_flags; }
    uint32_t timestampValidBits() const { return m_timestampValidBits; }
    Extent3D imageTransferGranularity() const { return m_imageTransferGranularity; }
    uint32_t queueTypeIndex() const { return m_queueTypeIndex; }

    void submit(const SubmitOptions& options);
    void waitUntilIdle();
    PresentResult present(const PresentOptions& options);
    // Empty when the queue has no record.
    std::vector<PresentResult> lastPerSwapchainPresentResults() const;

private:
    VulkanQueue* record(const char* function) const;

    // Not owned; null in a default-constructed queue, which the methods test for. Otherwise it
    // must outlive every use of the queue that looks up the record.
    VulkanResourceManager* m_api{nullptr};
    Handle<Device_t> m_device;
    Handle<Queue_t> m_queue;
    Flags m_flags{0};
    uint32_t m_timestampValidBits{0};
    Extent3D m_imageTransferGranularity;
    uint32_t m_queueTypeIndex{0};
};

} // namespace OxGpu
