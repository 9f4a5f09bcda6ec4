#pragma once

#include <OxGpu/Handle.h>

#include <vulkan/vulkan.h>

namespace OxGpu {

struct VulkanTextureView
{
    VkImageView imageView{VK_NULL_HANDLE};
    Handle<Texture_t> textureHandle;
    Handle<Device_t> deviceHandle;
};

} // namespace OxGpu
