/*
 * Creates what a render target needs beyond its own colour image: a multisampled colour texture
 * when there is more than one sample, a depth texture with a single-sample resolve when needed,
 * and a pipeline built from the null shaders. Init stores the device, target and sample count
 * first, because the creation steps read them from the members. Release drops the GPU objects but
 * keeps those settings, and the extent queries ask the target directly.
 */
#include "RenderTargetData.h"

#include <Lumora/gui/render/RenderTarget.h>
#include <Lumora/gui/render/RenderUtils.h>

#include <OxGpu/Device.h>
#include <OxGpu/ShaderModule.h>

#include <algorithm>

namespace Lumora {

namespace {

constexpr OxGpu::Flags colorAttachmentUsage = uint32_t(OxGpu::TextureUsageFlagBits::ColorAttachmentBit);
constexpr OxGpu::Flags depthAttachmentUsage =
    uint32_t(OxGpu::TextureUsageFlagBits::DepthStencilAttachmentBit);
constexpr OxGpu::Flags sampledUsage = uint32_t(OxGpu::TextureUsageFlagBits::SampledBit);

// True for the combined depth and stencil formats alone; a depth-only format such as D32_SFLOAT
// gives false.
bool hasStencil(OxGpu::Format format)
{
    return format == OxGpu::Format::D16_UNORM_S8_UINT || format == OxGpu::Format::D24_UNORM_S8_UINT ||
           format == OxGpu::Format::D32_SFLOAT_S8_UINT;
}

// The target's render extent, at least one pixel each way, with its layers.
OxGpu::TextureOptions attachmentOptions(const RenderTarget& target, OxGpu::Format format, uint32_t samples,
                                        OxGpu::Flags usage)
{
    OxGpu::TextureOptions options;
    options.type = OxGpu::TextureType::TextureType2D;
    options.format = format;
    // A target that reports 0 by 0, as a minimised window may, still gets a 1 by 1 texture, since
    // an image extent of zero is not allowed.
    options.extent = {std::max(target.renderWidth(), 1u), std::max(target.renderHeight(), 1u), 1};
    options.mipLevels = 1;
    options.arrayLayers = target.layers();
    options.samples = OxGpu::SampleCountFlagBits(samples);
    options.tiling = OxGpu::TextureTiling::Optimal;
    options.usage = usage;
    options.memoryUsage = OxGpu::MemoryUsage::GpuOnly;
    return options;
}

OxGpu::TextureView wholeView(const OxGpu::Texture& texture, uint32_t layers)
{
    OxGpu::TextureViewOptions options;
    // One layer gives a plain 2D view and two give an array view, which shaders must declare
    // differently.
    options.viewType = layers < 2 ? OxGpu::ViewType::ViewType2D : OxGpu::ViewType::ViewType2DArray;
    return texture.createView(options);
}

} // namespace

// Device and target are kept as plain pointers and must outlive this object's use of them. Call
// release before a second init with another sample count, as release uses the stored count to
// decide what to drop.
void StereoForwardAlgorithm::RenderTargetData::init(OxGpu::Device* gpu, RenderTarget* renderTarget,
                                                    uint32_t sampleCount, uint32_t views)
{
    device = gpu;
    target = renderTarget;
    samples = sampleCount;
    viewCount = views;
    if (samples > 1)
        createMsaaColorTexture();
    createDepthTextures();
    createNullPipeline();
}

void StereoForwardAlgorithm::RenderTargetData::createMsaaColorTexture()
{
    // The multisampled texture is made sampleable just when the target itself asks for it.
    OxGpu::Flags usage = colorAttachmentUsage;
    if (target->usageFlags() & uint32_t(RenderTargetUsageFlags::Sampled))
        usage |= sampledUsage;
    msaaColorTexture =
        device->createTexture(attachmentOptions(*target, target->colorFormat(), samples, usage));
    msaaColorView = wholeView(msaaColorTexture, target->layers());
}

void StereoForwardAlgorithm::RenderTargetData::createDepthTextures()
{
    depthFormat = target->depthFormat();
    depthHasStencil = hasStencil(depthFormat);
    // Shaders read depth from a single-sample texture: with 1 sample that is the depth texture
    // itself, with 4 it is the resolve texture, so the 4-sample one goes without sampled usage.
    const OxGpu::Flags usage = samples <= 1 ? depthAttachmentUsage | sampledUsage : depthAttachmentUsage;
    depthTexture = device->createTexture(attachmentOptions(*target, depthFormat, samples, usage));
    depthView = wholeView(depthTexture, target->layers());
    if (samples > 1) {
        depthResolveTexture = device->createTexture(
            attachmentOptions(*target, depthFormat, 1, depthAttachmentUsage | sampledUsage));
        depthResolveView = wholeView(depthResolveTexture, target->layers());
    }
}

void StereoForwardAlgorithm::RenderTargetData::createNullPipeline()
{
    const std::vector<uint32_t> vertexCode = Render::embeddedShaderCode("shaders/null.vert.spv");
    const std::vector<uint32_t> fragmentCode = Render::embeddedShaderCode("shaders/null.frag.spv");
    // The modules are local and end with this function, after the pipeline has been created from
    // them.
    const OxGpu::ShaderModule vertexModule = device->createShaderModule(vertexCode);
    const OxGpu::ShaderModule fragmentModule = device->createShaderModule(fragmentCode);

    nullPipelineLayout = device->createPipelineLayout();

    OxGpu::GraphicsPipelineOptions options;
    options.shaderStages = {{vertexModule.handle(), OxGpu::ShaderStageFlagBits::VertexBit, "main", {}},
                            {fragmentModule.handle(), OxGpu::ShaderStageFlagBits::FragmentBit, "main", {}}};
    options.layout = nullPipelineLayout.handle();
    // Formats, sample count and view count have to match the pass this pipeline is used in, so a
    // change to any of them calls for a new pipeline.
    options.renderTargets = {{target->colorFormat(), 0xF, {}}};
    options.depthStencil.format = target->depthFormat();
    options.depthStencil.depthTestEnabled = true;
    options.depthStencil.depthWritesEnabled = true;
    // A fragment at the same depth as the stored value fails the test.
    options.depthStencil.depthCompareOperation = OxGpu::CompareOperation::Less;
    options.multisample.samples = OxGpu::SampleCountFlagBits(samples);
    options.viewCount = viewCount;
    nullPipeline = device->createGraphicsPipeline(options);
}

// Objects are dropped here directly instead of being queued with a deleter, so the caller must
// make sure that no frame in flight still uses them.
void StereoForwardAlgorithm::RenderTargetData::release()
{
    nullPipeline = {};
    nullPipelineLayout = {};
    // With a single sample the multisampled pair was never made.
    if (samples > 1) {
        msaaColorView = {};
        msaaColorTexture = {};
    }
    depthView = {};
    depthTexture = {};
    // The view goes before the texture it was made from.
    depthResolveView = {};
    depthResolveTexture = {};
}

// Asked of the target on each call, so after a resize this can differ from the size of the
// textures until they are made again.
std::pair<uint32_t, uint32_t> StereoForwardAlgorithm::RenderTargetData::extent() const
{
    return {target->width(), target->height()};
}

// Not clamped: a render width of 0 is returned as 0 although the textures are 1 pixel wide.
std::pair<uint32_t, uint32_t> StereoForwardAlgorithm::RenderTargetData::renderExtent() const
{
    return {target->renderWidth(), target->renderHeight()};
}

uint32_t StereoForwardAlgorithm::RenderTargetData::rotation() const
{
    return target->rotation();
}

} // namespace Lumora
