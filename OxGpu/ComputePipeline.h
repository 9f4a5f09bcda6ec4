/*
 * Declares the move-only owner of a compute pipeline handle. Copying is deleted because two owners
 * would each delete the same pipeline.
 */
#pragma once

#include <OxGpu/Handle.h>

namespace OxGpu {

class VulkanResourceManager;

// Nothing in this system creates one; owners only hold and destroy it.
class ComputePipeline
{
public:
    ComputePipeline() = default;
    // Takes ownership of the handle; the caller must not delete it as well.
    ComputePipeline(VulkanResourceManager* manager, Handle<Device_t> device,
                    Handle<ComputePipeline_t> handle);
    ~ComputePipeline();
    ComputePipeline(ComputePipeline&& other) noexcept;
    ComputePipeline& operator=(ComputePipeline&& other) noexcept;
    ComputePipeline(const ComputePipeline&) = delete;
    ComputePipeline& operator=(const ComputePipeline&) = delete;

    Handle<ComputePipeline_t> handle() const { return m_handle; }
    bool isValid() const { return m_handle.isValid(); }

private:
    void release();

    // Borrowed; must outlive this object.
    VulkanResourceManager* m_api{nullptr};
    Handle<Device_t> m_device;
    Handle<ComputePipeline_t> m_handle;
};

} // namespace OxGpu
