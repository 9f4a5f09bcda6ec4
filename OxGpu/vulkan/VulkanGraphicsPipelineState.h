/*
 * Keeps the create infos for a pipeline's fixed-function state together with the arrays they refer
 * to. Default member initialisers set up each structure with its type tag, and the constructor
 * then fills in the values. The object has to stay alive until the pipeline creation call that
 * reads these structures has returned.
 */
#pragma once

#include <OxGpu/GraphicsPipelineOptions.h>

#include <OxGpu/vulkan/VulkanStructure.h>

#include <vector>

namespace OxGpu {

// The fixed-function state of a graphics pipeline, translated from its options. Viewport and
// scissor are always dynamic. The create infos point into this object, so it is neither
// copied nor moved.
struct VulkanGraphicsPipelineState
{
    // The options are read only during construction; no pointer into them is kept.
    explicit VulkanGraphicsPipelineState(const GraphicsPipelineOptions& options);
    // Deleting the copy operations also suppresses the implicit moves. A memberwise copy would
    // leave its create infos pointing at the source object's vectors.
    VulkanGraphicsPipelineState(const VulkanGraphicsPipelineState&) = delete;
    VulkanGraphicsPipelineState& operator=(const VulkanGraphicsPipelineState&) = delete;

    // Backing storage for vertexInput; adding elements after construction would invalidate its
    // stored pointers and counts.
    std::vector<VkVertexInputBindingDescription> vertexBindings;
    std::vector<VkVertexInputAttributeDescription> vertexAttributes;
    // Holds only instance-rate bindings whose divisor is not 1, so it is often shorter than
    // vertexBindings.
    std::vector<VkVertexInputBindingDivisorDescriptionEXT> vertexDivisors;
    // Chained to vertexInput only when a binding has a divisor other than 1.
    VkPipelineVertexInputDivisorStateCreateInfoEXT vertexDivisorState =
        vulkanStructure<VkPipelineVertexInputDivisorStateCreateInfoEXT>(
            VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_DIVISOR_STATE_CREATE_INFO_EXT);
    VkPipelineVertexInputStateCreateInfo vertexInput = vulkanStructure<VkPipelineVertexInputStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO);
    VkPipelineInputAssemblyStateCreateInfo inputAssembly =
        vulkanStructure<VkPipelineInputAssemblyStateCreateInfo>(
            VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO);
    VkPipelineTessellationStateCreateInfo tessellation =
        vulkanStructure<VkPipelineTessellationStateCreateInfo>(
            VK_STRUCTURE_TYPE_PIPELINE_TESSELLATION_STATE_CREATE_INFO);
    // Carries only the counts, one viewport and one scissor.
    VkPipelineViewportStateCreateInfo viewport = vulkanStructure<VkPipelineViewportStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO);
    VkPipelineRasterizationStateCreateInfo rasterization =
        vulkanStructure<VkPipelineRasterizationStateCreateInfo>(
            VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO);
    VkPipelineMultisampleStateCreateInfo multisample = vulkanStructure<VkPipelineMultisampleStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO);
    // Backing storage for multisample.pSampleMask, which is null when this is empty.
    std::vector<VkSampleMask> sampleMasks;
    VkPipelineDepthStencilStateCreateInfo depthStencil =
        vulkanStructure<VkPipelineDepthStencilStateCreateInfo>(
            VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO);
    // One per render target, in the options' order.
    std::vector<VkPipelineColorBlendAttachmentState> blendAttachments;
    VkPipelineColorBlendStateCreateInfo colorBlend = vulkanStructure<VkPipelineColorBlendStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO);
    // Starts with viewport and scissor, followed by the states the options ask for.
    std::vector<VkDynamicState> dynamicStates;
    VkPipelineDynamicStateCreateInfo dynamic = vulkanStructure<VkPipelineDynamicStateCreateInfo>(
        VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO);
};

} // namespace OxGpu
