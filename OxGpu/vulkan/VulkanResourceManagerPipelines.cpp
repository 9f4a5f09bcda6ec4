/*
 * Creates Vulkan pipeline layouts and graphics pipelines from option structures. Handles in the
 * options are first resolved to Vulkan objects, and an unresolved one ends the call with a logged
 * error and an empty handle. A graphics pipeline needs an existing pipeline layout and shader
 * modules; its render pass is either given by the caller or made here to fit the pipeline's
 * targets. The temporary arrays and state structures stay in the calling method until Vulkan has
 * read them.
 */
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <OxGpu/vulkan/VulkanGraphicsPipelineState.h>
#include <OxGpu/vulkan/VulkanObjectName.h>
#include <OxGpu/vulkan/VulkanShaderStages.h>
#include <OxGpu/vulkan/VulkanStructure.h>

#include <OxGpu/Logger.h>
#include <OxGpu/vulkan/VulkanEnums.h>

#include <OxUtils/Logging.h>

namespace OxGpu {

// Collects the set layouts in the order of options.bindGroupLayouts, so the index in that list
// becomes the set number in shaders. One invalid handle rejects the whole layout, since skipping
// it would shift the later set numbers.
Handle<PipelineLayout_t> VulkanResourceManager::createPipelineLayout(Handle<Device_t> deviceHandle,
                                                                     const PipelineLayoutOptions& options)
{
    constexpr const char* function = "OxGpu::VulkanResourceManager::createPipelineLayout";
    VulkanDevice* device = getDevice(deviceHandle);
    if (!device) {
        OX_ERROR(logger(), function, "Could not find a valid device");
        return {};
    }
    std::vector<VkDescriptorSetLayout> setLayouts;
    setLayouts.reserve(options.bindGroupLayouts.size());
    for (Handle<BindGroupLayout_t> layoutHandle : options.bindGroupLayouts) {
        const VulkanBindGroupLayout* layout = getBindGroupLayout(layoutHandle);
        if (!layout) {
            OX_ERROR(logger(), function, "Invalid bind group layout requested");
            return {};
        }
        setLayouts.push_back(layout->descriptorSetLayout);
    }
    std::vector<VkPushConstantRange> ranges;
    ranges.reserve(options.pushConstantRanges.size());
    for (const PushConstantRange& range : options.pushConstantRanges)
        ranges.push_back({range.shaderStages, range.offset, range.size});

    auto createInfo =
        vulkanStructure<VkPipelineLayoutCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO);
    createInfo.setLayoutCount = static_cast<uint32_t>(setLayouts.size());
    createInfo.pSetLayouts = setLayouts.data();
    createInfo.pushConstantRangeCount = static_cast<uint32_t>(ranges.size());
    createInfo.pPushConstantRanges = ranges.data();

    VkPipelineLayout pipelineLayout = VK_NULL_HANDLE;
    const VkResult result = vkCreatePipelineLayout(device->device, &createInfo, nullptr, &pipelineLayout);
    if (result != VK_SUCCESS) {
        OX_ERROR(logger(), function, "Error when creating pipeline layout: {}", result);
        return {};
    }
    setObjectName(*device, VK_OBJECT_TYPE_PIPELINE_LAYOUT, reinterpret_cast<uint64_t>(pipelineLayout),
                  options.label);
    // setLayouts is moved only now, after vkCreatePipelineLayout has read it through createInfo.
    return m_pipelineLayouts.emplace(
        VulkanPipelineLayout{pipelineLayout, std::move(setLayouts), this, deviceHandle});
}

// Appends one entry per stage to storage. It stops at the first shader module that cannot be
// found, so after a false result storage may hold some of the stages and should not be used.
bool VulkanResourceManager::buildShaderStages(const std::vector<ShaderStage>& stages,
                                              VulkanShaderStages& storage)
{
    for (const ShaderStage& stage : stages) {
        const VulkanShaderModule* module = getShaderModule(stage.shaderModule);
        if (!module)
            return false;
        storage.append(module->shaderModule, stage);
    }
    return true;
}

// Gathers shader stages, fixed-function state and a render pass into one Vulkan pipeline. Shaders
// are resolved before the implicit render pass is made, so the earlier failures leave no render
// pass behind.
Handle<GraphicsPipeline_t>
VulkanResourceManager::createGraphicsPipeline(Handle<Device_t> deviceHandle,
                                              const GraphicsPipelineOptions& options)
{
    constexpr const char* function = "OxGpu::VulkanResourceManager::createGraphicsPipeline";
    VulkanDevice* device = getDevice(deviceHandle);
    if (!device) {
        OX_ERROR(logger(), function, "Could not find a valid device");
        return {};
    }
    const VulkanPipelineLayout* layout = getPipelineLayout(options.layout);
    if (!layout) {
        OX_ERROR(logger(), function, "Invalid pipeline layout requested");
        return {};
    }
    const VkPipelineLayout pipelineLayout = layout->pipelineLayout;

    VulkanShaderStages stages;
    if (!buildShaderStages(options.shaderStages, stages)) {
        OX_ERROR(logger(), function, "Failed to build shader stages info for Pipeline");
        return {};
    }
    // createInfo points into this object and into stages, so both have to live until
    // vkCreateGraphicsPipelines returns.
    const VulkanGraphicsPipelineState state(options);

    // Stays empty when the caller supplies a render pass. This is how the failure path and the
    // stored record tell a pass made here from one that belongs to the caller.
    Handle<RenderPass_t> ownRenderPass;
    Handle<RenderPass_t> renderPassHandle = options.renderPass;
    if (!renderPassHandle.isValid()) {
        ownRenderPass =
            createImplicitRenderPassForPipeline(deviceHandle, options.renderTargets, options.depthStencil,
                                                options.multisample.samples, options.viewCount);
        renderPassHandle = ownRenderPass;
    }
    const VulkanRenderPass* renderPass = getRenderPass(renderPassHandle);
    if (!renderPass) {
        OX_ERROR(logger(), function, "Unable to find render pass");
        return {};
    }

    auto createInfo =
        vulkanStructure<VkGraphicsPipelineCreateInfo>(VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO);
    createInfo.stageCount = static_cast<uint32_t>(stages.infos().size());
    createInfo.pStages = stages.infos().data();
    createInfo.pVertexInputState = &state.vertexInput;
    createInfo.pInputAssemblyState = &state.inputAssembly;
    createInfo.pTessellationState = &state.tessellation;
    createInfo.pViewportState = &state.viewport;
    createInfo.pRasterizationState = &state.rasterization;
    createInfo.pMultisampleState = &state.multisample;
    createInfo.pDepthStencilState = &state.depthStencil;
    createInfo.pColorBlendState = &state.colorBlend;
    createInfo.pDynamicState = &state.dynamic;
    createInfo.layout = pipelineLayout;
    createInfo.renderPass = renderPass->renderPass;
    createInfo.subpass = options.subpassIndex;
    // No base pipeline is used, and -1 is Vulkan's value for no index.
    createInfo.basePipelineIndex = -1;

    device = getDevice(deviceHandle);
    VkPipeline pipeline = VK_NULL_HANDLE;
    const VkResult result =
        vkCreateGraphicsPipelines(device->device, VK_NULL_HANDLE, 1, &createInfo, nullptr, &pipeline);
    if (result != VK_SUCCESS) {
        OX_ERROR(logger(), function, "Error when creating graphics pipeline: {}", result);
        // The render pass made for this pipeline would otherwise have no owner.
        if (const VulkanRenderPass* own = getRenderPass(ownRenderPass)) {
            // own is a pointer to the stored record, so it is used before that record is removed.
            vkDestroyRenderPass(device->device, own->renderPass, nullptr);
            m_renderPasses.remove(ownRenderPass);
        }
        return {};
    }
    setObjectName(*device, VK_OBJECT_TYPE_PIPELINE, reinterpret_cast<uint64_t>(pipeline), options.label);
    // ownRenderPass goes into the record, so the pipeline keeps track of the pass made for it.
    return m_graphicsPipelines.emplace(VulkanGraphicsPipeline{pipeline, state.dynamicStates, this,
                                                              ownRenderPass, deviceHandle, options.layout});
}

} // namespace OxGpu
