/*
 * A plain record tying a semaphore to its device and an optional external handle; destroying the
 * record does not destroy the VkSemaphore.
 */
#pragma once

#include <OxGpu/Handle.h>

#include <vulkan/vulkan.h>

#include <variant>

namespace OxGpu {

class VulkanResourceManager;

struct VulkanGpuSemaphore {
    VkSemaphore semaphore{ VK_NULL_HANDLE };
    VulkanResourceManager *vulkanResourceManager{ nullptr };
    Handle<Device_t> deviceHandle;
    std::variant<std::monostate, int, void *> externalSemaphoreHandle; // fd or Windows handle
};

} // namespace OxGpu
