/*
 * Declares the move-only owner of a bind group layout, the description that bind groups are
 * created against.
 */
#pragma once

#include <OxGpu/BindGroupLayoutOptions.h>
#include <OxGpu/Handle.h>

namespace OxGpu {

class VulkanResourceManager;

class BindGroupLayout
{
public:
    // Yields an empty object whose isValid is false; a usable one can be move-assigned in later.
    BindGroupLayout() = default;
    BindGroupLayout(VulkanResourceManager* manager, Handle<Device_t> device,
                    const BindGroupLayoutOptions& options);
    ~BindGroupLayout();
    BindGroupLayout(BindGroupLayout&& other) noexcept;
    BindGroupLayout& operator=(BindGroupLayout&& other) noexcept;
    BindGroupLayout(const BindGroupLayout&) = delete;
    BindGroupLayout& operator=(const BindGroupLayout&) = delete;

    Handle<BindGroupLayout_t> handle() const { return m_handle; }
    bool isValid() const { return m_handle.isValid(); }
    // Allows the wrapper itself to be assigned to BindGroupOptions::layout, which stores just the
    // handle.
    operator Handle<BindGroupLayout_t>() const { return m_handle; }

private:
    void release();

    VulkanResourceManager* m_api{nullptr};
    Handle<Device_t> m_device;
    Handle<BindGroupLayout_t> m_handle;
};

} // namespace OxGpu
