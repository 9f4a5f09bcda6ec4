/*
 * Holds the input of Queue::present: the semaphores to wait for and, for each swapchain, the image
 * to show.
 */
#pragma once

#include <OxGpu/Handle.h>

#include <cstdint>
#include <vector>

namespace OxGpu {

struct SwapchainPresentInfo
{
    Handle<Swapchain_t> swapchain;
    uint32_t imageIndex{0};
};

struct PresentOptions
{
    std::vector<Handle<GpuSemaphore_t>> waitSemaphores;
    std::vector<SwapchainPresentInfo> swapchainInfos;
};

} // namespace OxGpu
