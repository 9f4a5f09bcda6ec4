/*
 * Keeps the records behind the typed handles of the GPU layer: callers hold a Handle, and the
 * manager turns it into the Vulkan record whenever the objects are needed. Records enter through
 * adopt, wrap, insert or create calls, are looked up through the inline getters, and leave through
 * the delete calls or removeAdapter. Control runs downwards: an instance and its adapters come
 * first, a device is made on an adapter, and the create calls for resources, pipelines and
 * recorders take that device's handle. Teardown has to run the other way, because Vulkan wants
 * child objects gone before their device and instance. The pools are the shared state, so deleting
 * a record through one call changes what later lookups give to every holder of the same handle.
 */
#pragma once

#include <OxGpu/AccelerationStructureOptions.h>
#include <OxGpu/BindGroupLayoutOptions.h>
#include <OxGpu/BindGroupOptions.h>
#include <OxGpu/BindGroupPoolOptions.h>
#include <OxGpu/BufferOptions.h>
#include <OxGpu/DeviceOptions.h>
#include <OxGpu/Extension.h>
#include <OxGpu/Handle.h>
#include <OxGpu/MemoryHandle.h>
#include <OxGpu/Pool.h>
#include <OxGpu/SamplerOptions.h>
#include <OxGpu/TextureOptions.h>
#include <OxGpu/TextureViewOptions.h>
#include <OxGpu/YCbCrConversionOptions.h>
#include <OxGpu/vulkan/VulkanAccelerationStructure.h>
#include <OxGpu/vulkan/VulkanAdapter.h>
#include <OxGpu/vulkan/VulkanBindGroup.h>
#include <OxGpu/vulkan/VulkanBindGroupLayout.h>
#include <OxGpu/vulkan/VulkanBindGroupPool.h>
#include <OxGpu/vulkan/VulkanBuffer.h>
#include <OxGpu/vulkan/VulkanCommandBuffer.h>
#include <OxGpu/vulkan/VulkanCommandRecorder.h>
#include <OxGpu/vulkan/VulkanComputePipeline.h>
#include <OxGpu/vulkan/VulkanDevice.h>
#include <OxGpu/vulkan/VulkanFence.h>
#include <OxGpu/vulkan/VulkanFramebuffer.h>
#include <OxGpu/vulkan/VulkanGpuSemaphore.h>
#include <OxGpu/vulkan/VulkanGraphicsPipeline.h>
#include <OxGpu/vulkan/VulkanInstance.h>
#include <OxGpu/vulkan/VulkanPipelineLayout.h>
#include <OxGpu/vulkan/VulkanQueue.h>
#include <OxGpu/vulkan/VulkanRayTracingPipeline.h>
#include <OxGpu/vulkan/VulkanRenderPass.h>
#include <OxGpu/vulkan/VulkanRenderPassCommandRecorder.h>
#include <OxGpu/vulkan/VulkanSampler.h>
#include <OxGpu/vulkan/VulkanShaderModule.h>
#include <OxGpu/vulkan/VulkanSurface.h>
#include <OxGpu/vulkan/VulkanSwapchain.h>
#include <OxGpu/vulkan/VulkanTexture.h>
#include <OxGpu/vulkan/VulkanTextureView.h>
#include <OxGpu/vulkan/VulkanYCbCrConversion.h>

#include <vulkan/vulkan.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The G3 kinds' own option records (pipelines, render passes, recorders, synchronisation).
#include <OxGpu/CommandRecorderOptions.h>
#include <OxGpu/FenceOptions.h>
#include <OxGpu/FramebufferOptions.h>
#include <OxGpu/GpuSemaphoreOptions.h>
#include <OxGpu/GraphicsPipelineOptions.h>
#include <OxGpu/PipelineLayoutOptions.h>
#include <OxGpu/RenderPassCommandRecorderOptions.h>
#include <OxGpu/RenderPassOptions.h>
#include <OxGpu/SwapchainOptions.h>
#include <OxGpu/vulkan/RenderPassBeginOptions.h>

namespace OxGpu {

// Forward declarations are enough here: Instance and Surface appear only as return types of
// declared functions, and VulkanShaderStages only as a reference parameter. Code that calls
// wrapInstance or wrapSurface needs the full definitions.
class Instance;
class Surface;
class VulkanShaderStages;

// Owns every GPU backend record of the process in one generation-counted pool per kind. Used
// from the GUI thread only. Destroying the manager releases host memory only: every GPU object
// must have been deleted before.
class VulkanResourceManager
{
public:
    VulkanResourceManager();
    ~VulkanResourceManager();
    // A copy would hold records naming the same Vulkan objects, and deleting through both managers
    // would destroy each object twice. Declaring the copy operations also suppresses the implicit
    // moves, so a manager stays at one address for its whole life.
    VulkanResourceManager(const VulkanResourceManager &) = delete;
    VulkanResourceManager &operator=(const VulkanResourceManager &) = delete;

    // The driver calls whose failures cannot be provoked on demand, replaceable so that tests can
    // inject them; by default vkCreateDevice and vkAllocateDescriptorSets.
    std::function<VkResult(VkPhysicalDevice, const VkDeviceCreateInfo *, VkDevice *)> deviceCreator;
    // A replacement has to keep the driver's contract: return a VkResult and, on VK_SUCCESS, fill
    // the output array with as many sets as the allocate info asks for. Neither hook may be left
    // empty when it is called, since calling an empty std::function throws std::bad_function_call.
    std::function<VkResult(VkDevice, const VkDescriptorSetAllocateInfo *, VkDescriptorSet *)> descriptorSetAllocator;

    // Adoption of an instance and surface made elsewhere; their owner destroys them after us.
    // enabledInstanceExtensions tells which instance extensions the owner enabled (debug-utils
    // naming is used only when it is among them).
    Instance adoptInstance(VkInstance instance, const std::vector<std::string> &enabledInstanceExtensions = {});
    // Leaving out the second argument means an empty list, which turns debug-utils naming off even
    // if the owner did enable the extension. Pass the real list when object names are wanted.
    Instance wrapInstance(VkInstance instance, const std::vector<std::string> &enabledInstanceExtensions = {});
    // The surface must have been created from the instance that the handle stands for, because a
    // VkSurfaceKHR is a child of one VkInstance and can be used only with it.
    Surface wrapSurface(Handle<Instance_t> instanceHandle, VkSurfaceKHR surface);
    // Takes no instance handle: Vulkan allows instance extensions to be enumerated before an
    // instance exists, which is when the list is needed for choosing what to enable.
    std::vector<Extension> getInstanceExtensions() const;

    // The insert functions take a finished record by rvalue reference, so the caller has to
    // std::move it in and should work through the returned handle from then on. Of these five
    // kinds, only textures also have a create function below.
    Handle<Instance_t> insertInstance(VulkanInstance &&instance);
    Handle<Adapter_t> insertAdapter(VulkanAdapter &&adapter);
    Handle<Queue_t> insertQueue(VulkanQueue &&queue);
    Handle<Surface_t> insertSurface(VulkanSurface &&surface);
    Handle<Texture_t> insertTexture(VulkanTexture &&texture);

    // The getters lend a pointer to a record that the pool still owns, so never delete it, and
    // check it before use. When a slot is reused after a delete, its generation differs, so an old
    // handle does not reach the new record. Keep the handle rather than the pointer across calls
    // that insert or delete records, because nothing here promises that a record keeps its
    // address.
    VulkanInstance *getInstance(Handle<Instance_t> handle) { return m_instances.get(handle); }
    VulkanAdapter *getAdapter(Handle<Adapter_t> handle) { return m_adapters.get(handle); }
    // Plain lookup for callers that were handed a device handle. Code cleaning up a resource whose
    // device may already be gone should go through liveDevice instead, which also reports the
    // case.
    VulkanDevice *getDevice(Handle<Device_t> handle) { return m_devices.get(handle); }
    // The device a resource was made on. Once that device is destroyed, logs one error on behalf
    // of `function` and returns null: the caller then leaves the resource's Vulkan objects alone
    // (they went with the device, or leak with it) instead of reaching freed device state.
    VulkanDevice *liveDevice(Handle<Device_t> handle, const char *function);
    VulkanQueue *getQueue(Handle<Queue_t> handle) { return m_queues.get(handle); }
    VulkanSurface *getSurface(Handle<Surface_t> handle) { return m_surfaces.get(handle); }
    VulkanSwapchain *getSwapchain(Handle<Swapchain_t> handle) { return m_swapchains.get(handle); }
    VulkanTexture *getTexture(Handle<Texture_t> handle) { return m_textures.get(handle); }
    VulkanTextureView *getTextureView(Handle<TextureView_t> handle) { return m_textureViews.get(handle); }
    VulkanBuffer *getBuffer(Handle<Buffer_t> handle) { return m_buffers.get(handle); }
    VulkanShaderModule *getShaderModule(Handle<ShaderModule_t> handle) { return m_shaderModules.get(handle); }
    VulkanPipelineLayout *getPipelineLayout(Handle<PipelineLayout_t> handle) { return m_pipelineLayouts.get(handle); }
    VulkanBindGroupLayout *getBindGroupLayout(Handle<BindGroupLayout_t> handle) { return m_bindGroupLayouts.get(handle); }
    VulkanBindGroup *getBindGroup(Handle<BindGroup_t> handle) { return m_bindGroups.get(handle); }
    VulkanBindGroupPool *getBindGroupPool(Handle<BindGroupPool_t> handle) { return m_bindGroupPools.get(handle); }
    VulkanGraphicsPipeline *getGraphicsPipeline(Handle<GraphicsPipeline_t> handle) { return m_graphicsPipelines.get(handle); }
    VulkanComputePipeline *getComputePipeline(Handle<ComputePipeline_t> handle) { return m_computePipelines.get(handle); }
    VulkanRayTracingPipeline *getRayTracingPipeline(Handle<RayTracingPipeline_t> handle) { return m_rayTracingPipelines.get(handle); }
    VulkanGpuSemaphore *getGpuSemaphore(Handle<GpuSemaphore_t> handle) { return m_gpuSemaphores.get(handle); }
    VulkanCommandRecorder *getCommandRecorder(Handle<CommandRecorder_t> handle) { return m_commandRecorders.get(handle); }
    VulkanRenderPassCommandRecorder *getRenderPassCommandRecorder(Handle<RenderPassCommandRecorder_t> handle)
    {
        return m_renderPassCommandRecorders.get(handle);
    }
    VulkanCommandBuffer *getCommandBuffer(Handle<CommandBuffer_t> handle) { return m_commandBuffers.get(handle); }
    VulkanRenderPass *getRenderPass(Handle<RenderPass_t> handle) { return m_renderPasses.get(handle); }
    VulkanFramebuffer *getFramebuffer(Handle<Framebuffer_t> handle) { return m_framebuffers.get(handle); }
    VulkanSampler *getSampler(Handle<Sampler_t> handle) { return m_samplers.get(handle); }
    VulkanFence *getFence(Handle<Fence_t> handle) { return m_fences.get(handle); }
    VulkanAccelerationStructure *getAccelerationStructure(Handle<AccelerationStructure_t> handle)
    {
        return m_accelerationStructures.get(handle);
    }
    VulkanYCbCrConversion *getYCbCrConversion(Handle<YCbCrConversion_t> handle) { return m_yCbCrConversions.get(handle); }

    // UNDEFINED when the view or its texture does not resolve.
    Format formatFromTextureView(Handle<TextureView_t> handle);
    // Takes references rather than handles, so the caller must resolve the instance and device and
    // check both pointers before dereferencing them for this call. Being const, it cannot add or
    // remove records.
    MemoryHandle exportMemoryHandle(const VulkanInstance &instance, const VulkanDevice &device,
                                    const AllocationInfo &allocationInfo, uint32_t externalHandleType) const;

    // Throws std::runtime_error when no device can be made. Fills queueRequests with the
    // requests actually used.
    Handle<Device_t> createDevice(Handle<Adapter_t> adapterHandle, const DeviceOptions &options,
                                  std::vector<QueueRequest> &queueRequests);

    // A null initialData means that no starting contents are supplied. The pointer travels without
    // a length, so the amount to read can only follow from the options, and the caller's memory
    // must cover all of it. As in the other create calls, the device is named by handle, which
    // lets a resource outlive its device and still find out through liveDevice that it is gone.
    Handle<Buffer_t> createBuffer(Handle<Device_t> deviceHandle, const BufferOptions &options,
                                  const void *initialData = nullptr);
    Handle<Texture_t> createTexture(Handle<Device_t> deviceHandle, const TextureOptions &options);
    // The view depends on its texture for as long as it is in use: once the texture is deleted,
    // formatFromTextureView gives UNDEFINED even though the view's own handle still resolves.
    // Delete views before the texture they show.
    Handle<TextureView_t> createTextureView(Handle<Device_t> deviceHandle, Handle<Texture_t> textureHandle,
                                            const TextureViewOptions &options);
    Handle<Sampler_t> createSampler(Handle<Device_t> deviceHandle, const SamplerOptions &options);
    // Create the conversion before the sampler and view that use it. Vulkan takes it at their
    // creation and requires both to name the same or an identically defined conversion, so it
    // cannot be attached to them later.
    Handle<YCbCrConversion_t> createYCbCrConversion(Handle<Device_t> deviceHandle,
                                                    const YCbCrConversionOptions &options);
    // The code is SPIR-V in 32-bit words, whereas vkCreateShaderModule measures its size in bytes:
    // a vector of 256 elements stands for 1024 bytes. Holding uint32_t elements also gives the
    // data the four-byte alignment that Vulkan demands.
    Handle<ShaderModule_t> createShaderModule(Handle<Device_t> deviceHandle, const std::vector<uint32_t> &code);
    Handle<AccelerationStructure_t> createAccelerationStructure(Handle<Device_t> deviceHandle,
                                                                const AccelerationStructureOptions &options);
    // The same layout serves two sides: pipeline layouts are built from it and bind groups are
    // allocated with it. A bind group can be bound only where its layout matches the one in the
    // pipeline layout, so both should come from equal options.
    Handle<BindGroupLayout_t> createBindGroupLayout(Handle<Device_t> deviceHandle,
                                                    const BindGroupLayoutOptions &options);
    Handle<BindGroupPool_t> createBindGroupPool(Handle<Device_t> deviceHandle, const BindGroupPoolOptions &options);
    // Allocation can fail for ordinary reasons, for example VK_ERROR_OUT_OF_POOL_MEMORY when a
    // descriptor pool is used up, so check that the returned handle resolves before binding it.
    Handle<BindGroup_t> createBindGroup(Handle<Device_t> deviceHandle, const BindGroupOptions &options);

    // Deleting a handle that does not resolve does nothing.
    void deleteInstance(Handle<Instance_t> handle);
    // A VkPhysicalDevice is never created or destroyed by the application, so removal concerns
    // only the record. Queues are similar: Vulkan has no call to destroy a VkQueue, it goes with
    // its device, and no queue delete is declared here.
    void removeAdapter(Handle<Adapter_t> handle);
    // Delete everything made on the device first, since Vulkan requires its child objects to be
    // destroyed before vkDestroyDevice. A resource deleted afterwards finds no device through
    // liveDevice, and its Vulkan objects are left alone.
    void deleteDevice(Handle<Device_t> handle);
    // Swapchains made for the surface have to be deleted before it, as Vulkan does not allow a
    // surface to be destroyed under a living swapchain.
    void deleteSurface(Handle<Surface_t> handle);
    // Vulkan requires all submitted work that refers to an image to have finished before the image
    // is destroyed. The same holds for the views, buffers, samplers and descriptor pools deleted
    // below, so wait for the GPU before dropping something a recent frame used.
    void deleteTexture(Handle<Texture_t> handle);
    void deleteTextureView(Handle<TextureView_t> handle);
    void deleteBuffer(Handle<Buffer_t> handle);
    void deleteShaderModule(Handle<ShaderModule_t> handle);
    void deleteBindGroupLayout(Handle<BindGroupLayout_t> handle);
    void deleteBindGroup(Handle<BindGroup_t> handle);
    // Destroying a descriptor pool frees every set allocated from it, so bind groups drawn from
    // this pool must not be bound afterwards, even if their handles have not been deleted yet.
    void deleteBindGroupPool(Handle<BindGroupPool_t> handle);
    void deleteSampler(Handle<Sampler_t> handle);
    void deleteAccelerationStructure(Handle<AccelerationStructure_t> handle);
    void deleteYCbCrConversion(Handle<YCbCrConversion_t> handle);

    // ---- Pipelines, render passes, command recording and synchronisation ------------------
    // This block belongs to the pipeline/recording side. Its delete operations are part of the
    // object store and are defined in VulkanResourceManager.cpp; the create operations and
    // helpers are defined beside their kinds.
    void deleteSwapchain(Handle<Swapchain_t> handle);
    void deletePipelineLayout(Handle<PipelineLayout_t> handle);
    void deleteGraphicsPipeline(Handle<GraphicsPipeline_t> handle);
    void deleteComputePipeline(Handle<ComputePipeline_t> handle);
    void deleteRayTracingPipeline(Handle<RayTracingPipeline_t> handle);
    void deleteGpuSemaphore(Handle<GpuSemaphore_t> handle);
    void deleteCommandRecorder(Handle<CommandRecorder_t> handle);
    void deleteRenderPassCommandRecorder(Handle<RenderPassCommandRecorder_t> handle);
    // The buffer must not be pending on a queue. Wait for the fence of its submission first; the
    // fence itself can be deleted only after that submission has completed.
    void deleteCommandBuffer(Handle<CommandBuffer_t> handle);
    void deleteFramebuffer(Handle<Framebuffer_t> handle);
    void deleteFence(Handle<Fence_t> handle);

    Handle<RenderPass_t> createRenderPass(Handle<Device_t> deviceHandle, const RenderPassOptions &options);
    // A Vulkan framebuffer is tied to particular image views and to a compatible render pass. When
    // a view is replaced, for instance after a resize, the old framebuffer does not follow and a
    // new one is needed.
    Handle<Framebuffer_t> createFramebuffer(Handle<Device_t> deviceHandle, const FramebufferOptions &options);
    // The render pass a recorder's attachments need; recorders get theirs from the device's cache.
    Handle<RenderPass_t> createImplicitRenderPassForRecorder(Handle<Device_t> deviceHandle,
                                                             const std::vector<ColorAttachment> &colorAttachments,
                                                             const DepthStencilAttachment &depthStencilAttachment,
                                                             SampleCountFlagBits samples, uint32_t viewCount);
    // The render pass a pipeline given none makes for itself and owns.
    Handle<RenderPass_t> createImplicitRenderPassForPipeline(Handle<Device_t> deviceHandle,
                                                             const std::vector<RenderTargetOptions> &renderTargets,
                                                             const DepthStencilOptions &depthStencil,
                                                             SampleCountFlagBits samples, uint32_t viewCount);
    // Both append the attachments to the list and return the one subpass that uses them.
    SubpassDescription fillAttachmentDescriptionAndCreateSubpassDescription(
            std::vector<AttachmentDescription> &attachments, const std::vector<ColorAttachment> &colorAttachments,
            const DepthStencilAttachment &depthStencilAttachment, SampleCountFlagBits samples);
    // The subpass refers to attachments by their position in the list, so existing entries must
    // keep their places: with two already present, the first one appended has index 2. A
    // pipeline's implicit pass and a recorder's are described from different inputs but must be
    // compatible in Vulkan's sense, so formats and sample counts have to agree; a 4-sample
    // pipeline cannot draw in a 1-sample pass. Load and store operations and image layouts may
    // differ.
    SubpassDescription pipelineRenderPassDescription(std::vector<AttachmentDescription> &attachments,
                                                     const std::vector<RenderTargetOptions> &renderTargets,
                                                     const DepthStencilOptions &depthStencil,
                                                     SampleCountFlagBits samples) const;
    // Finds or makes the render pass and framebuffer, then begins the pass in the recorder.
    Handle<RenderPassCommandRecorder_t> beginImplicitRenderPass(Handle<Device_t> deviceHandle,
                                                                Handle<CommandRecorder_t> commandRecorder,
                                                                const RenderPassCommandRecorderOptions &options);
    // Here the caller supplies the begin options, whereas beginImplicitRenderPass works them out
    // from attachments. Render passes cannot nest within a command buffer, so the previous pass on
    // the same command recorder must have ended.
    Handle<RenderPassCommandRecorder_t> createRenderPassCommandRecorder(Handle<Device_t> deviceHandle,
                                                                        Handle<CommandRecorder_t> commandRecorder,
                                                                        const RenderPassBeginOptions &options);

    // Comes between bind group layouts and pipelines: the layouts it lists must exist first, and
    // pipelines are then created against it.
    Handle<PipelineLayout_t> createPipelineLayout(Handle<Device_t> deviceHandle, const PipelineLayoutOptions &options);
    // The shader modules must resolve while the pipeline is being created. Vulkan does not need
    // them afterwards, so they may be deleted once creation has returned.
    Handle<GraphicsPipeline_t> createGraphicsPipeline(Handle<Device_t> deviceHandle,
                                                      const GraphicsPipelineOptions &options);
    // False when a stage's shader module does not resolve.
    bool buildShaderStages(const std::vector<ShaderStage> &stages, VulkanShaderStages &storage);

    Handle<CommandRecorder_t> createCommandRecorder(Handle<Device_t> deviceHandle,
                                                    const CommandRecorderOptions &options);
    // The queue description matters because a Vulkan command buffer can be submitted only to
    // queues of the family its command pool was made for. The level matters too: a primary buffer
    // is submitted directly, while a secondary one runs only when a primary executes it.
    Handle<CommandBuffer_t> createCommandBuffer(Handle<Device_t> deviceHandle, const QueueDescription &queue,
                                                CommandBufferLevel level);

    // A fence lets the CPU wait for submitted work, while the semaphore below orders work between
    // queue operations, so one cannot stand in for the other.
    Handle<Fence_t> createFence(Handle<Device_t> deviceHandle, const FenceOptions &options);
    Handle<GpuSemaphore_t> createGpuSemaphore(Handle<Device_t> deviceHandle, const GpuSemaphoreOptions &options);
    // The images belong to the swapchain and vanish with it, so they must never be passed to
    // vkDestroyImage, and views on them have to be deleted before the swapchain.
    Handle<Swapchain_t> createSwapchain(Handle<Device_t> deviceHandle, const SwapchainOptions &options);
    // ---- end of the pipeline/recording block ----------------------------------------------

private:
    // Constructed in this order and destroyed in reverse.
    Pool<VulkanInstance, Instance_t> m_instances{ 1 };
    // The second template argument is the tag of the matching Handle type. It makes using a handle
    // with the wrong pool a compile error, even where two pools hold equal slot and generation
    // numbers.
    Pool<VulkanAdapter, Adapter_t> m_adapters{ 1 };
    // Standing above the resource pools makes the device records outlive the resource records:
    // m_yCbCrConversions is destroyed first and m_instances last. Add a pool for a new kind of
    // device resource below this one to keep that order.
    Pool<VulkanDevice, Device_t> m_devices{ 1 };
    Pool<VulkanQueue, Queue_t> m_queues{ 4 };
    Pool<VulkanSurface, Surface_t> m_surfaces{ 1 };
    Pool<VulkanSwapchain, Swapchain_t> m_swapchains{ 1 };
    Pool<VulkanTexture, Texture_t> m_textures{ 128 };
    Pool<VulkanTextureView, TextureView_t> m_textureViews{ 128 };
    Pool<VulkanBuffer, Buffer_t> m_buffers{ 128 };
    Pool<VulkanShaderModule, ShaderModule_t> m_shaderModules{ 64 };
    Pool<VulkanPipelineLayout, PipelineLayout_t> m_pipelineLayouts{ 64 };
    Pool<VulkanBindGroupLayout, BindGroupLayout_t> m_bindGroupLayouts{ 128 };
    Pool<VulkanBindGroup, BindGroup_t> m_bindGroups{ 128 };
    Pool<VulkanBindGroupPool, BindGroupPool_t> m_bindGroupPools{ 4 };
    Pool<VulkanGraphicsPipeline, GraphicsPipeline_t> m_graphicsPipelines{ 64 };
    Pool<VulkanComputePipeline, ComputePipeline_t> m_computePipelines{ 64 };
    Pool<VulkanRayTracingPipeline, RayTracingPipeline_t> m_rayTracingPipelines{ 64 };
    Pool<VulkanGpuSemaphore, GpuSemaphore_t> m_gpuSemaphores{ 32 };
    Pool<VulkanCommandRecorder, CommandRecorder_t> m_commandRecorders{ 32 };
    Pool<VulkanRenderPassCommandRecorder, RenderPassCommandRecorder_t> m_renderPassCommandRecorders{ 32 };
    Pool<VulkanCommandBuffer, CommandBuffer_t> m_commandBuffers{ 128 };
    // Holds explicit passes as well as both implicit sorts, whose lifetimes differ: a recorder's
    // pass is shared through the device's cache, while a pipeline's belongs to that pipeline. Find
    // out which sort a handle is before removing its record.
    Pool<VulkanRenderPass, RenderPass_t> m_renderPasses{ 16 };
    Pool<VulkanFramebuffer, Framebuffer_t> m_framebuffers{ 16 };
    Pool<VulkanSampler, Sampler_t> m_samplers{ 16 };
    Pool<VulkanFence, Fence_t> m_fences{ 16 };
    Pool<VulkanAccelerationStructure, AccelerationStructure_t> m_accelerationStructures{ 32 };
    Pool<VulkanYCbCrConversion, YCbCrConversion_t> m_yCbCrConversions{ 16 };
};

} // namespace OxGpu
