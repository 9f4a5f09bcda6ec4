/*
 * Picks a present mode in one pass; Fifo is returned even if the list is empty or lacks it.
 */
#include <Lumora/gui/render/PresentModeSelector.h>

namespace Lumora {

OxGpu::PresentMode defaultPresentModeSelector(const std::vector<OxGpu::PresentMode>& presentModes)
{
    bool immediate = false;
    for (OxGpu::PresentMode mode : presentModes) {
        if (mode == OxGpu::PresentMode::Mailbox)
            return mode;
        // Only remembered, since Mailbox may still follow.
        immediate = immediate || mode == OxGpu::PresentMode::Immediate;
    }
    return immediate ? OxGpu::PresentMode::Immediate : OxGpu::PresentMode::Fifo;
}

PresentModeSelector swapchainPresentModeSelector = defaultPresentModeSelector;

} // namespace Lumora
