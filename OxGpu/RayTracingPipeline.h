/*
 * Declares the move-only owner of a ray-tracing pipeline handle.
 */
#pragma once

#include <OxGpu/Handle.h>

namespace OxGpu {

class VulkanResourceManager;

// Nothing in this system creates one; owners only hold and destroy it.
class RayTracingPipeline
{
public:
    RayTracingPipeline() = default;
    // Takes ownership of `handle`: the caller must not delete it or give it to a second owner.
    RayTracingPipeline(VulkanResourceManager* manager, Handle<Device_t> device,
                       Handle<RayTracingPipeline_t> handle);
    ~RayTracingPipeline();
    RayTracingPipeline(RayTracingPipeline&& other) noexcept;
    RayTracingPipeline& operator=(RayTracingPipeline&& other) noexcept;
    // With copies, two destructors would ask for the same pipeline to be deleted.
    RayTracingPipeline(const RayTracingPipeline&) = delete;
    RayTracingPipeline& operator=(const RayTracingPipeline&) = delete;

    Handle<RayTracingPipeline_t> handle() const { return m_handle; }
    bool isValid() const { return m_handle.isValid(); }

private:
    void release();

    // Not owned; it must still be alive when a valid handle is released.
    VulkanResourceManager* m_api{nullptr};
    Handle<Device_t> m_device;
    Handle<RayTracingPipeline_t> m_handle;
};

} // namespace OxGpu
