/*
 * Exercises device creation, queue submission and adapter queries on a live Vulkan driver. The
 * GpuDevice tests use a device the fixture has already made, while GpuDeviceCreation leaves that
 * to the tests, so they can choose the options or replace the function that creates the VkDevice.
 * Public objects are checked against the manager's internal records, which are looked up by
 * handle. Some expectations describe lavapipe and would not hold on every driver.
 */
#include <OxGpu/Adapter.h>
#include <OxGpu/Device.h>
#include <OxGpu/GpuSemaphore.h>
#include <OxGpu/Instance.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <tests/OxGpu/support/GpuTest.h>
#include <tests/OxGpu/support/LogCapture.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <stdexcept>

namespace {

using OxGpuTest::GpuTest;

using GpuDevice = GpuTest;

TEST_F(GpuDevice, DefaultOptionsGiveOneQueueOfFamilyZero)
{
    ASSERT_EQ(device().queues().size(), 1u);
    const OxGpu::Queue& queue = device().queues().front();
    EXPECT_EQ(queue.queueTypeIndex(), 0u);
    // The queue carries the flags of its family, so they have to equal what the adapter reports
    // for index 0.
    EXPECT_EQ(queue.flags(), adapter()->queueTypes()[0].flags);
    EXPECT_TRUE(queue.flags() & 1u) << "family 0 offers graphics";
    ASSERT_NE(manager().getQueue(queue.handle()), nullptr);

    const OxGpu::VulkanDevice* record = manager().getDevice(deviceHandle());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->apiVersion, uint32_t(VK_API_VERSION_1_2));
    EXPECT_EQ(record->adapterHandle, adapter()->handle());
    EXPECT_NE(record->allocator, nullptr);
    // There is a command pool for every queue family of the adapter, although only one queue was
    // created.
    EXPECT_EQ(record->commandPools.size(), adapter()->queueTypes().size());
}

TEST_F(GpuDevice, EntryPointsFollowWhatWasEnabled)
{
    const OxGpu::VulkanDevice* record = manager().getDevice(deviceHandle());
    // The test instance enables debug utils, so naming is loaded.
    EXPECT_NE(record->vkSetDebugUtilsObjectNameEXT, nullptr);
    // Render pass 2 is core in Vulkan 1.2, the version this device was created with.
    EXPECT_NE(record->vkCreateRenderPass2, nullptr);
    // lavapipe has no sampler YCbCr conversion and no acceleration structures.
    EXPECT_FALSE(adapter()->features().samplerYcbcrConversion);
    EXPECT_EQ(record->vkCreateSamplerYcbcrConversionKHR, nullptr);
    EXPECT_EQ(record->vkCreateAccelerationStructureKHR, nullptr);
    // Stays null because the mesh shader extension is not offered here; the missing-extension test
    // below expects the warning for it.
    EXPECT_EQ(record->vkCmdDrawMeshTasksEXT, nullptr);
}

TEST_F(GpuDevice, SubmitLeavesStaleSemaphoresOutAndRunsTheRest)
{
    OxGpu::GpuSemaphore semaphore = device().createGpuSemaphore();
    // Copies the handle before the semaphore is released, so it then names a record that no longer
    // exists.
    const OxGpu::Handle<OxGpu::GpuSemaphore_t> stale = semaphore.handle();
    semaphore = {};
    OxGpu::GpuSemaphore signalled = device().createGpuSemaphore();

    OxGpu::SubmitOptions options;
    options.waitSemaphores = {stale};
    options.signalSemaphores = {signalled.handle()};
    OxGpu::Queue queue = device().queues().front();
    // The stale wait must be filtered out without dropping the whole submission, or the second
    // semaphore would never be signalled.
    queue.submit(options);
    queue.waitUntilIdle();

    // The signalled semaphore is waited for by a second submission; a wait on the stale one
    // would have been a validation error (and a hang on a real driver).
    OxGpu::SubmitOptions wait;
    // The wait also consumes the signal, so the semaphore ends up unsignalled.
    wait.waitSemaphores = {signalled.handle()};
    queue.submit(wait);
    // The semaphores are destroyed at the end of the scope, which is allowed only once no
    // submission still uses them.
    device().waitUntilIdle();
}

TEST_F(GpuDevice, AdaptersAreEnumeratedOnce)
{
    const std::vector<OxGpu::Adapter*> first = instance().adapters();
    const std::vector<OxGpu::Adapter*> second = instance().adapters();
    // Compares addresses, so a second enumeration that built new Adapter objects would fail even
    // if they described the same hardware.
    EXPECT_EQ(first, second);
    ASSERT_FALSE(first.empty());
    for (OxGpu::Adapter* adapter : first)
        EXPECT_NE(manager().getAdapter(adapter->handle()), nullptr);
    EXPECT_FALSE(instance().adapterGroups().empty());
}

TEST_F(GpuDevice, AdapterSnapshotsDescribeLavapipe)
{
    const OxGpu::AdapterProperties& properties = adapter()->properties();
    EXPECT_FALSE(properties.deviceName.empty());
    EXPECT_GE(properties.apiVersion, uint32_t(VK_API_VERSION_1_1));
    // Sample counts are a bit mask in which the value 4 stands for four samples per pixel.
    EXPECT_NE(properties.limits.framebufferColorSampleCounts & 4u, 0u) << "4x MSAA";
    EXPECT_GE(properties.multiViewProperties.maxMultiViewCount, 2u);
    EXPECT_EQ(properties.hostImageCopyProperties.srcCopyLayouts,
              std::vector<OxGpu::TextureLayout>{OxGpu::TextureLayout::General});
    EXPECT_EQ(properties.hostImageCopyProperties.dstCopyLayouts,
              std::vector<OxGpu::TextureLayout>{OxGpu::TextureLayout::General});
    EXPECT_TRUE(adapter()->features().multiview);

    const OxGpu::FormatProperties rgba = adapter()->formatProperties(OxGpu::Format::R8G8B8A8_UNORM);
    EXPECT_NE(rgba.optimalTilingFeatures & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT, 0u);
    EXPECT_TRUE(adapter()->supportsBlitting(OxGpu::Format::R8G8B8A8_UNORM, OxGpu::TextureTiling::Optimal,
                                            OxGpu::Format::R8G8B8A8_UNORM, OxGpu::TextureTiling::Optimal));
}

class GpuDeviceCreation : public GpuTest
{
protected:
    // No extra instance extensions and no ready device. Tests pass the device they create to
    // adoptDevice(), which leaves its destruction to the fixture.
    GpuDeviceCreation() : GpuTest({}, false) {}
};

TEST_F(GpuDeviceCreation, ADriverFailureIsThrownWithItsText)
{
    // Stands in for the driver call and fails without writing the output handle, so the result has
    // to be checked before the device is used.
    manager().deviceCreator = [](VkPhysicalDevice, const VkDeviceCreateInfo*, VkDevice*) {
        return VK_ERROR_EXTENSION_NOT_PRESENT;
    };
    try {
        adapter()->createDevice({});
        FAIL() << "expected a runtime error";
    } catch (const std::runtime_error& error) {
        // The text is the result's name without its VK_ERROR_ prefix and with spaces for
        // underscores: VK_ERROR_EXTENSION_NOT_PRESENT becomes EXTENSION NOT PRESENT.
        EXPECT_STREQ(error.what(), "Failed to create a logical device: EXTENSION NOT PRESENT");
    }
}

TEST_F(GpuDeviceCreation, FeatureChainHoldsNoVulkan12BlockBesideTheIndividualStructures)
{
    std::vector<VkStructureType> chain;
    // Notes the type of each structure in the pNext chain, then forwards to the real
    // vkCreateDevice so that the test still gets a working device.
    manager().deviceCreator = [&chain](VkPhysicalDevice physicalDevice, const VkDeviceCreateInfo* info,
                                       VkDevice* device) {
        for (auto* node = static_cast<const VkBaseInStructure*>(info->pNext); node; node = node->pNext)
            chain.push_back(node->sType);
        return vkCreateDevice(physicalDevice, info, nullptr, device);
    };
    OxGpu::DeviceOptions options;
    // Requests everything the adapter supports, so the chain is built from real feature values
    // rather than from defaults.
    options.requestedFeatures = adapter()->features();
    adoptDevice(adapter()->createDevice(options));
    EXPECT_TRUE(device().isValid());
    // Vulkan forbids chaining the combined 1.2 feature block together with the individual
    // structures it replaces, so it must not appear even once.
    EXPECT_EQ(std::count(chain.begin(), chain.end(), VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_2_FEATURES),
              0);
    // Pins both ends of the chain, and with them the order in which the structures are linked.
    EXPECT_EQ(chain.front(), VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2);
    EXPECT_EQ(chain.back(), VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_SYNCHRONIZATION_2_FEATURES);
}

TEST_F(GpuDeviceCreation, TwoQueuesOfOneFamilyComeInIndexOrder)
{
    // Vulkan does not allow asking for more queues than the family has, so the test cannot run on
    // such a device.
    if (adapter()->queueTypes()[0].availableQueues < 2)
        GTEST_SKIP() << "queue family 0 offers a single queue";
    OxGpu::DeviceOptions options;
    // Family 0, two queues, and one priority for each of them: 1.0 and 0.5.
    options.queues = {{0, 2, {1.0f, 0.5f}}};
    adoptDevice(adapter()->createDevice(options));
    ASSERT_EQ(device().queues().size(), 2u);
    const VkQueue first = manager().getQueue(device().queues()[0].handle())->queue;
    VkQueue expected = VK_NULL_HANDLE;
    // Fetches queue 0 of family 0 straight from the driver. The same indices give the same handle,
    // so equality proves that the first list entry is index 0.
    vkGetDeviceQueue(manager().getDevice(deviceHandle())->device, 0, 0, &expected);
    EXPECT_EQ(first, expected);
}

TEST_F(GpuDeviceCreation, MissingExtensionsAreWarnedAndTheDeviceStillWorks)
{
    // The warnings are logged during creation, so the capture has to start before it.
    OxGpuTest::LogCapture log;
    OxGpu::DeviceOptions options;
    options.extensions = {"VK_EXT_not_a_real_extension"};
    adoptDevice(adapter()->createDevice(options));
    EXPECT_TRUE(device().isValid());
    EXPECT_TRUE(
        log.contains("Unable to find default requested device extension VK_EXT_not_a_real_extension"));
    // This one was not requested in the options; it comes from the default list, which is tried
    // for every device.
    EXPECT_TRUE(log.contains("Unable to find default requested device extension VK_EXT_mesh_shader"));
}

TEST_F(GpuDeviceCreation, DestroyingTheDeviceFreesItsSlotAndAdoptedObjectsReleaseNothing)
{
    adoptDevice(adapter()->createDevice({}));
    // Taken while the device is alive, as the lookup below needs the old handle after the device
    // is gone.
    const auto handle = device().handle();
    adoptDevice(OxGpu::Device{});
    EXPECT_EQ(manager().getDevice(handle), nullptr);

    // Dropping the adopted instance frees its record; the VkInstance stays usable for its owner.
    const auto instanceHandle = instance().handle();
    instance() = OxGpu::Instance{};
    EXPECT_EQ(manager().getInstance(instanceHandle), nullptr);
    uint32_t count = 0;
    // With a null array the call only returns the number of devices, which is enough to show that
    // the instance still works.
    EXPECT_EQ(vkEnumeratePhysicalDevices(vkInstance(), &count, nullptr), VK_SUCCESS);
    EXPECT_GT(count, 0u);
}

} // namespace
