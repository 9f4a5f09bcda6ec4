#pragma once

#include <OxGpu/Instance.h>
#include <OxGpu/Surface.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <tests/OxGpu/support/XcbTestWindow.h>

#include <vulkan/vulkan.h>

// A surface on a test window, wrapped for OxGpu, with the default device that can present to
// it. The surface goes with this object: destroy it after everything presenting to it.
class TestWindowSurface
{
public:
    TestWindowSurface(const OxGpuTest::XcbTestWindow& window, VkInstance vkInstance,
                      OxGpu::VulkanResourceManager& manager, OxGpu::Instance& instance)
        : m_vkInstance(vkInstance), m_vkSurface(window.createSurface(vkInstance))
    {
        if (m_vkSurface == VK_NULL_HANDLE)
            return;
        surface = manager.wrapSurface(instance.handle(), m_vkSurface);
        device = std::move(instance.createDefaultDevice(surface, OxGpu::AdapterDeviceType::Default).device);
    }

    ~TestWindowSurface()
    {
        surface = OxGpu::Surface();
        if (m_vkSurface != VK_NULL_HANDLE)
            vkDestroySurfaceKHR(m_vkInstance, m_vkSurface, nullptr);
    }

    TestWindowSurface(const TestWindowSurface&) = delete;
    TestWindowSurface& operator=(const TestWindowSurface&) = delete;

    bool isValid() const { return m_vkSurface != VK_NULL_HANDLE && device.isValid(); }

    OxGpu::Surface surface;
    // Invalid when no device can present to the surface; taken over by the test.
    OxGpu::Device device;

private:
    VkInstance m_vkInstance;
    VkSurfaceKHR m_vkSurface;
};
