/*
 * Checks default device creation against the surface of a real X window. Each test skips if no
 * display is available, then wraps the window's surface and works through that wrapper. The raw
 * Vulkan surface belongs to the fixture throughout; the wrapper only refers to it, so both have to
 * be released, wrapper first.
 */
#include <OxGpu/Instance.h>
#include <OxGpu/Surface.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <tests/OxGpu/support/GpuTest.h>
#include <tests/OxGpu/support/LogCapture.h>
#include <tests/OxGpu/support/XcbTestWindow.h>

#include <gtest/gtest.h>

namespace {

class WindowDefaultDevice : public OxGpuTest::GpuTest
{
protected:
    WindowDefaultDevice()
        : GpuTest({VK_KHR_SURFACE_EXTENSION_NAME, OxGpuTest::XcbTestWindow::surfaceExtension()}, false)
    {
    }

    ~WindowDefaultDevice() override
    {
        // This body runs before the base class destructor, so vkInstance() is still usable, and a
        // surface has to go before its instance.
        m_surface = {};
        if (m_vkSurface)
            vkDestroySurfaceKHR(vkInstance(), m_vkSurface, nullptr);
    }

    void wrapWindowSurface()
    {
        m_vkSurface = m_window.createSurface(vkInstance());
        ASSERT_NE(m_vkSurface, VK_NULL_HANDLE);
        m_surface = manager().wrapSurface(instance().handle(), m_vkSurface);
    }

    // Outlives the surface: members are destroyed after the destructor body, which has by then
    // destroyed the surface made from this window.
    OxGpuTest::XcbTestWindow m_window{64, 32};
    VkSurfaceKHR m_vkSurface{VK_NULL_HANDLE};
    OxGpu::Surface m_surface;
};

TEST_F(WindowDefaultDevice, IsMadeOnTheFallbackAdapterForTheWindowSurface)
{
    if (!m_window.available())
        GTEST_SKIP() << "no X display (run under xvfb-run)";
    wrapWindowSurface();
    OxGpuTest::LogCapture log;
    OxGpu::AdapterAndDevice result =
        instance().createDefaultDevice(m_surface, OxGpu::AdapterDeviceType::Default);
    ASSERT_NE(result.adapter, nullptr);
    ASSERT_TRUE(result.device.isValid());
    EXPECT_EQ(result.device.queues().size(), 1u);
    EXPECT_TRUE(log.contains("Queue family 0 graphics and compute support: true"));
    EXPECT_TRUE(log.contains("Queue family 0 supports presentation: true"));
    EXPECT_TRUE(log.contains("Supported swapchain present modes:"));
    EXPECT_TRUE(log.contains("  - Fifo"));
    EXPECT_EQ(manager().getDevice(result.device.handle())->apiVersion, uint32_t(VK_API_VERSION_1_2));

    const OxGpu::AdapterSwapchainProperties properties =
        result.adapter->querySwapchainProperties(m_surface.handle());
    EXPECT_GE(properties.capabilities.maxImageArrayLayers, 1u);
    EXPECT_FALSE(properties.formats.empty());
    // The fixture takes the device over and keeps it beyond this scope; result no longer owns it.
    adoptDevice(std::move(result.device));
}

TEST_F(WindowDefaultDevice, NoAdapterOfTheRequestedTypeGivesAnEmptyResult)
{
    if (!m_window.available())
        GTEST_SKIP() << "no X display (run under xvfb-run)";
    wrapWindowSurface();
    OxGpuTest::LogCapture log;
    // Relies on the test machine having no discrete GPU; a software driver such as lavapipe
    // reports a CPU device, which must not be accepted as a substitute.
    OxGpu::AdapterAndDevice result =
        instance().createDefaultDevice(m_surface, OxGpu::AdapterDeviceType::DiscreteGpu);
    EXPECT_EQ(result.adapter, nullptr);
    EXPECT_FALSE(result.device.isValid());
    EXPECT_TRUE(log.contains("critical: Unable to find a suitable Adapter. Aborting..."));
}

TEST_F(WindowDefaultDevice, DroppingTheWrappedSurfaceLeavesItToItsOwner)
{
    if (!m_window.available())
        GTEST_SKIP() << "no X display (run under xvfb-run)";
    wrapWindowSurface();
    const auto handle = m_surface.handle();
    m_surface = {};
    EXPECT_EQ(manager().getSurface(handle), nullptr);
    VkBool32 supported = VK_FALSE;
    // Uses the raw handle after the wrapper's record is gone. Success shows that dropping the
    // wrapper did not destroy the VkSurfaceKHR.
    EXPECT_EQ(vkGetPhysicalDeviceSurfaceSupportKHR(manager().getAdapter(adapter()->handle())->physicalDevice,
                                                   0, m_vkSurface, &supported),
              VK_SUCCESS);
}

} // namespace
