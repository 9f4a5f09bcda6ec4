#pragma once

#include <OxGpu/Handle.h>

#include <vulkan/vulkan.h>

#include <variant>

namespace OxGpu {

class VulkanResourceManager;

struct VulkanFence {
    void reset();
    void wait(); // no time limit

    VkFence fence{ VK_NULL_HANDLE };
    VulkanResourceManager *vulkanResourceManager{ nullptr };
    Handle<Device_t> deviceHandle;
    std::variant<std::monostate, int, void *> externalFenceHandle; // fd or Windows handle
};

} // namespace OxGpu
