#pragma once

#include <OxGpu/Adapter.h>
#include <OxGpu/Device.h>
#include <OxGpu/Instance.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <tests/OxGpu/support/VulkanTestInstance.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace OxGpuTest {

// Fixture of every test that needs a GPU: its own validated Vulkan instance (see
// VulkanTestInstance), adopted by a resource manager, and a Vulkan 1.2 device with every
// feature of the default adapter (lavapipe here). Everything is torn down in the fixture's
// destructor, after the derived fixture's members, so test objects may live in fixture members.
class GpuTest : public ::testing::Test
{
protected:
    // instanceExtensions: extra instance extensions; createDevice false leaves the device to the
    // test (through adapter()->createDevice or instance().createDefaultDevice).
    explicit GpuTest(std::vector<const char*> instanceExtensions = {}, bool createDevice = true);
    ~GpuTest() override;

    void SetUp() override;

    VkInstance vkInstance() const { return m_vulkan->instance(); }
    OxGpu::VulkanResourceManager& manager() { return *m_manager; }
    OxGpu::Instance& instance() { return m_instance; }
    OxGpu::Adapter* adapter() { return m_adapter; }
    OxGpu::Device& device() { return m_device; }
    OxGpu::Handle<OxGpu::Device_t> deviceHandle() const { return m_device.handle(); }
    // Validation errors with this message id do not fail the test; call before SetUp.
    void tolerateValidationError(std::string messageId)
    {
        m_toleratedMessageIds.push_back(std::move(messageId));
    }
    const std::vector<std::string>& toleratedValidationErrors() const { return m_vulkan->toleratedErrors(); }
    // Every validation error reported so far (each has also failed the test).
    const std::vector<std::string>& validationErrors() const { return m_vulkan->validationErrors(); }
    // Gives the fixture a device the test made, so that it is torn down in order.
    void adoptDevice(OxGpu::Device device) { m_device = std::move(device); }

private:
    std::vector<const char*> m_instanceExtensions;
    bool m_createDevice;
    std::vector<std::string> m_toleratedMessageIds;
    std::unique_ptr<VulkanTestInstance> m_vulkan;
    std::unique_ptr<OxGpu::VulkanResourceManager> m_manager;
    OxGpu::Instance m_instance;
    OxGpu::Adapter* m_adapter{nullptr};
    OxGpu::Device m_device;
};

} // namespace OxGpuTest
