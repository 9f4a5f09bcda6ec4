#pragma once

#include <OxGpuUtils/FrameResources.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace OxGpu {
class Device;
}

namespace OxGpuUtils {

// Takes over GPU objects released while frames are in flight and destroys them once every
// frame slot that might still use them has completed. Used from one thread; only the frame
// index is advanced atomically.
class ResourceDeleter
{
public:
    // framesInFlight: the number of frame slots the renderer cycles through, 1 to 64.
    ResourceDeleter(OxGpu::Device* device, uint64_t framesInFlight);
    ~ResourceDeleter();
    ResourceDeleter(const ResourceDeleter&) = delete;
    ResourceDeleter& operator=(const ResourceDeleter&) = delete;

    // The bucket of the current frame, made on first use; valid until a bucket is added or removed.
    FrameResources& resourcesForCurrentFrame();
    // Called once the GPU work of frameSlot has been waited for; frameSlot < framesInFlight.
    void frameCompleted(uint64_t frameSlot);
    void advanceFrame();
    // Waits for the device to be idle, then destroys everything held at once, without warnings.
    void deleteAll();
    void destroyResources(FrameResources& resources);

    uint64_t currentFrameIndex() const { return m_currentFrameIndex.load(); }
    const std::vector<FrameResources>& frames() const { return m_frames; }

private:
    OxGpu::Device* m_device;
    std::atomic<uint64_t> m_currentFrameIndex{0};
    std::vector<FrameResources> m_frames;
    bool m_deletingAll{false};
    uint64_t m_framesInFlight;
};

} // namespace OxGpuUtils
