/*
 * Declares the move-only owner of a pipeline layout, which deletes the layout through the manager
 * when it is destroyed or assigned over.
 */
#pragma once

#include <OxGpu/Handle.h>
#include <OxGpu/PipelineLayoutOptions.h>

namespace OxGpu {

class VulkanResourceManager;

class PipelineLayout
{
public:
    PipelineLayout() = default;
    PipelineLayout(VulkanResourceManager* manager, Handle<Device_t> device,
                   const PipelineLayoutOptions& options);
    ~PipelineLayout();
    PipelineLayout(PipelineLayout&& other) noexcept;
    PipelineLayout& operator=(PipelineLayout&& other) noexcept;
    PipelineLayout(const PipelineLayout&) = delete;
    PipelineLayout& operator=(const PipelineLayout&) = delete;

    Handle<PipelineLayout_t> handle() const { return m_pipelineLayout; }
    bool isValid() const { return m_pipelineLayout.isValid(); }
    // Lets the object be passed where a bare handle is expected, as in the recorder's
    // setBindGroup. Ownership stays here, so the handle must not be used after this object is
    // gone.
    operator Handle<PipelineLayout_t>() const { return m_pipelineLayout; }

private:
    void release();

    VulkanResourceManager* m_api{nullptr};
    Handle<Device_t> m_device;
    Handle<PipelineLayout_t> m_pipelineLayout;
};

} // namespace OxGpu
