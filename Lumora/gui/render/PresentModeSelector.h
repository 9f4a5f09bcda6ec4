#pragma once

#include <OxGpu/Enums.h>

#include <functional>
#include <vector>

namespace Lumora {

using PresentModeSelector = std::function<OxGpu::PresentMode(const std::vector<OxGpu::PresentMode>&)>;

// Mailbox when offered, else Immediate when offered, else Fifo.
OxGpu::PresentMode defaultPresentModeSelector(const std::vector<OxGpu::PresentMode>& presentModes);

// Picks the present mode of every swapchain made from now on, from the modes its surface offers
// (in the surface's order). Replaceable by the application; it must never be empty. Used on
// the GUI thread only.
extern PresentModeSelector swapchainPresentModeSelector;

} // namespace Lumora
