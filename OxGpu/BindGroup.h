/*
 * Declares the move-only owner of a bind group, which can be rewritten entry by entry after
 * creation.
 */
#pragma once

#include <OxGpu/BindGroupOptions.h>
#include <OxGpu/Handle.h>

namespace OxGpu {

class VulkanResourceManager;

// Copying is deleted because two owners of one handle would both delete it.
class BindGroup
{
public:
    BindGroup() = default;
    BindGroup(VulkanResourceManager* manager, Handle<Device_t> device, const BindGroupOptions& options);
    ~BindGroup();
    BindGroup(BindGroup&& other) noexcept;
    BindGroup& operator=(BindGroup&& other) noexcept;
    BindGroup(const BindGroup&) = delete;
    BindGroup& operator=(const BindGroup&) = delete;

    Handle<BindGroup_t> handle() const { return m_handle; }
    bool isValid() const { return m_handle.isValid(); }
    // Passes a non-owning handle, so the wrapper must outlive the uses of it.
    operator Handle<BindGroup_t>() const { return m_handle; }

    void update(const BindGroupEntry& entry);

private:
    void release();

    VulkanResourceManager* m_api{nullptr};
    Handle<Device_t> m_device;
    Handle<BindGroup_t> m_handle;
};

} // namespace OxGpu
