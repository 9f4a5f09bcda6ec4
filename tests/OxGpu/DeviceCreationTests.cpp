/*
 * Tests two decisions that precede device creation: which Vulkan version to use and which
 * extensions to enable. Both work on plain version numbers and lists, so the devices here are made
 * up and no GPU is needed. The checks look at the returned value or list and at the logged
 * messages, which is why most tests start a log capture before the call.
 */
#include <OxGpu/vulkan/VulkanDeviceCreation.h>

#include <tests/OxGpu/support/LogCapture.h>

#include <vulkan/vulkan.h>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

constexpr uint32_t v1_0 = VK_MAKE_API_VERSION(0, 1, 0, 0);
constexpr uint32_t v1_1 = VK_MAKE_API_VERSION(0, 1, 1, 0);
constexpr uint32_t v1_2 = VK_MAKE_API_VERSION(0, 1, 2, 0);
// The non-zero patch number shows up in the log as 1.3.250, so the test also covers how the third
// part is printed.
constexpr uint32_t v1_3 = VK_MAKE_API_VERSION(0, 1, 3, 250);

// Lacks VK_KHR_uniform_buffer_standard_layout, which is what the downgrade test expects a warning
// about.
const std::vector<OxGpu::Extension> oneOneExtensions{
    {"VK_EXT_descriptor_indexing", 2}, {"VK_KHR_create_renderpass2", 1}, {"VK_KHR_buffer_device_address", 1}};

TEST(ApiVersionNegotiation, RequestBelowTheSupportedVersionIsKept)
{
    OxGpuTest::LogCapture log;
    std::vector<std::string> enabled;
    // The lower version wins: 1.2.0 against 1.3.250 gives 1.2.0. The extensions are offered but
    // stay disabled, since Vulkan 1.2 has their functionality in core.
    EXPECT_EQ(OxGpu::negotiateDeviceApiVersion(v1_2, v1_3, oneOneExtensions, enabled), v1_2);
    EXPECT_TRUE(enabled.empty());
    EXPECT_TRUE(log.contains("Requested Vulkan API Version 1.2.0"));
    EXPECT_TRUE(log.contains("Physical Device supports Vulkan API Version 1.3.250"));
    EXPECT_FALSE(log.contains("Downgrading"));
    EXPECT_FALSE(log.contains("falling back"));
}

TEST(ApiVersionNegotiation, OneOneDeviceDowngradesAndEnablesTheStandInExtensions)
{
    OxGpuTest::LogCapture log;
    // An entry that is already in the list has to survive; the extensions replacing 1.2 features
    // are appended after it.
    std::vector<std::string> enabled{"VK_KHR_swapchain"};
    EXPECT_EQ(OxGpu::negotiateDeviceApiVersion(v1_2, v1_1, oneOneExtensions, enabled), v1_1);
    EXPECT_TRUE(log.contains("warning: Downgrading requested Vulkan API Version 1.2.0 because physical "
                             "device only supports 1.1.0"));
    EXPECT_TRUE(log.contains("Vulkan 1.2 is unavailable, falling back to Vulkan 1.1..."));
    EXPECT_EQ(enabled,
              (std::vector<std::string>{"VK_KHR_swapchain", "VK_EXT_descriptor_indexing",
                                        "VK_KHR_create_renderpass2", "VK_KHR_buffer_device_address"}));
    EXPECT_TRUE(log.contains("warning: Unable to find default requested Vulkan 1.1 extension "
                             "VK_KHR_uniform_buffer_standard_layout"));
}

TEST(ApiVersionNegotiation, OneZeroDeviceIsRefused)
{
    std::vector<std::string> enabled;
    try {
        // 1.0 is below the minimum of 1.1, so the call throws instead of downgrading; FAIL() is
        // reached only if it returns.
        OxGpu::negotiateDeviceApiVersion(v1_2, v1_0, oneOneExtensions, enabled);
        FAIL() << "expected a runtime error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "At least Vulkan 1.1 is required!");
    }
}

TEST(DeviceExtensionSelection, KeepsOfferedNamesInOrderAndWarnsAboutTheRest)
{
    OxGpuTest::LogCapture log;
    // The device lists synchronization2 before swapchain, yet the result starts with swapchain.
    // The order comes from the default list followed by the wanted names, not from what the device
    // reports.
    const std::vector<OxGpu::Extension> offered{
        {"VK_KHR_synchronization2", 1}, {"VK_KHR_swapchain", 70}, {"VK_EXT_extra", 1}};
    const auto enabled =
        OxGpu::selectDeviceExtensions(offered, {"VK_EXT_extra", "VK_EXT_missing"}, {"VK_KHR_surface"});
    EXPECT_EQ(enabled,
              (std::vector<std::string>{"VK_KHR_swapchain", "VK_KHR_synchronization2", "VK_EXT_extra"}));
    EXPECT_TRUE(
        log.contains("warning: Unable to find default requested device extension VK_EXT_mesh_shader"));
    EXPECT_TRUE(log.contains("warning: Unable to find default requested device extension VK_EXT_missing"));
    // Every default but the two offered, and the missing wanted one.
    EXPECT_EQ(log.count("Unable to find default requested device extension"),
              int(OxGpu::defaultDeviceExtensions.size()) - 2 + 1);
}

TEST(DeviceExtensionSelection, SwapchainNeedsTheSurfaceOnTheInstance)
{
    OxGpuTest::LogCapture log;
    const std::vector<OxGpu::Extension> offered{{"VK_KHR_swapchain", 70}};
    // The two calls differ only in the instance extensions: without VK_KHR_surface the swapchain
    // is dropped although the device offers it.
    EXPECT_TRUE(OxGpu::selectDeviceExtensions(offered, {}, {}).empty());
    EXPECT_TRUE(
        log.contains("Device extension VK_KHR_swapchain needs the instance extension VK_KHR_surface"));
    EXPECT_EQ(OxGpu::selectDeviceExtensions(offered, {}, {"VK_KHR_surface"}),
              std::vector<std::string>{"VK_KHR_swapchain"});
}

} // namespace
