/*
 * Keeps the bind groups through which the compositing pass samples the eye layers, along with the
 * pipelines that use them. The groups start without a texture; setView stores the view and sampler
 * and has the handler write them into the frame's group. The sampler and the handler's collections
 * must exist before setView is called, since a view once stored counts as bound. Release hands
 * everything over and resets the bookkeeping for a new start.
 */
#include "CompositingPassBindGroup.h"

#include <Lumora/gui/render/Renderer.h>

#include <OxGpu/BindGroupOptions.h>
#include <OxGpu/Device.h>
#include <OxGpuUtils/ResourceDeleter.h>

namespace Lumora {

using namespace Render::BuildingBlocks::BindGroups;

namespace {

constexpr uint32_t compositingKind = 3;
constexpr uint32_t compositingSet = 0;

} // namespace

StereoForwardAlgorithm::CompositingPassBindGroup::CompositingPassBindGroup()
{
    BindGroupHandler::Options options;
    options.kind = compositingKind;
    options.set = compositingSet;
    // Written by update once the frame's eye layers are known.
    options.create = [](LayoutHandle layout, Renderer* renderer, const Material*) {
        Render::BindGroupCollection collection;
        collection.set = compositingSet;
        for (int frame = 0; frame < 2; ++frame) {
            OxGpu::BindGroupOptions bindGroup;
            bindGroup.label = "compositing eyes";
            bindGroup.layout = layout;
            collection.bindGroups.push_back(renderer->device()->createBindGroup(bindGroup));
        }
        return collection;
    };
    // Reads the bound members, not views, so setView has to store them before it asks for the
    // update. Capturing this ties the handler to this object's address.
    options.update = [this](uint32_t frameIndex) {
        for (auto& [layout, collection] : handler->collections) {
            if (collection.bindGroups.size() != 2)
                continue;
            collection.bindGroups[frameIndex].update(
                {0, OxGpu::TextureViewSamplerBinding{m_boundViews[frameIndex], m_boundSampler,
                                                     OxGpu::TextureLayout::ShaderReadOnlyOptimal}});
        }
    };
    handler = std::make_unique<BindGroupHandler>(std::move(options));
    // A plain pointer for code that takes a list of handlers; ownership stays with handler.
    handlers = {handler.get()};
}

void StereoForwardAlgorithm::CompositingPassBindGroup::setView(uint32_t frameIndex,
                                                               OxGpu::Handle<OxGpu::TextureView_t> view)
{
    views[frameIndex] = view;
    // Repeating the same view and sampler costs no descriptor write.
    if (view == m_boundViews[frameIndex] && sampler.handle() == m_boundSampler)
        return;
    m_boundViews[frameIndex] = view;
    m_boundSampler = sampler.handle();
    handler->update(frameIndex);
}

bool StereoForwardAlgorithm::CompositingPassBindGroup::madeFor(OxGpu::Format format,
                                                               uint32_t sampleCount) const
{
    // The side-by-side pipeline's validity answers for both pipelines, and makes this false after
    // a release.
    return sideBySidePipeline.isValid() && colorFormat == format && samples == sampleCount;
}

void StereoForwardAlgorithm::CompositingPassBindGroup::release(OxGpuUtils::ResourceDeleter* deleter)
{
    handler->releaseCollections(deleter);
    handler->release(deleter);
    OxGpuUtils::FrameResources& bucket = deleter->resourcesForCurrentFrame();
    // Objects that were never made are skipped, so a partly set up instance can be released.
    for (OxGpu::GraphicsPipeline* pipeline : {&sideBySidePipeline, &anaglyphPipeline})
        if (pipeline->isValid())
            bucket.graphicsPipelines.push_back(std::move(*pipeline));
    if (pipelineLayout.isValid())
        bucket.pipelineLayouts.push_back(std::move(pipelineLayout));
    if (bindGroupLayout.isValid())
        bucket.bindGroupLayouts.push_back(std::move(bindGroupLayout));
    if (sampler.isValid())
        bucket.samplers.push_back(std::move(sampler));
    pipelineLayout = {};
    sideBySidePipeline = {};
    anaglyphPipeline = {};
    bindGroupLayout = {};
    sampler = {};
    views = {};
    // Forgetting the bound views makes the next setView with a real view write into the newly
    // created groups, even if the handle is the same as before.
    m_boundViews = {};
    m_boundSampler = {};
    colorFormat = OxGpu::Format::UNDEFINED;
    samples = 0;
}

} // namespace Lumora
