#pragma once

#include <OxGpu/AccelerationStructure.h>
#include <OxGpu/BindGroup.h>
#include <OxGpu/BindGroupLayout.h>
#include <OxGpu/Buffer.h>
#include <OxGpu/ComputePipeline.h>
#include <OxGpu/GraphicsPipeline.h>
#include <OxGpu/PipelineLayout.h>
#include <OxGpu/RayTracingPipeline.h>
#include <OxGpu/RayTracingShaderBindingTable.h>
#include <OxGpu/Sampler.h>
#include <OxGpu/ShaderModule.h>
#include <OxGpu/Texture.h>
#include <OxGpu/TextureView.h>

#include <cstdint>
#include <vector>

namespace OxGpuUtils {

// The objects released during one frame. Bit i of referencedBy set means frame slot i may
// still use them.
struct FrameResources
{
    uint64_t frameIndex{0};
    uint64_t referencedBy{0};
    std::vector<OxGpu::ShaderModule> shaderModules;
    std::vector<OxGpu::RayTracingShaderBindingTable> shaderBindingTables;
    std::vector<OxGpu::AccelerationStructure> accelerationStructures;
    std::vector<OxGpu::PipelineLayout> pipelineLayouts;
    std::vector<OxGpu::RayTracingPipeline> rayTracingPipelines;
    std::vector<OxGpu::ComputePipeline> computePipelines;
    std::vector<OxGpu::GraphicsPipeline> graphicsPipelines;
    std::vector<OxGpu::Sampler> samplers;
    std::vector<OxGpu::TextureView> textureViews;
    std::vector<OxGpu::Texture> textures;
    std::vector<OxGpu::BindGroupLayout> bindGroupLayouts;
    std::vector<OxGpu::BindGroup> bindGroups;
    std::vector<OxGpu::Buffer> buffers;
};

} // namespace OxGpuUtils
