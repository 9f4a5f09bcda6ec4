/*
 * Checks which objects disappear together with their owner, and that handles naming nothing are
 * harmless. The first two tests run on a bare manager with no Vulkan instance behind it; the third
 * gives the manager a raw instance with its messenger, and the last uses the device of the GPU
 * fixture. Deletion is judged by handles that stop resolving and, for the instance, by the error
 * count that the validation callback shares with the test.
 */
#include <OxGpu/Texture.h>
#include <OxGpu/TextureView.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <tests/OxGpu/support/GpuTest.h>

#include <gtest/gtest.h>

namespace {

using namespace OxGpu;

TEST(ExportMemoryHandle, WithoutAHandleTypeCarriesOnlySizeAndOffset)
{
    VulkanResourceManager manager;
    // The second value is the offset and the third the size, so 16 must come back as
    // allocationOffset and 4096 as allocationSize.
    const AllocationInfo allocation{VK_NULL_HANDLE, 16, 4096, 0};
    const MemoryHandle handle = manager.exportMemoryHandle(VulkanInstance{}, VulkanDevice{}, allocation, 0);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(handle.handle));
    EXPECT_EQ(handle.allocationSize, 4096u);
    EXPECT_EQ(handle.allocationOffset, 16u);
}

TEST(ObjectStore, DeletesOfUnresolvedHandlesAreIgnored)
{
    VulkanResourceManager manager;
    manager.deleteDevice({});
    // {3, 1} and {0, 7} have a nonzero generation, so they look like real handles, but nothing was
    // ever inserted into this manager; the {} arguments are null handles.
    manager.deleteBuffer({3, 1});
    manager.deleteTextureView({0, 7});
    manager.deleteBindGroupPool({});
    manager.deleteInstance({});
    EXPECT_EQ(manager.getDevice({0, 1}), nullptr);
}

// Returned by reference so that the callback can raise the count and the test can reset it.
int& reportedErrors()
{
    static int count = 0;
    return count;
}

VKAPI_ATTR VkBool32 VKAPI_CALL countErrors(VkDebugUtilsMessageSeverityFlagBitsEXT severity,
                                           VkDebugUtilsMessageTypeFlagsEXT,
                                           const VkDebugUtilsMessengerCallbackDataEXT*, void*)
{
    if (severity & VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT)
        ++reportedErrors();
    // VK_FALSE lets the Vulkan call that raised the message carry on.
    return VK_FALSE;
}

TEST(GpuOwnedInstance, DeletionDestroysItsMessengerAndThenTheInstance)
{
    // The messenger chained at creation reports objects left alive when the instance goes.
    VkDebugUtilsMessengerCreateInfoEXT reporter{};
    reporter.sType = VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT;
    reporter.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    reporter.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT;
    reporter.pfnUserCallback = &countErrors;
    const char* layer = "VK_LAYER_KHRONOS_validation";
    const char* extension = VK_EXT_DEBUG_UTILS_EXTENSION_NAME;
    VkInstanceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    // Chaining the create info covers vkCreateInstance and vkDestroyInstance themselves. The
    // messenger created further down can't do that, because it has to be destroyed before the
    // instance.
    info.pNext = &reporter;
    info.enabledLayerCount = 1;
    info.ppEnabledLayerNames = &layer;
    info.enabledExtensionCount = 1;
    info.ppEnabledExtensionNames = &extension;
    VkInstance vkInstance = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateInstance(&info, nullptr, &vkInstance), VK_SUCCESS);
    // This is an extension function, so its address is asked from the instance, which must exist
    // with the extension enabled.
    auto createMessenger = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(vkInstance, "vkCreateDebugUtilsMessengerEXT"));
    VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
    ASSERT_EQ(createMessenger(vkInstance, &reporter, nullptr, &messenger), VK_SUCCESS);

    VulkanResourceManager manager;
    VulkanInstance record(&manager, vkInstance, true, {VK_EXT_DEBUG_UTILS_EXTENSION_NAME});
    record.debugMessenger = messenger;
    const Handle<Instance_t> handle = manager.insertInstance(std::move(record));
    // Drops errors from the setup, so that the count below belongs to the deletion alone. A
    // messenger still alive when the instance goes would raise it.
    reportedErrors() = 0;
    manager.deleteInstance(handle);
    EXPECT_EQ(reportedErrors(), 0);
    EXPECT_EQ(manager.getInstance(handle), nullptr);
}

using GpuObjectStore = OxGpuTest::GpuTest;

TEST_F(GpuObjectStore, DeletingTheDeviceDestroysItsCachedRenderPassesAndFramebuffers)
{
    TextureOptions textureOptions;
    textureOptions.format = Format::R8G8B8A8_UNORM;
    textureOptions.extent = {8, 8, 1};
    textureOptions.usage = Flags(TextureUsageFlagBits::ColorAttachmentBit);
    textureOptions.memoryUsage = MemoryUsage::GpuOnly;
    Texture texture = device().createTexture(textureOptions);
    TextureView view = texture.createView();

    RenderPassOptions passOptions;
    passOptions.attachments = {AttachmentDescription{}};
    SubpassDescription subpass;
    subpass.colorAttachments = {{0, TextureLayout::ColorAttachmentOptimal, 0}};
    passOptions.subpasses = {subpass};
    const Handle<RenderPass_t> renderPass = manager().createRenderPass(deviceHandle(), passOptions);
    ASSERT_TRUE(renderPass.isValid());
    FramebufferOptions framebufferOptions{renderPass, {view.handle()}, 8, 8, 1, 1};
    const Handle<Framebuffer_t> framebuffer = manager().createFramebuffer(deviceHandle(), framebufferOptions);
    ASSERT_TRUE(framebuffer.isValid());

    VulkanDevice* record = manager().getDevice(deviceHandle());
    // The empty key does not describe this pass, and nothing here looks the pass up by it. Being
    // in the device's map is what ties the pass to the device's lifetime.
    record->renderPasses.emplace(RenderPassKey{}, renderPass);
    record->framebuffers.emplace(framebufferOptions, framebuffer);

    // The view goes first, as its owner would let it; that drops the framebuffer naming it.
    view = TextureView{};
    EXPECT_EQ(manager().getFramebuffer(framebuffer), nullptr);
    EXPECT_TRUE(manager().getDevice(deviceHandle())->framebuffers.empty());

    // The texture belongs to the device, so it is released before the device is replaced.
    texture = Texture{};
    adoptDevice(Device{}); // a render pass left alive would be a validation error here
    EXPECT_EQ(manager().getRenderPass(renderPass), nullptr);
}

} // namespace
