/*
 * Builds the shared fixture in order of dependence: validated instance, resource manager, adapter
 * and, if asked for, a device with every feature the adapter reports.
 */
#include <tests/OxGpu/support/GpuTest.h>

namespace OxGpuTest {

GpuTest::GpuTest(std::vector<const char*> instanceExtensions, bool createDevice)
    : m_instanceExtensions(std::move(instanceExtensions)), m_createDevice(createDevice)
{
}

void GpuTest::SetUp()
{
    m_vulkan = std::make_unique<VulkanTestInstance>(m_instanceExtensions);
    for (const std::string& id : m_toleratedMessageIds)
        m_vulkan->tolerate(id);
    m_manager = std::make_unique<OxGpu::VulkanResourceManager>();
    m_instance = m_manager->adoptInstance(m_vulkan->instance(), m_vulkan->enabledExtensions());
    m_adapter = m_instance.selectAdapter(OxGpu::AdapterDeviceType::Default);
    ASSERT_NE(m_adapter, nullptr) << "no Vulkan adapter";
    if (m_createDevice) {
        OxGpu::DeviceOptions options;
        options.requestedFeatures = m_adapter->features();
        m_device = m_adapter->createDevice(options);
        ASSERT_TRUE(m_device.isValid());
    }
}

GpuTest::~GpuTest()
{
    // Teardown runs in reverse: the device goes idle first, and the manager outlives the objects
    // made through it but not the Vulkan instance.
    m_device.waitUntilIdle();
    m_device = {};
    m_instance = {};
    m_manager.reset();
    m_vulkan.reset();
}

} // namespace OxGpuTest
