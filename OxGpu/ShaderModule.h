/*
 * Owns one GPU shader module built from 32-bit code words; ownership can be moved but not copied,
 * and a default-constructed object holds no manager.
 */
#pragma once

#include <OxGpu/Handle.h>

#include <cstdint>
#include <vector>

namespace OxGpu {

class VulkanResourceManager;

class ShaderModule
{
public:
    ShaderModule() = default;
    ShaderModule(VulkanResourceManager* manager, Handle<Device_t> device, const std::vector<uint32_t>& code);
    ~ShaderModule();
    ShaderModule(ShaderModule&& other) noexcept;
    ShaderModule& operator=(ShaderModule&& other) noexcept;
    ShaderModule(const ShaderModule&) = delete;
    ShaderModule& operator=(const ShaderModule&) = delete;

    Handle<ShaderModule_t> handle() const { return m_handle; }
    bool isValid() const { return m_handle.isValid(); }
    // Implicit, so a module can be passed wherever a plain handle is expected; the caller gets the
    // handle, not the ownership.
    operator Handle<ShaderModule_t>() const { return m_handle; }

private:
    void release();

    VulkanResourceManager* m_api{nullptr};
    Handle<Device_t> m_device;
    Handle<ShaderModule_t> m_handle;
};

} // namespace OxGpu
