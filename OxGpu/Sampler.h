/*
 * Declares the move-only owner of a sampler, created from a SamplerOptions.
 */
#pragma once

#include <OxGpu/Handle.h>
#include <OxGpu/SamplerOptions.h>

namespace OxGpu {

class VulkanResourceManager;

class Sampler
{
public:
    Sampler() = default;
    Sampler(VulkanResourceManager* manager, Handle<Device_t> device, const SamplerOptions& options);
    ~Sampler();
    Sampler(Sampler&& other) noexcept;
    Sampler& operator=(Sampler&& other) noexcept;
    Sampler(const Sampler&) = delete;
    Sampler& operator=(const Sampler&) = delete;

    Handle<Sampler_t> handle() const { return m_handle; }
    bool isValid() const { return m_handle.isValid(); }
    // Allows the object itself to be passed where a handle is wanted; the handle does not keep the
    // sampler alive, so this object must outlast its use.
    operator Handle<Sampler_t>() const { return m_handle; }

private:
    void release();

    VulkanResourceManager* m_api{nullptr};
    Handle<Device_t> m_device;
    Handle<Sampler_t> m_handle;
};

} // namespace OxGpu
