#pragma once

#include <OxGpu/AccelerationStructureOptions.h>
#include <OxGpu/BindGroupLayoutOptions.h>
#include <OxGpu/BindGroupOptions.h>
#include <OxGpu/BufferOptions.h>
#include <OxGpu/CommandRecorderOptions.h>
#include <OxGpu/DeviceOptions.h>
#include <OxGpu/FenceOptions.h>
#include <OxGpu/GpuSemaphoreOptions.h>
#include <OxGpu/GraphicsPipelineOptions.h>
#include <OxGpu/Handle.h>
#include <OxGpu/PipelineLayoutOptions.h>
#include <OxGpu/Queue.h>
#include <OxGpu/SamplerOptions.h>
#include <OxGpu/SwapchainOptions.h>
#include <OxGpu/TextureOptions.h>
#include <OxGpu/YCbCrConversionOptions.h>

#include <cstdint>
#include <string>
#include <vector>

namespace OxGpu {

class VulkanResourceManager;
class Adapter;
class AccelerationStructure;
class BindGroup;
class BindGroupLayout;
class Buffer;
class CommandRecorder;
class Fence;
class GpuSemaphore;
class GraphicsPipeline;
class PipelineLayout;
class Sampler;
class ShaderModule;
class Swapchain;
class Texture;
class YCbCrConversion;

// The logical device with its queues. Destroying it deletes the device record and what the
// record caches; it does not wait for idle (owners call waitUntilIdle first). Factories never
// throw: a failed creation yields an object with a null handle.
class Device
{
public:
    Device() = default;
    // Throws std::runtime_error when the device cannot be made.
    Device(Adapter* adapter, VulkanResourceManager* manager, const DeviceOptions& options);
    ~Device();
    Device(Device&& other) noexcept;
    Device& operator=(Device&& other) noexcept;
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    Handle<Device_t> handle() const { return m_device; }
    bool isValid() const { return m_device.isValid(); }
    Adapter* adapter() const { return m_adapter; }
    const std::vector<Queue>& queues() const { return m_queues; }
    VulkanResourceManager* resourceManager() const { return m_api; }
    // Whether the device was made with this extension (offered and asked for, or a default).
    bool hasEnabledExtension(const std::string& name) const;

    void waitUntilIdle();

    AccelerationStructure createAccelerationStructure(const AccelerationStructureOptions& options);
    BindGroup createBindGroup(const BindGroupOptions& options);
    BindGroupLayout createBindGroupLayout(const BindGroupLayoutOptions& options);
    Buffer createBuffer(const BufferOptions& options, const void* initialData = nullptr);
    Sampler createSampler(const SamplerOptions& options = {});
    ShaderModule createShaderModule(const std::vector<uint32_t>& code);
    Texture createTexture(const TextureOptions& options);
    YCbCrConversion createYCbCrConversion(const YCbCrConversionOptions& options);

    // Defined beside their object kinds (pipelines, recording, synchronisation).
    CommandRecorder createCommandRecorder(const CommandRecorderOptions& options = {});
    Fence createFence(const FenceOptions& options = {});
    GpuSemaphore createGpuSemaphore(const GpuSemaphoreOptions& options = {});
    GraphicsPipeline createGraphicsPipeline(const GraphicsPipelineOptions& options);
    PipelineLayout createPipelineLayout(const PipelineLayoutOptions& options = {});
    Swapchain createSwapchain(const SwapchainOptions& options);

private:
    void release();

    VulkanResourceManager* m_api{nullptr};
    Adapter* m_adapter{nullptr};
    Handle<Device_t> m_device;
    std::vector<Queue> m_queues;
};

} // namespace OxGpu
