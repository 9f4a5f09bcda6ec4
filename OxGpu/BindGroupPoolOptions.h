#pragma once

#include <cstdint>
#include <string_view>

namespace OxGpu {

struct BindGroupPoolOptions
{
    std::string_view label;
    uint16_t uniformBufferCount{0};
    uint16_t dynamicUniformBufferCount{0};
    uint16_t storageBufferCount{0};
    uint16_t textureSamplerCount{0};
    uint16_t textureCount{0};
    uint16_t samplerCount{0};
    uint16_t imageCount{0};
    uint16_t inputAttachmentCount{0};
    uint16_t accelerationStructureCount{0};
    uint16_t maxBindGroups{0};
    uint32_t flags{0}; // VkDescriptorPoolCreateFlags; 1 lets bind groups be freed one by one
};

} // namespace OxGpu
