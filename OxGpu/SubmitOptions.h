#pragma once

#include <OxGpu/Handle.h>

#include <vector>

namespace OxGpu {

// Every wait semaphore is waited for at the top of the pipe.
struct SubmitOptions
{
    std::vector<Handle<CommandBuffer_t>> commandBuffers;
    std::vector<Handle<GpuSemaphore_t>> waitSemaphores;
    std::vector<Handle<GpuSemaphore_t>> signalSemaphores;
    Handle<Fence_t> signalFence;
};

} // namespace OxGpu
