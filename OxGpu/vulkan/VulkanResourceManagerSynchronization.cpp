/*
 * Creates fences and semaphores, optionally exportable to other APIs or processes, and stores each
 * as a record behind a handle. Both methods run the same steps: find the device, chain the export
 * request if one is wanted, create the object, fetch a file descriptor where possible, then name
 * and store it. A missing device or failed creation is logged and gives an empty handle.
 */
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <OxGpu/vulkan/VulkanObjectName.h>
#include <OxGpu/vulkan/VulkanStructure.h>

#include <OxGpu/Logger.h>
#include <OxGpu/vulkan/VulkanEnums.h>

#include <OxUtils/Logging.h>

namespace OxGpu {

namespace {

// Win32 handles only exist on Windows, where their entry points would be loaded; here an
// opaque file descriptor is the one handle that can be exported.
constexpr uint32_t opaqueFdHandleType = 0x1;

} // namespace

Handle<Fence_t> VulkanResourceManager::createFence(Handle<Device_t> deviceHandle, const FenceOptions& options)
{
    constexpr const char* function = "OxGpu::VulkanResourceManager::createFence";
    VulkanDevice* device = getDevice(deviceHandle);
    if (!device) {
        OX_ERROR(logger(), function, "Could not find a valid device");
        return {};
    }
    auto createInfo = vulkanStructure<VkFenceCreateInfo>(VK_STRUCTURE_TYPE_FENCE_CREATE_INFO);
    // A fence created signalled lets the first wait on it return at once, before any work has been
    // submitted.
    if (options.createSignalled)
        createInfo.flags = VK_FENCE_CREATE_SIGNALED_BIT;
    // Declared outside the branch because pNext points at it, so it must still exist when
    // vkCreateFence runs.
    auto exportInfo = vulkanStructure<VkExportFenceCreateInfo>(VK_STRUCTURE_TYPE_EXPORT_FENCE_CREATE_INFO);
    // Exportable handle types have to be declared at creation; a descriptor cannot be requested
    // later for a type left out here. Zero leaves pNext null and gives an ordinary fence.
    if (options.externalFenceHandleType != 0) {
        exportInfo.handleTypes = options.externalFenceHandleType;
        createInfo.pNext = &exportInfo;
    }
    VkFence fence = VK_NULL_HANDLE;
    const VkResult result = vkCreateFence(device->device, &createInfo, nullptr, &fence);
    if (result != VK_SUCCESS) {
        OX_ERROR(logger(), function, "Error when creating fence: {}", result);
        return {};
    }

    VulkanFence record{fence, this, deviceHandle, {}};
    // This is an exact comparison, not a bit test: 0x1 fetches a descriptor, while 0x3 is passed
    // on to creation but skips this block. The entry point must also be loaded. When skipped,
    // externalFenceHandle keeps its empty value.
    if (options.externalFenceHandleType == opaqueFdHandleType && device->vkGetFenceFdKHR) {
        auto getInfo = vulkanStructure<VkFenceGetFdInfoKHR>(VK_STRUCTURE_TYPE_FENCE_GET_FD_INFO_KHR);
        getInfo.fence = fence;
        getInfo.handleType = VK_EXTERNAL_FENCE_HANDLE_TYPE_OPAQUE_FD_BIT;
        int fd = -1;
        // A successful export hands a new descriptor to the application, which then has to close
        // it or pass it on.
        device->vkGetFenceFdKHR(device->device, &getInfo, &fd);
        record.externalFenceHandle = fd;
    }
    setObjectName(*device, VK_OBJECT_TYPE_FENCE, reinterpret_cast<uint64_t>(fence), options.label);
    return m_fences.emplace(std::move(record));
}

Handle<GpuSemaphore_t> VulkanResourceManager::createGpuSemaphore(Handle<Device_t> deviceHandle,
                                                                 const GpuSemaphoreOptions& options)
{
    constexpr const char* function = "OxGpu::VulkanResourceManager::createGpuSemaphore";
    VulkanDevice* device = getDevice(deviceHandle);
    if (!device) {
        OX_ERROR(logger(), function, "Could not find a valid device");
        return {};
    }
    auto createInfo = vulkanStructure<VkSemaphoreCreateInfo>(VK_STRUCTURE_TYPE_SEMAPHORE_CREATE_INFO);
    auto exportInfo =
        vulkanStructure<VkExportSemaphoreCreateInfo>(VK_STRUCTURE_TYPE_EXPORT_SEMAPHORE_CREATE_INFO);
    // As with fences, the export types must be chained before creation, and exportInfo must
    // outlive the create call.
    if (options.externalSemaphoreHandleType != 0) {
        exportInfo.handleTypes = options.externalSemaphoreHandleType;
        createInfo.pNext = &exportInfo;
    }
    VkSemaphore semaphore = VK_NULL_HANDLE;
    const VkResult result = vkCreateSemaphore(device->device, &createInfo, nullptr, &semaphore);
    if (result != VK_SUCCESS) {
        OX_ERROR(logger(), function, "Error when creating semaphore: {}", result);
        return {};
    }

    VulkanGpuSemaphore record{semaphore, this, deviceHandle, {}};
    // Runs only for exactly the opaque descriptor type and with the entry point loaded; otherwise
    // the semaphore is still stored, without an external handle.
    if (options.externalSemaphoreHandleType == opaqueFdHandleType && device->vkGetSemaphoreFdKHR) {
        auto getInfo = vulkanStructure<VkSemaphoreGetFdInfoKHR>(VK_STRUCTURE_TYPE_SEMAPHORE_GET_FD_INFO_KHR);
        getInfo.semaphore = semaphore;
        getInfo.handleType = VK_EXTERNAL_SEMAPHORE_HANDLE_TYPE_OPAQUE_FD_BIT;
        int fd = -1;
        device->vkGetSemaphoreFdKHR(device->device, &getInfo, &fd);
        record.externalSemaphoreHandle = fd;
    }
    setObjectName(*device, VK_OBJECT_TYPE_SEMAPHORE, reinterpret_cast<uint64_t>(semaphore), options.label);
    return m_gpuSemaphores.emplace(std::move(record));
}

} // namespace OxGpu
