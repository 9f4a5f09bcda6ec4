/*
 * Declares a move-only owner for one acceleration structure, whose lifetime ends with the wrapper
 * or when another is move-assigned over it.
 */
#pragma once

#include <OxGpu/AccelerationStructureOptions.h>
#include <OxGpu/Handle.h>

namespace OxGpu {

class VulkanResourceManager;

// A valid m_handle implies a non-null m_api, because both are set and cleared together.
class AccelerationStructure
{
public:
    AccelerationStructure() = default;
    AccelerationStructure(VulkanResourceManager* manager, Handle<Device_t> device,
                          const AccelerationStructureOptions& options);
    ~AccelerationStructure();
    AccelerationStructure(AccelerationStructure&& other) noexcept;
    AccelerationStructure& operator=(AccelerationStructure&& other) noexcept;
    AccelerationStructure(const AccelerationStructure&) = delete;
    AccelerationStructure& operator=(const AccelerationStructure&) = delete;

    Handle<AccelerationStructure_t> handle() const { return m_handle; }
    bool isValid() const { return m_handle.isValid(); }
    // Lets the wrapper be passed where a handle is expected; the copy does not own the structure
    // and dangles once the wrapper is gone.
    operator Handle<AccelerationStructure_t>() const { return m_handle; }

private:
    void release();

    VulkanResourceManager* m_api{nullptr};
    Handle<Device_t> m_device;
    Handle<AccelerationStructure_t> m_handle;
};

} // namespace OxGpu
