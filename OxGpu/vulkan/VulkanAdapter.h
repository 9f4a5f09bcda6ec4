/*
 * Ties a physical device to the instance handle and manager it is used with, and answers queries
 * about it. Two fields hold results of earlier queries, so until those have run they show only
 * their defaults: an empty list and false.
 */
#pragma once

#include <OxGpu/AdapterFeatures.h>
#include <OxGpu/AdapterProperties.h>
#include <OxGpu/AdapterQueueType.h>
#include <OxGpu/Extension.h>
#include <OxGpu/Handle.h>

#include <vulkan/vulkan.h>

#include <vector>

namespace OxGpu {

class VulkanResourceManager;

struct VulkanAdapter
{
    AdapterProperties queryAdapterProperties();
    AdapterFeatures queryAdapterFeatures();
    std::vector<AdapterQueueType> queryQueueTypes();
    std::vector<Extension> extensions() const;

    VkPhysicalDevice physicalDevice{VK_NULL_HANDLE};
    VulkanResourceManager* vulkanResourceManager{nullptr};
    Handle<Instance_t> instanceHandle;
    std::vector<AdapterQueueType> queueTypes; // of the last query
    bool supportsSynchronization2{false};     // set by the first feature query
};

} // namespace OxGpu
