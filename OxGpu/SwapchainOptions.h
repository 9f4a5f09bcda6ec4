/*
 * Describes the swapchain to create; the size has no usable default, so width and height must be
 * set.
 */
#pragma once

#include <OxGpu/Enums.h>
#include <OxGpu/Handle.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace OxGpu {

struct SwapchainOptions
{
    std::string_view label;
    Handle<Surface_t> surface;
    Format format{Format::B8G8R8A8_UNORM};
    ColorSpace colorSpace{ColorSpace::SRgbNonlinear};
    // A lower bound: Vulkan may create more images, so count the swapchain's textures instead of
    // relying on 3.
    uint32_t minImageCount{3};
    uint32_t imageWidth{0};
    uint32_t imageHeight{0};
    uint32_t imageLayers{1};     // 2 for quad-buffered stereo
    Flags imageUsageFlags{0x10}; // TextureUsageFlagBits: colour attachment
    SharingMode imageSharingMode{SharingMode::Exclusive};
    // Matters for concurrent sharing, where Vulkan needs the queue families that will use the
    // images.
    std::vector<uint32_t> queueTypeIndices; // passed when not empty
    SurfaceTransformFlagBits transform{SurfaceTransformFlagBits::IdentityBit};
    CompositeAlphaFlagBits compositeAlpha{CompositeAlphaFlagBits::OpaqueBit};
    PresentMode presentMode{PresentMode::Fifo};
    bool clipped{true};
    Handle<Swapchain_t> oldSwapchain; // null for a first swapchain
};

} // namespace OxGpu
