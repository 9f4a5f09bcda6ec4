/*
 * Move-only owner of a YCbCr conversion, the object that a texture view's options can name by
 * handle.
 */
#pragma once

#include <OxGpu/Handle.h>
#include <OxGpu/YCbCrConversionOptions.h>

namespace OxGpu {

class VulkanResourceManager;

class YCbCrConversion
{
public:
    YCbCrConversion() = default;
    YCbCrConversion(VulkanResourceManager* manager, Handle<Device_t> device,
                    const YCbCrConversionOptions& options);
    ~YCbCrConversion();
    YCbCrConversion(YCbCrConversion&& other) noexcept;
    YCbCrConversion& operator=(YCbCrConversion&& other) noexcept;
    YCbCrConversion(const YCbCrConversion&) = delete;
    YCbCrConversion& operator=(const YCbCrConversion&) = delete;

    Handle<YCbCrConversion_t> handle() const { return m_handle; }
    bool isValid() const { return m_handle.isValid(); }
    // Lets the object be assigned directly to TextureViewOptions::yCbCrConversion; that copy of
    // the handle does not keep the conversion alive.
    operator Handle<YCbCrConversion_t>() const { return m_handle; }

private:
    void release();

    VulkanResourceManager* m_api{nullptr};
    Handle<Device_t> m_device;
    Handle<YCbCrConversion_t> m_handle;
};

} // namespace OxGpu
