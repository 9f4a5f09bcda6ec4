#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace OxGpu {

// A typed reference to a record in one of the resource manager's pools. Generation 0 is the
// null handle; a handle issued before its slot was freed never resolves again.
template <typename T> struct Handle
{
    uint32_t index{0};
    uint32_t generation{0};

    constexpr bool isValid() const noexcept { return generation != 0; }
    friend constexpr bool operator==(const Handle&, const Handle&) = default;
};

// One empty tag per object kind keeps handles of different kinds apart.
struct Instance_t;
struct Adapter_t;
struct Device_t;
struct Queue_t;
struct Surface_t;
struct Swapchain_t;
struct Texture_t;
struct TextureView_t;
struct Buffer_t;
struct ShaderModule_t;
struct PipelineLayout_t;
struct BindGroupLayout_t;
struct BindGroup_t;
struct BindGroupPool_t;
struct GraphicsPipeline_t;
struct ComputePipeline_t;
struct RayTracingPipeline_t;
struct GpuSemaphore_t;
struct CommandRecorder_t;
struct RenderPassCommandRecorder_t;
struct CommandBuffer_t;
struct RenderPass_t;
struct Framebuffer_t;
struct Sampler_t;
struct Fence_t;
struct AccelerationStructure_t;
struct YCbCrConversion_t;

} // namespace OxGpu

template <typename T> struct std::hash<OxGpu::Handle<T>>
{
    std::size_t operator()(const OxGpu::Handle<T>& handle) const noexcept
    {
        return std::hash<uint64_t>{}((uint64_t(handle.generation) << 32) | handle.index);
    }
};
