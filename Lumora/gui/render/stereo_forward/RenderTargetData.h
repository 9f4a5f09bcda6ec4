#pragma once

#include <Lumora/gui/render/stereo_forward/StereoForwardAlgorithm.h>

#include <OxGpu/Format.h>
#include <OxGpu/GraphicsPipeline.h>
#include <OxGpu/PipelineLayout.h>
#include <OxGpu/Texture.h>
#include <OxGpu/TextureView.h>

#include <cstdint>
#include <utility>

namespace OxGpu {
class Device;
}

namespace Lumora {

class RenderTarget;

// The attachments a render target needs from the algorithm that draws into it: depth in the
// algorithm's sample count and, when multisampling, a multisampled colour image and a
// single-sampled depth image to resolve into. The null pipeline draws nothing; a pass with
// nothing to draw binds it to stay compatible with the target. One record per target, never
// copied; made again, not re-initialised, when the target is recreated.
class StereoForwardAlgorithm::RenderTargetData
{
public:
    RenderTargetData() = default;
    RenderTargetData(const RenderTargetData&) = delete;
    RenderTargetData& operator=(const RenderTargetData&) = delete;

    // Throws std::system_error (no such file) when an embedded null shader is missing; the
    // textures made before stay.
    // viewCount: the views of the null pipeline, as the passes into the target record them.
    void init(OxGpu::Device* device, RenderTarget* target, uint32_t samples, uint32_t viewCount);
    void createMsaaColorTexture();
    void createDepthTextures();
    void createNullPipeline();
    // Destroys the GPU objects at once: the caller makes sure no frame in flight uses them.
    void release();

    // Read from the target at the time of the call.
    std::pair<uint32_t, uint32_t> extent() const;
    // The image size: width and height swapped for a 90 or 270 degree rotation.
    std::pair<uint32_t, uint32_t> renderExtent() const;
    uint32_t rotation() const;

    OxGpu::Texture depthTexture;
    OxGpu::TextureView depthView;
    OxGpu::Texture depthResolveTexture; // samples > 1 only
    OxGpu::TextureView depthResolveView;
    OxGpu::Texture msaaColorTexture; // samples > 1 only
    OxGpu::TextureView msaaColorView;
    OxGpu::Format depthFormat{OxGpu::Format::UNDEFINED};
    bool depthHasStencil{false};
    RenderTarget* target{nullptr};
    OxGpu::Device* device{nullptr};
    uint32_t samples{1};
    uint32_t viewCount{1};
    OxGpu::GraphicsPipeline nullPipeline;
    OxGpu::PipelineLayout nullPipelineLayout;
};

} // namespace Lumora
