#pragma once

#include <OxGpu/FenceOptions.h>
#include <OxGpu/Handle.h>

namespace OxGpu {

class VulkanResourceManager;

// What a submission signals and the CPU waits on.
class Fence
{
public:
    Fence() = default;
    Fence(VulkanResourceManager* manager, Handle<Device_t> device, const FenceOptions& options);
    ~Fence();
    Fence(Fence&& other) noexcept;
    Fence& operator=(Fence&& other) noexcept;
    Fence(const Fence&) = delete;
    Fence& operator=(const Fence&) = delete;

    Handle<Fence_t> handle() const { return m_fence; }
    bool isValid() const { return m_fence.isValid(); }
    operator Handle<Fence_t>() const { return m_fence; }

    // Both do nothing on a null fence; wait blocks without a time limit. Neither reports errors.
    void reset();
    void wait();

private:
    void release();

    VulkanResourceManager* m_api{nullptr};
    Handle<Device_t> m_device;
    Handle<Fence_t> m_fence;
};

} // namespace OxGpu
