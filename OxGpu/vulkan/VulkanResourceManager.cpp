#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <OxGpu/Instance.h>
#include <OxGpu/Logger.h>
#include <OxGpu/Surface.h>
#include <OxGpu/vulkan/VulkanEnums.h>
#include <OxUtils/Logging.h>

#include <algorithm>

namespace OxGpu {

namespace {

constexpr uint32_t win32MemoryHandleTypes = 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x40;

} // namespace

VulkanResourceManager::VulkanResourceManager() = default;

VulkanResourceManager::~VulkanResourceManager() = default;

Instance VulkanResourceManager::adoptInstance(VkInstance instance,
                                              const std::vector<std::string> &enabledInstanceExtensions)
{
    return wrapInstance(instance, enabledInstanceExtensions);
}

Instance VulkanResourceManager::wrapInstance(VkInstance instance,
                                             const std::vector<std::string> &enabledInstanceExtensions)
{
    const bool debugUtils = std::find(enabledInstanceExtensions.begin(), enabledInstanceExtensions.end(),
                                      VK_EXT_DEBUG_UTILS_EXTENSION_NAME) != enabledInstanceExtensions.end();
    return Instance(this, insertInstance(VulkanInstance(this, instance, false, debugUtils)));
}

Surface VulkanResourceManager::wrapSurface(Handle<Instance_t> instanceHandle, VkSurfaceKHR surface)
{
    VulkanInstance *instance = getInstance(instanceHandle);
    if (!instance)
        return {};
    return Surface(this, instance->createSurface(surface));
}

std::vector<Extension> VulkanResourceManager::getInstanceExtensions() const
{
    uint32_t count = 0;
    VkResult result = vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr);
    if (result != VK_SUCCESS) {
        OX_CRITICAL(logger(), "OxGpu::VulkanResourceManager::getInstanceExtensions",
                    "Unable to enumerate instance extensions: {}", result);
        return {};
    }
    std::vector<VkExtensionProperties> properties(count);
    result = vkEnumerateInstanceExtensionProperties(nullptr, &count, properties.data());
    if (result != VK_SUCCESS) {
        OX_CRITICAL(logger(), "OxGpu::VulkanResourceManager::getInstanceExtensions",
                    "Unable to query instance extensions: {}", result);
        return {};
    }
    std::vector<Extension> extensions;
    extensions.reserve(count);
    for (const VkExtensionProperties &property : properties)
        extensions.push_back({ property.extensionName, property.specVersion });
    return extensions;
}

Handle<Instance_t> VulkanResourceManager::insertInstance(VulkanInstance &&instance)
{
    return m_instances.emplace(std::move(instance));
}

Handle<Adapter_t> VulkanResourceManager::insertAdapter(VulkanAdapter &&adapter)
{
    return m_adapters.emplace(std::move(adapter));
}

Handle<Queue_t> VulkanResourceManager::insertQueue(VulkanQueue &&queue)
{
    return m_queues.emplace(std::move(queue));
}

Handle<Surface_t> VulkanResourceManager::insertSurface(VulkanSurface &&surface)
{
    return m_surfaces.emplace(std::move(surface));
}

Handle<Texture_t> VulkanResourceManager::insertTexture(VulkanTexture &&texture)
{
    return m_textures.emplace(std::move(texture));
}

Format VulkanResourceManager::formatFromTextureView(Handle<TextureView_t> handle)
{
    const VulkanTextureView *view = getTextureView(handle);
    if (!view)
        return Format::UNDEFINED;
    const VulkanTexture *texture = getTexture(view->textureHandle);
    return texture ? texture->format : Format::UNDEFINED;
}

MemoryHandle VulkanResourceManager::exportMemoryHandle(const VulkanInstance &instance, const VulkanDevice &device,
                                                       const AllocationInfo &allocationInfo,
                                                       uint32_t externalHandleType) const
{
    MemoryHandle memoryHandle;
    memoryHandle.allocationSize = allocationInfo.size;
    memoryHandle.allocationOffset = allocationInfo.offset;
    if ((externalHandleType & win32MemoryHandleTypes) == 0 || !instance.vkGetMemoryWin32HandleKHR)
        return memoryHandle;

    // Only reachable where the Win32 external-memory entry point exists; its structures are
    // declared by the Win32 platform header, so the call is spelled out with plain types here.
    struct MemoryGetWin32HandleInfo {
        VkStructureType sType;
        const void *pNext;
        VkDeviceMemory memory;
        uint32_t handleType;
    };
    using GetMemoryWin32Handle = VkResult(VKAPI_PTR *)(VkDevice, const MemoryGetWin32HandleInfo *, void **);
    const MemoryGetWin32HandleInfo info{ VkStructureType(1000073003), nullptr, allocationInfo.deviceMemory,
                                         externalHandleType };
    void *windowsHandle = nullptr;
    reinterpret_cast<GetMemoryWin32Handle>(instance.vkGetMemoryWin32HandleKHR)(device.device, &info, &windowsHandle);
    memoryHandle.handle = windowsHandle;
    return memoryHandle;
}

void VulkanResourceManager::deleteInstance(Handle<Instance_t> handle)
{
    VulkanInstance *instance = getInstance(handle);
    if (!instance)
        return;
    if (instance->owned) {
        if (instance->debugMessenger) {
            auto destroyMessenger = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
                    vkGetInstanceProcAddr(instance->instance, "vkDestroyDebugUtilsMessengerEXT"));
            if (destroyMessenger)
                destroyMessenger(instance->instance, instance->debugMessenger, nullptr);
        }
        vkDestroyInstance(instance->instance, nullptr);
    }
    m_instances.remove(handle);
}

void VulkanResourceManager::removeAdapter(Handle<Adapter_t> handle)
{
    m_adapters.remove(handle);
}

void VulkanResourceManager::deleteDevice(Handle<Device_t> handle)
{
    VulkanDevice *device = getDevice(handle);
    if (!device)
        return;

    for (const auto &[key, renderPassHandle] : device->renderPasses) {
        if (VulkanRenderPass *renderPass = getRenderPass(renderPassHandle)) {
            vkDestroyRenderPass(device->device, renderPass->renderPass, nullptr);
            m_renderPasses.remove(renderPassHandle);
        }
    }
    for (const auto &[key, framebufferHandle] : device->framebuffers)
        deleteFramebuffer(framebufferHandle);
    for (Handle<BindGroupPool_t> poolHandle : device->bindGroupPools)
        deleteBindGroupPool(poolHandle);
    device->bindGroupPools.clear();
    for (VkCommandPool commandPool : device->commandPools)
        vkDestroyCommandPool(device->device, commandPool, nullptr);
    if (device->timestampQueryPool)
        vkDestroyQueryPool(device->device, device->timestampQueryPool, nullptr);
    device->allocator.reset();
    for (VulkanDevice::ExternalMemoryAllocator &external : device->externalAllocators)
        external.allocator.reset();
    if (device->owned)
        vkDestroyDevice(device->device, nullptr);
    m_devices.remove(handle);
}

void VulkanResourceManager::deleteSurface(Handle<Surface_t> handle)
{
    VulkanSurface *surface = getSurface(handle);
    if (!surface)
        return;
    if (surface->owned)
        vkDestroySurfaceKHR(surface->instance, surface->surface, nullptr);
    m_surfaces.remove(handle);
}

void VulkanResourceManager::deleteTexture(Handle<Texture_t> handle)
{
    VulkanTexture *texture = getTexture(handle);
    if (!texture)
        return;
    // A swapchain image has neither: the image stays with its swapchain.
    if (texture->allocator && texture->allocation) {
        if (texture->mapped)
            texture->allocator->unmap(texture->allocation);
        texture->allocator->destroyImage(texture->image, texture->allocation);
    }
    m_textures.remove(handle);
}

void VulkanResourceManager::deleteTextureView(Handle<TextureView_t> handle)
{
    VulkanTextureView *view = getTextureView(handle);
    if (!view)
        return;
    VulkanDevice *device = getDevice(view->deviceHandle);
    if (device) {
        auto &cache = device->framebuffers;
        for (auto it = cache.begin(); it != cache.end();) {
            const auto &views = it->first.attachments;
            if (std::find(views.begin(), views.end(), handle) != views.end()) {
                deleteFramebuffer(it->second);
                it = cache.erase(it);
            } else {
                ++it;
            }
        }
        vkDestroyImageView(device->device, view->imageView, nullptr);
    }
    m_textureViews.remove(handle);
}

void VulkanResourceManager::deleteBuffer(Handle<Buffer_t> handle)
{
    VulkanBuffer *buffer = getBuffer(handle);
    if (!buffer)
        return;
    if (buffer->allocator) {
        if (buffer->mapped)
            buffer->allocator->unmap(buffer->allocation);
        buffer->allocator->destroyBuffer(buffer->buffer, buffer->allocation);
    }
    m_buffers.remove(handle);
}

void VulkanResourceManager::deleteShaderModule(Handle<ShaderModule_t> handle)
{
    VulkanShaderModule *shaderModule = getShaderModule(handle);
    if (!shaderModule)
        return;
    if (VulkanDevice *device = getDevice(shaderModule->deviceHandle))
        vkDestroyShaderModule(device->device, shaderModule->shaderModule, nullptr);
    m_shaderModules.remove(handle);
}

void VulkanResourceManager::deleteBindGroupLayout(Handle<BindGroupLayout_t> handle)
{
    VulkanBindGroupLayout *layout = getBindGroupLayout(handle);
    if (!layout)
        return;
    if (VulkanDevice *device = getDevice(layout->deviceHandle))
        vkDestroyDescriptorSetLayout(device->device, layout->descriptorSetLayout, nullptr);
    m_bindGroupLayouts.remove(handle);
}

void VulkanResourceManager::deleteBindGroup(Handle<BindGroup_t> handle)
{
    VulkanBindGroup *bindGroup = getBindGroup(handle);
    if (!bindGroup)
        return;
    VulkanBindGroupPool *pool = getBindGroupPool(bindGroup->bindGroupPool);
    if (pool) {
        if (bindGroup->descriptorSet && bindGroup->implicitFree) {
            if (VulkanDevice *device = getDevice(bindGroup->deviceHandle))
                vkFreeDescriptorSets(device->device, pool->descriptorPool, 1, &bindGroup->descriptorSet);
        }
        std::erase(pool->bindGroups, handle);
    }
    m_bindGroups.remove(handle);
}

void VulkanResourceManager::deleteBindGroupPool(Handle<BindGroupPool_t> handle)
{
    VulkanBindGroupPool *pool = getBindGroupPool(handle);
    if (!pool)
        return;
    if (VulkanDevice *device = getDevice(pool->deviceHandle))
        vkDestroyDescriptorPool(device->device, pool->descriptorPool, nullptr);
    // The sets died with the pool; their bind groups stay until their owners delete them.
    for (Handle<BindGroup_t> bindGroupHandle : pool->bindGroups) {
        if (VulkanBindGroup *bindGroup = getBindGroup(bindGroupHandle))
            bindGroup->descriptorSet = VK_NULL_HANDLE;
    }
    m_bindGroupPools.remove(handle);
}

void VulkanResourceManager::deleteSampler(Handle<Sampler_t> handle)
{
    VulkanSampler *sampler = getSampler(handle);
    if (!sampler)
        return;
    if (VulkanDevice *device = getDevice(sampler->deviceHandle))
        vkDestroySampler(device->device, sampler->sampler, nullptr);
    m_samplers.remove(handle);
}

void VulkanResourceManager::deleteAccelerationStructure(Handle<AccelerationStructure_t> handle)
{
    VulkanAccelerationStructure *accelerationStructure = getAccelerationStructure(handle);
    if (!accelerationStructure)
        return;
    VulkanDevice *device = getDevice(accelerationStructure->deviceHandle);
    if (device && device->vkDestroyAccelerationStructureKHR && accelerationStructure->accelerationStructure)
        device->vkDestroyAccelerationStructureKHR(device->device, accelerationStructure->accelerationStructure, nullptr);
    const Handle<Buffer_t> backingBuffer = accelerationStructure->backingBuffer;
    m_accelerationStructures.remove(handle);
    deleteBuffer(backingBuffer);
}

void VulkanResourceManager::deleteYCbCrConversion(Handle<YCbCrConversion_t> handle)
{
    VulkanYCbCrConversion *conversion = getYCbCrConversion(handle);
    if (!conversion)
        return;
    VulkanDevice *device = getDevice(conversion->deviceHandle);
    if (device && device->vkDestroySamplerYcbcrConversionKHR)
        device->vkDestroySamplerYcbcrConversionKHR(device->device, conversion->yCbCrConversion, nullptr);
    m_yCbCrConversions.remove(handle);
}

void VulkanResourceManager::deleteSwapchain(Handle<Swapchain_t> handle)
{
    VulkanSwapchain *swapchain = getSwapchain(handle);
    if (!swapchain)
        return;
    if (VulkanDevice *device = getDevice(swapchain->deviceHandle))
        vkDestroySwapchainKHR(device->device, swapchain->swapchain, nullptr);
    m_swapchains.remove(handle);
}

void VulkanResourceManager::deletePipelineLayout(Handle<PipelineLayout_t> handle)
{
    VulkanPipelineLayout *layout = getPipelineLayout(handle);
    if (!layout)
        return;
    if (VulkanDevice *device = getDevice(layout->deviceHandle))
        vkDestroyPipelineLayout(device->device, layout->pipelineLayout, nullptr);
    m_pipelineLayouts.remove(handle);
}

void VulkanResourceManager::deleteGraphicsPipeline(Handle<GraphicsPipeline_t> handle)
{
    VulkanGraphicsPipeline *pipeline = getGraphicsPipeline(handle);
    if (!pipeline)
        return;
    if (VulkanDevice *device = getDevice(pipeline->deviceHandle)) {
        vkDestroyPipeline(device->device, pipeline->pipeline, nullptr);
        if (VulkanRenderPass *renderPass = getRenderPass(pipeline->renderPassHandle)) {
            vkDestroyRenderPass(device->device, renderPass->renderPass, nullptr);
            m_renderPasses.remove(pipeline->renderPassHandle);
        }
    }
    m_graphicsPipelines.remove(handle);
}

void VulkanResourceManager::deleteComputePipeline(Handle<ComputePipeline_t> handle)
{
    VulkanComputePipeline *pipeline = getComputePipeline(handle);
    if (!pipeline)
        return;
    if (VulkanDevice *device = getDevice(pipeline->deviceHandle))
        vkDestroyPipeline(device->device, pipeline->pipeline, nullptr);
    m_computePipelines.remove(handle);
}

void VulkanResourceManager::deleteRayTracingPipeline(Handle<RayTracingPipeline_t> handle)
{
    VulkanRayTracingPipeline *pipeline = getRayTracingPipeline(handle);
    if (!pipeline)
        return;
    if (VulkanDevice *device = getDevice(pipeline->deviceHandle))
        vkDestroyPipeline(device->device, pipeline->pipeline, nullptr);
    m_rayTracingPipelines.remove(handle);
}

void VulkanResourceManager::deleteGpuSemaphore(Handle<GpuSemaphore_t> handle)
{
    VulkanGpuSemaphore *semaphore = getGpuSemaphore(handle);
    if (!semaphore)
        return;
    if (VulkanDevice *device = getDevice(semaphore->deviceHandle))
        vkDestroySemaphore(device->device, semaphore->semaphore, nullptr);
    m_gpuSemaphores.remove(handle);
}

void VulkanResourceManager::deleteCommandRecorder(Handle<CommandRecorder_t> handle)
{
    m_commandRecorders.remove(handle);
}

void VulkanResourceManager::deleteRenderPassCommandRecorder(Handle<RenderPassCommandRecorder_t> handle)
{
    m_renderPassCommandRecorders.remove(handle);
}

void VulkanResourceManager::deleteCommandBuffer(Handle<CommandBuffer_t> handle)
{
    VulkanCommandBuffer *commandBuffer = getCommandBuffer(handle);
    if (!commandBuffer)
        return;
    for (Handle<Buffer_t> buffer : commandBuffer->buffersToDelete)
        deleteBuffer(buffer);
    if (VulkanDevice *device = getDevice(commandBuffer->deviceHandle))
        vkFreeCommandBuffers(device->device, commandBuffer->commandPool, 1, &commandBuffer->commandBuffer);
    m_commandBuffers.remove(handle);
}

void VulkanResourceManager::deleteFramebuffer(Handle<Framebuffer_t> handle)
{
    VulkanFramebuffer *framebuffer = getFramebuffer(handle);
    if (!framebuffer)
        return;
    if (VulkanDevice *device = getDevice(framebuffer->deviceHandle))
        vkDestroyFramebuffer(device->device, framebuffer->framebuffer, nullptr);
    m_framebuffers.remove(handle);
}

void VulkanResourceManager::deleteFence(Handle<Fence_t> handle)
{
    VulkanFence *fence = getFence(handle);
    if (!fence)
        return;
    if (VulkanDevice *device = getDevice(fence->deviceHandle))
        vkDestroyFence(device->device, fence->fence, nullptr);
    m_fences.remove(handle);
}

} // namespace OxGpu
