/*
 * Holds an adapter's identity, limits and per-feature properties as plain data that can be read
 * without calling Vulkan. AdapterProperties gathers the smaller structs by value, so a copy stands
 * alone and shares nothing with the adapter it came from. Numbers start at zero and flags at
 * false, so a group that was not filled reads as offering nothing rather than as unlimited.
 */
#pragma once

#include <OxGpu/Enums.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace OxGpu {

// Each member mirrors the Vulkan property of the same name.
struct AdapterLimits
{
    uint32_t maxImageDimension1D{0};
    uint32_t maxImageDimension2D{0};
    uint32_t maxImageDimension3D{0};
    uint32_t maxImageDimensionCube{0};
    uint32_t maxImageArrayLayers{0};
    uint32_t maxTexelBufferElements{0};
    uint32_t maxUniformBufferRange{0};
    uint32_t maxStorageBufferRange{0};
    // In bytes, and shared by the push constant ranges of a pipeline layout.
    uint32_t maxPushConstantsSize{0};
    // Counts live memory allocations, not bytes, which is why many small resources should share
    // larger allocations.
    uint32_t maxMemoryAllocationCount{0};
    uint32_t maxSamplerAllocationCount{0};
    // Linear and optimal resources in one memory allocation must not share a page of this size.
    // With 1024, a buffer ending at byte 1500 pushes a following optimal image to 2048.
    uint64_t bufferImageGranularity{0};
    uint64_t sparseAddressSpaceSize{0};
    uint32_t maxBoundDescriptorSets{0};
    uint32_t maxPerStageDescriptorSamplers{0};
    uint32_t maxPerStageDescriptorUniformBuffers{0};
    uint32_t maxPerStageDescriptorStorageBuffers{0};
    uint32_t maxPerStageDescriptorSampledImages{0};
    uint32_t maxPerStageDescriptorStorageImages{0};
    uint32_t maxPerStageDescriptorInputAttachments{0};
    // Caps the sum over resource kinds in one stage, so a layout can respect the separate
    // per-stage limits and still exceed this one.
    uint32_t maxPerStageResources{0};
    uint32_t maxDescriptorSetSamplers{0};
    uint32_t maxDescriptorSetUniformBuffers{0};
    // Counted apart from the plain uniform buffers, because dynamic ones take an offset at bind
    // time.
    uint32_t maxDescriptorSetUniformBuffersDynamic{0};
    uint32_t maxDescriptorSetStorageBuffers{0};
    uint32_t maxDescriptorSetStorageBuffersDynamic{0};
    uint32_t maxDescriptorSetSampledImages{0};
    uint32_t maxDescriptorSetStorageImages{0};
    uint32_t maxDescriptorSetInputAttachments{0};
    uint32_t maxVertexInputAttributes{0};
    uint32_t maxVertexInputBindings{0};
    uint32_t maxVertexInputAttributeOffset{0};
    uint32_t maxVertexInputBindingStride{0};
    uint32_t maxVertexOutputComponents{0};
    uint32_t maxTessellationGenerationLevel{0};
    uint32_t maxTessellationPatchSize{0};
    uint32_t maxTessellationControlPerVertexInputComponents{0};
    uint32_t maxTessellationControlPerVertexOutputComponents{0};
    uint32_t maxTessellationControlPerPatchOutputComponents{0};
    uint32_t maxTessellationControlTotalOutputComponents{0};
    uint32_t maxTessellationEvaluationInputComponents{0};
    uint32_t maxTessellationEvaluationOutputComponents{0};
    uint32_t maxGeometryShaderInvocations{0};
    uint32_t maxGeometryInputComponents{0};
    uint32_t maxGeometryOutputComponents{0};
    uint32_t maxGeometryOutputVertices{0};
    uint32_t maxGeometryTotalOutputComponents{0};
    uint32_t maxFragmentInputComponents{0};
    uint32_t maxFragmentOutputAttachments{0};
    uint32_t maxFragmentDualSrcAttachments{0};
    uint32_t maxFragmentCombinedOutputResources{0};
    uint32_t maxComputeSharedMemorySize{0};
    std::array<uint32_t, 3> maxComputeWorkGroupCount{};
    // Limits the product of the three local sizes. A 64x64x1 group has 4096 invocations and fails
    // a limit of 1024 even if each axis is within maxComputeWorkGroupSize.
    uint32_t maxComputeWorkGroupInvocations{0};
    std::array<uint32_t, 3> maxComputeWorkGroupSize{};
    uint32_t subPixelPrecisionBits{0};
    uint32_t subTexelPrecisionBits{0};
    uint32_t mipmapPrecisionBits{0};
    uint32_t maxDrawIndexedIndexValue{0};
    uint32_t maxDrawIndirectCount{0};
    float maxSamplerLodBias{0.0f};
    float maxSamplerAnisotropy{0.0f};
    uint32_t maxViewports{0};
    std::array<uint32_t, 2> maxViewportDimensions{};
    // Lowest and highest allowed viewport coordinate, in that order.
    std::array<float, 2> viewportBoundsRange{};
    uint32_t viewportSubPixelBits{0};
    uint64_t minMemoryMapAlignment{0};
    uint64_t minTexelBufferOffsetAlignment{0};
    // Offsets of bound uniform buffer ranges must be multiples of this. With 256, records of 100
    // bytes start at 0, 256 and 512, not at 0, 100 and 200.
    uint64_t minUniformBufferOffsetAlignment{0};
    uint64_t minStorageBufferOffsetAlignment{0};
    // Signed because the lower bound is zero or negative, unlike the unsigned maximum beside it.
    int32_t minTexelOffset{0};
    uint32_t maxTexelOffset{0};
    int32_t minTexelGatherOffset{0};
    uint32_t maxTexelGatherOffset{0};
    float minInterpolationOffset{0.0f};
    float maxInterpolationOffset{0.0f};
    uint32_t subPixelInterpolationOffsetBits{0};
    uint32_t maxFramebufferWidth{0};
    uint32_t maxFramebufferHeight{0};
    uint32_t maxFramebufferLayers{0};
    // A bit mask with one bit per supported sample count, not a number: 1 and 4 samples together
    // give 0x5. To choose a count for a framebuffer, AND the masks of the attachments it uses.
    Flags framebufferColorSampleCounts{0};
    Flags framebufferDepthSampleCounts{0};
    Flags framebufferStencilSampleCounts{0};
    Flags framebufferNoAttachmentsSampleCounts{0};
    uint32_t maxColorAttachments{0};
    Flags sampledImageColorSampleCounts{0};
    Flags sampledImageIntegerSampleCounts{0};
    Flags sampledImageDepthSampleCounts{0};
    Flags sampledImageStencilSampleCounts{0};
    Flags storageImageSampleCounts{0};
    uint32_t maxSampleMaskWords{0};
    bool timestampComputeAndGraphics{false};
    // Nanoseconds per timestamp tick. Multiply a difference of two timestamps by it: 1000 ticks at
    // 40.0 are 40000 ns.
    float timestampPeriod{0.0f};
    uint32_t maxClipDistances{0};
    uint32_t maxCullDistances{0};
    // Applies to clip and cull distances used together, so reaching both separate maxima may break
    // this one.
    uint32_t maxCombinedClipAndCullDistances{0};
    uint32_t discreteQueuePriorities{0};
    // Minimum then maximum; sizes between them are available in steps of pointSizeGranularity.
    std::array<float, 2> pointSizeRange{};
    std::array<float, 2> lineWidthRange{};
    float pointSizeGranularity{0.0f};
    float lineWidthGranularity{0.0f};
    bool strictLines{false};
    bool standardSampleLocations{false};
    // A recommendation for speed, unlike the min...Alignment limits, which must be obeyed.
    uint64_t optimalBufferCopyOffsetAlignment{0};
    uint64_t optimalBufferCopyRowPitchAlignment{0};
    // Flushed or invalidated ranges of non-coherent memory must be widened to this size. With 64,
    // a write to bytes 70 to 99 needs the range 64 to 127.
    uint64_t nonCoherentAtomSize{0};
};

// Tells whether sparse images use the standard block shapes and how non-resident memory behaves.
struct AdapterSparseProperties
{
    bool residencyStandard2DBlockShape{false};
    bool residencyStandard2DMultisampleBlockShape{false};
    bool residencyStandard3DBlockShape{false};
    bool residencyAlignedMipSize{false};
    bool residencyNonResidentStrict{false};
};

struct AdapterMultiViewProperties
{
    uint32_t maxMultiViewCount{0};
    // The highest usable instance index in a multiview draw, not a number of instances.
    uint32_t maxMultiViewInstanceIndex{0};
};

// The mode masks list what is supported for each aspect; the two booleans say how far the depth
// and stencil modes may differ.
struct AdapterDepthResolveProperties
{
    Flags supportedDepthResolveModes{0};
    Flags supportedStencilResolveModes{0};
    // Weaker than independentResolve: the modes may differ only when one of them is none.
    bool independentResolveNone{false};
    bool independentResolve{false};
};

struct AdapterDescriptorIndexingProperties
{
    // A total over the pools created with update-after-bind, not a limit for one pool.
    uint32_t maxUpdateAfterBindDescriptorsInAllPools{0};
    // False means that non-uniform indexing is emulated, typically by repeating the access, so it
    // may cost more; it does not mean the feature is absent.
    bool shaderUniformBufferArrayNonUniformIndexingNative{false};
    bool shaderSampledImageArrayNonUniformIndexingNative{false};
    bool shaderStorageBufferArrayNonUniformIndexingNative{false};
    bool shaderStorageImageArrayNonUniformIndexingNative{false};
    bool shaderInputAttachmentArrayNonUniformIndexingNative{false};
    bool robustBufferAccessUpdateAfterBind{false};
    bool quadDivergentImplicitLod{false};
    // The update-after-bind limits from here on replace the ordinary ones only for layouts that
    // use that feature, and may be much higher.
    uint32_t maxPerStageDescriptorUpdateAfterBindSamplers{0};
    uint32_t maxPerStageDescriptorUpdateAfterBindUniformBuffers{0};
    uint32_t maxPerStageDescriptorUpdateAfterBindStorageBuffers{0};
    uint32_t maxPerStageDescriptorUpdateAfterBindSampledImages{0};
    uint32_t maxPerStageDescriptorUpdateAfterBindStorageImages{0};
    uint32_t maxPerStageDescriptorUpdateAfterBindInputAttachments{0};
    uint32_t maxPerStageUpdateAfterBindResources{0};
    uint32_t maxDescriptorSetUpdateAfterBindSamplers{0};
    uint32_t maxDescriptorSetUpdateAfterBindUniformBuffers{0};
    uint32_t maxDescriptorSetUpdateAfterBindUniformBuffersDynamic{0};
    uint32_t maxDescriptorSetUpdateAfterBindStorageBuffers{0};
    uint32_t maxDescriptorSetUpdateAfterBindStorageBuffersDynamic{0};
    uint32_t maxDescriptorSetUpdateAfterBindSampledImages{0};
    uint32_t maxDescriptorSetUpdateAfterBindStorageImages{0};
    uint32_t maxDescriptorSetUpdateAfterBindInputAttachments{0};
};

// Values needed to lay out a shader binding table and to bound ray recursion.
struct AdapterRayTracingPipelineProperties
{
    // Size in bytes of one handle, which must be rounded up to shaderGroupHandleAlignment to get
    // the stride between records.
    uint32_t shaderGroupHandleSize{0};
    uint32_t maxRayRecursionDepth{0};
    uint32_t maxShaderGroupStride{0};
    // Start addresses of table regions need this alignment, which may be larger than the one
    // between records. With 32-byte handles and a base of 64, a region holding three handles ends
    // at 96 and the next starts at 128.
    uint32_t shaderGroupBaseAlignment{0};
    uint32_t shaderGroupHandleCaptureReplaySize{0};
    uint32_t maxRayDispatchInvocationCount{0};
    uint32_t shaderGroupHandleAlignment{0};
    uint32_t maxRayHitAttributeSize{0};
};

// Limits for task and mesh shaders; the combined memory limits apply in addition to the separate
// ones.
struct AdapterMeshShaderProperties
{
    uint32_t maxTaskWorkGroupTotalCount{0};
    std::array<uint32_t, 3> maxTaskWorkGroupCount{};
    uint32_t maxTaskWorkGroupInvocations{0};
    std::array<uint32_t, 3> maxTaskWorkGroupSize{};
    uint32_t maxTaskPayloadSize{0};
    uint32_t maxTaskSharedMemorySize{0};
    uint32_t maxTaskPayloadAndSharedMemorySize{0};
    uint32_t maxMeshWorkGroupTotalCount{0};
    std::array<uint32_t, 3> maxMeshWorkGroupCount{};
    uint32_t maxMeshWorkGroupInvocations{0};
    std::array<uint32_t, 3> maxMeshWorkGroupSize{};
    uint32_t maxMeshSharedMemorySize{0};
    uint32_t maxMeshPayloadAndSharedMemorySize{0};
    uint32_t maxMeshOutputMemorySize{0};
    uint32_t maxMeshPayloadAndOutputMemorySize{0};
    uint32_t maxMeshOutputComponents{0};
    uint32_t maxMeshOutputVertices{0};
    uint32_t maxMeshOutputPrimitives{0};
    uint32_t maxMeshOutputLayers{0};
    uint32_t maxMeshMultiviewViewCount{0};
    // Vertex counts are rounded up to a multiple of this when output memory is computed: with 32,
    // 40 vertices are charged as 64.
    uint32_t meshOutputPerVertexGranularity{0};
    uint32_t meshOutputPerPrimitiveGranularity{0};
    // A hint for good performance, while maxTaskWorkGroupInvocations is the hard limit.
    uint32_t maxPreferredTaskWorkGroupInvocations{0};
    uint32_t maxPreferredMeshWorkGroupInvocations{0};
    bool prefersLocalInvocationVertexOutput{false};
    bool prefersLocalInvocationPrimitiveOutput{false};
    bool prefersCompactVertexOutput{false};
    bool prefersCompactPrimitiveOutput{false};
};

// Layouts an image may be in when the CPU copies from it or to it; empty lists mean none was
// reported.
struct AdapterHostImageCopyProperties
{
    std::vector<TextureLayout> srcCopyLayouts;
    std::vector<TextureLayout> dstCopyLayouts;
};

struct AdapterPushDescriptorProperties
{
    uint32_t maxPushDescriptors{0};
};

// The aggregate that Adapter caches at construction and returns by reference.
struct AdapterProperties
{
    uint32_t apiVersion{0};
    // Encoded by the driver vendor, so it cannot be relied on to unpack like apiVersion.
    uint32_t driverVersion{0};
    uint32_t vendorID{0};
    uint32_t deviceID{0};
    AdapterDeviceType deviceType{AdapterDeviceType::Other};
    // The VkDriverId of the driver; 0 where the adapter does not say (before Vulkan 1.2 without
    // VK_KHR_driver_properties).
    uint32_t driverID{0};
    std::string deviceName;
    // Saved pipeline cache data is only usable while this value stays the same.
    std::array<uint8_t, 16> pipelineCacheUUID{};
    AdapterLimits limits;
    AdapterSparseProperties sparseProperties;
    AdapterMultiViewProperties multiViewProperties;
    AdapterDepthResolveProperties depthResolveProperties;
    AdapterDescriptorIndexingProperties descriptorIndexingProperties;
    AdapterRayTracingPipelineProperties rayTracingPipelineProperties;
    AdapterMeshShaderProperties meshShaderProperties;
    AdapterHostImageCopyProperties hostImageCopyProperties;
    AdapterPushDescriptorProperties pushDescriptorProperties;
};

} // namespace OxGpu
