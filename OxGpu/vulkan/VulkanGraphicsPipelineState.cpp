/*
 * Turns pipeline options into Vulkan create infos, all within the constructor. Each section first
 * fills its vectors and only then stores their sizes and data pointers in the matching create
 * info, since a later push_back could reallocate and leave the pointer dangling. Enums are cast by
 * value, so the option enums must keep Vulkan's numbering.
 */
#include <OxGpu/vulkan/VulkanGraphicsPipelineState.h>

namespace OxGpu {

namespace {

// The initialiser is positional and follows the member order of VkStencilOpState, where passOp
// comes before depthFailOp.
VkStencilOpState toVkStencilOpState(const StencilOperationOptions& options)
{
    return {static_cast<VkStencilOp>(options.failOp),
            static_cast<VkStencilOp>(options.passOp),
            static_cast<VkStencilOp>(options.depthFailOp),
            static_cast<VkCompareOp>(options.compareOp),
            options.compareMask,
            options.writeMask,
            options.reference};
}

} // namespace

VulkanGraphicsPipelineState::VulkanGraphicsPipelineState(const GraphicsPipelineOptions& options)
{
    for (const VertexBufferLayout& buffer : options.vertex.buffers) {
        vertexBindings.push_back(
            {buffer.binding, buffer.stride, static_cast<VkVertexInputRate>(buffer.inputRate)});
        // Vulkan already advances an instance-rate binding once per instance, so a divisor of 1
        // needs no entry. A divisor of 4 on binding 2 adds {2, 4}; a divisor on a per-vertex
        // binding is ignored.
        if (buffer.inputRate == VertexRate::Instance && buffer.divisor != 1)
            vertexDivisors.push_back({buffer.binding, buffer.divisor});
    }
    for (const VertexAttribute& attribute : options.vertex.attributes) {
        vertexAttributes.push_back({attribute.location, attribute.binding,
                                    static_cast<VkFormat>(attribute.format),
                                    static_cast<uint32_t>(attribute.offset)});
    }
    // Both loops are done, so the vectors no longer grow and their data pointers stay valid.
    vertexInput.vertexBindingDescriptionCount = static_cast<uint32_t>(vertexBindings.size());
    vertexInput.pVertexBindingDescriptions = vertexBindings.data();
    vertexInput.vertexAttributeDescriptionCount = static_cast<uint32_t>(vertexAttributes.size());
    vertexInput.pVertexAttributeDescriptions = vertexAttributes.data();
    // The divisor structure must not be chained with a count of 0, and leaving it out keeps
    // pipelines without special divisors independent of the extension.
    if (!vertexDivisors.empty()) {
        vertexDivisorState.vertexBindingDivisorCount = static_cast<uint32_t>(vertexDivisors.size());
        vertexDivisorState.pVertexBindingDivisors = vertexDivisors.data();
        vertexInput.pNext = &vertexDivisorState;
    }

    const PrimitiveOptions& primitive = options.primitive;
    inputAssembly.topology = static_cast<VkPrimitiveTopology>(primitive.topology);
    inputAssembly.primitiveRestartEnable = primitive.primitiveRestart;
    tessellation.patchControlPoints = primitive.patchControlPoints;

    // The counts are still required although the rectangles themselves are set at draw time.
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;

    // Depth clamping is a rasterization setting in Vulkan but comes from the depth-stencil options
    // here.
    rasterization.depthClampEnable = options.depthStencil.depthClampEnabled;
    rasterization.rasterizerDiscardEnable = primitive.rasterizerDiscardEnabled;
    rasterization.polygonMode = static_cast<VkPolygonMode>(primitive.polygonMode);
    rasterization.cullMode = primitive.cullMode;
    rasterization.frontFace = static_cast<VkFrontFace>(primitive.frontFace);
    rasterization.depthBiasEnable = primitive.depthBias.enabled;
    rasterization.depthBiasConstantFactor = primitive.depthBias.biasConstantFactor;
    rasterization.depthBiasClamp = primitive.depthBias.biasClamp;
    rasterization.depthBiasSlopeFactor = primitive.depthBias.biasSlopeFactor;
    rasterization.lineWidth = primitive.lineWidth;

    // Every multisampled pipeline shades per sample.
    const MultisampleOptions& ms = options.multisample;
    multisample.rasterizationSamples = static_cast<VkSampleCountFlagBits>(ms.samples);
    // The sample enum's value is the count itself: 1 leaves per-sample shading off, 4 turns it on.
    multisample.sampleShadingEnable = static_cast<uint32_t>(ms.samples) > 1;
    // The fraction of samples shaded separately; with 4 samples, 1.0 asks for all 4.
    multisample.minSampleShading = 1.0f;
    // Copied so that the pointer below refers to this object and not to the caller's options. With
    // no masks the pointer is null, which Vulkan treats as every sample enabled.
    sampleMasks.assign(ms.sampleMasks.begin(), ms.sampleMasks.end());
    multisample.pSampleMask = sampleMasks.empty() ? nullptr : sampleMasks.data();
    multisample.alphaToCoverageEnable = ms.alphaToCoverageEnabled;
    multisample.alphaToOneEnable = VK_FALSE;

    const DepthStencilOptions& ds = options.depthStencil;
    depthStencil.depthTestEnable = ds.depthTestEnabled;
    depthStencil.depthWriteEnable = ds.depthWritesEnabled;
    depthStencil.depthCompareOp = static_cast<VkCompareOp>(ds.depthCompareOperation);
    depthStencil.stencilTestEnable = ds.stencilTestEnabled;
    depthStencil.front = toVkStencilOpState(ds.stencilFront);
    depthStencil.back = toVkStencilOpState(ds.stencilBack);
    // With the bounds test off, the 0 to 1 range below has no effect.
    depthStencil.depthBoundsTestEnable = VK_FALSE;
    depthStencil.minDepthBounds = 0.0f;
    depthStencil.maxDepthBounds = 1.0f;

    for (const RenderTargetOptions& target : options.renderTargets) {
        const BlendOptions& blend = target.blending;
        // One entry per render target, in the same order, because Vulkan matches blend states to
        // colour attachments by index. The positional initialiser lists the colour equation, then
        // the alpha equation, then the write mask.
        blendAttachments.push_back({blend.blendingEnabled, static_cast<VkBlendFactor>(blend.color.srcFactor),
                                    static_cast<VkBlendFactor>(blend.color.dstFactor),
                                    static_cast<VkBlendOp>(blend.color.operation),
                                    static_cast<VkBlendFactor>(blend.alpha.srcFactor),
                                    static_cast<VkBlendFactor>(blend.alpha.dstFactor),
                                    static_cast<VkBlendOp>(blend.alpha.operation), target.writeMask});
    }
    colorBlend.logicOpEnable = VK_FALSE;
    // Ignored while logicOpEnable is false.
    colorBlend.logicOp = VK_LOGIC_OP_COPY;
    colorBlend.attachmentCount = static_cast<uint32_t>(blendAttachments.size());
    colorBlend.pAttachments = blendAttachments.data();

    // These two are put in unconditionally, so options.dynamicStates should name only other
    // states: Vulkan requires the entries of this list to be unique.
    dynamicStates = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    for (DynamicState state : options.dynamicStates) {
        dynamicStates.push_back(static_cast<VkDynamicState>(state));
    }
    dynamic.dynamicStateCount = static_cast<uint32_t>(dynamicStates.size());
    dynamic.pDynamicStates = dynamicStates.data();
}

} // namespace OxGpu
