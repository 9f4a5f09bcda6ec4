/*
 * Carries what a surface allows an adapter to do with it, gathered in one query before a swapchain
 * is created.
 */
#pragma once

#include <OxGpu/Enums.h>

#include <cstdint>
#include <vector>

namespace OxGpu {

// Adapter::querySwapchainProperties fills this by position, so members must stay in this order.
struct SurfaceCapabilities
{
    uint32_t minImageCount{0};
    uint32_t maxImageCount{0};      // 0: no limit
    uint32_t currentExtentWidth{0}; // 0xFFFFFFFF: the swapchain decides the size
    uint32_t currentExtentHeight{0};
    uint32_t minImageExtentWidth{0};
    uint32_t minImageExtentHeight{0};
    uint32_t maxImageExtentWidth{0};
    uint32_t maxImageExtentHeight{0};
    uint32_t maxImageArrayLayers{0};
    Flags supportedTransforms{0}; // SurfaceTransformFlagBits
    Flags currentTransform{0};
    Flags supportedCompositeAlpha{0}; // CompositeAlphaFlagBits
    Flags supportedUsageFlags{0};     // TextureUsageFlagBits
};

// Format and colour space form a supported pair; a format from one entry must not be combined with
// the colour space of another.
struct SurfaceFormat
{
    Format format{Format::UNDEFINED};
    ColorSpace colorSpace{ColorSpace::SRgbNonlinear};
};

struct AdapterSwapchainProperties
{
    SurfaceCapabilities capabilities;
    std::vector<SurfaceFormat> formats;
    std::vector<PresentMode> presentModes;
};

} // namespace OxGpu
