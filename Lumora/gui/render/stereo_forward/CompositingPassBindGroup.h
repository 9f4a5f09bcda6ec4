#pragma once

#include <Lumora/gui/render/algorithm/building_blocks/BindGroupHandler.h>
#include <Lumora/gui/render/stereo_forward/StereoForwardAlgorithm.h>

#include <OxGpu/BindGroupLayout.h>
#include <OxGpu/Format.h>
#include <OxGpu/GraphicsPipeline.h>
#include <OxGpu/Handle.h>
#include <OxGpu/PipelineLayout.h>
#include <OxGpu/Sampler.h>

#include <array>
#include <memory>
#include <vector>

namespace OxGpuUtils {
class ResourceDeleter;
}

namespace Lumora {

// What the compositing pass draws with: the full-screen-quad pipelines made for the compositing
// target, and one bind group per frame in flight sampling the eye layers that frame rendered.
class StereoForwardAlgorithm::CompositingPassBindGroup
{
public:
    CompositingPassBindGroup();
    CompositingPassBindGroup(const CompositingPassBindGroup&) = delete;
    CompositingPassBindGroup& operator=(const CompositingPassBindGroup&) = delete;

    // Points frame f's bind group at `view` when it samples another one.
    void setView(uint32_t frameIndex, OxGpu::Handle<OxGpu::TextureView_t> view);
    // True when the pipelines were made for this colour format and sample count.
    bool madeFor(OxGpu::Format colorFormat, uint32_t samples) const;
    // Hands every GPU object to the deleter (frames in flight may still use them) and forgets the
    // views, so that the next update makes everything again.
    void release(OxGpuUtils::ResourceDeleter* deleter);

    std::vector<Render::BuildingBlocks::BindGroups::BindGroupHandler*> handlers;
    std::unique_ptr<Render::BuildingBlocks::BindGroups::BindGroupHandler> handler;
    OxGpu::PipelineLayout pipelineLayout;
    OxGpu::GraphicsPipeline sideBySidePipeline;
    OxGpu::GraphicsPipeline anaglyphPipeline;
    OxGpu::BindGroupLayout bindGroupLayout;
    OxGpu::Sampler sampler;
    std::array<OxGpu::Handle<OxGpu::TextureView_t>, 2> views;
    // What the pipelines were made for.
    OxGpu::Format colorFormat{OxGpu::Format::UNDEFINED};
    uint32_t samples{0};

private:
    // What the handler last wrote into its bind groups.
    OxGpu::Handle<OxGpu::Sampler_t> m_boundSampler;
    std::array<OxGpu::Handle<OxGpu::TextureView_t>, 2> m_boundViews;
};

} // namespace Lumora
