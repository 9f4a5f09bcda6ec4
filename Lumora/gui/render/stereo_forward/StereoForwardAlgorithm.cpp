/*
 * Draws a scene for both eyes into a layered target, then shows it in a second target through a
 * full-screen pass with overlays on top. updateFrame comes first and brings pipelines, bind
 * groups, cameras and the compositing pass up to date; submitCommandBuffers records the uploads
 * and passes and submits them; postSubmit closes the frame. Changes to overlays, phases or target
 * indices just raise the dirty flag, which the next updateFrame turns into a rebuild. Renderables
 * hold a slot in shared matrix pages, a phase mask and a pipeline per phase. The view path read at
 * initialisation decides between multiview and doubled instances.
 */
#include "StereoForwardAlgorithm.h"

#include "CompositingPassBindGroup.h"
#include "RenderTargetData.h"
#include "StereoCameraBindGroup.h"
#include "TimingStatistics.h"

#include <Lumora/gui/Entity.h>
#include <Lumora/gui/Material.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/ShaderProgram.h>
#include <Lumora/gui/StereoCamera.h>
#include <Lumora/gui/Transform.h>
#include <Lumora/gui/overlays/AbstractOverlay.h>
#include <Lumora/gui/overlays/AbstractOverlayRenderer.h>
#include <Lumora/gui/render/MeshStorage.h>
#include <Lumora/gui/render/RenderTarget.h>
#include <Lumora/gui/render/RenderUtils.h>
#include <Lumora/gui/render/Renderer.h>
#include <Lumora/gui/render/StandardUniformData.h>
#include <Lumora/gui/render/algorithm/CompletedVertexFormat.h>
#include <Lumora/gui/render/algorithm/building_blocks/MaterialBindGroupHandler.h>

#include <OxGpu/Adapter.h>
#include <OxGpu/BindGroupLayoutOptions.h>
#include <OxGpu/CommandRecorder.h>
#include <OxGpu/Device.h>
#include <OxGpu/GraphicsPipelineOptions.h>
#include <OxGpu/PipelineLayoutOptions.h>
#include <OxGpu/Queue.h>
#include <OxGpu/RenderPassCommandRecorder.h>
#include <OxGpu/SamplerOptions.h>
#include <OxGpu/ShaderModule.h>
#include <OxGpuUtils/ResourceDeleter.h>
#include <OxUtils/Logging.h>
#include <OxUtils/Stopwatch.h>

#include <spdlog/logger.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <bitset>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace Lumora {

using namespace Render::BuildingBlocks::BindGroups;

namespace {

constexpr uint64_t entityBlockSize = 64;

// The page starts without a GPU buffer; updateRenderables makes it before it builds bind groups.
// The slot count is rounded down, so no slot runs past the end of the page bytes.
ModelMatrixUBO newPage(uint64_t stride)
{
    ModelMatrixUBO page;
    page.stride = stride;
    page.usedSlots.assign(ModelMatrixUBO::byteSize / stride, false);
    page.data.assign(ModelMatrixUBO::byteSize, 0);
    return page;
}

// Rotation by the display's pre-rotation, about -Z, folded into the projection.
glm::mat4 preRotation(uint32_t rotation)
{
    // Rotations count quarter turns: 1 is 90 degrees, 2 is 180 and 3 is 270. Zero and values above
    // 3 give the identity.
    if (rotation < 1 || rotation > 3)
        return glm::mat4(1.0f);
    return glm::rotate(glm::mat4(1.0f), float(rotation) * glm::half_pi<float>(),
                       glm::vec3(0.0f, 0.0f, -1.0f));
}

// The vertex format of a pipeline on the layered path, where each instance is drawn as two eye
// instances that must both fetch its per-instance inputs.
OxGpu::VertexOptions layeredVertexFormat(OxGpu::VertexOptions format,
                                         StereoForwardAlgorithm::LayeredInstancing instancing)
{
    for (OxGpu::VertexBufferLayout& buffer : format.buffers) {
        if (buffer.inputRate != OxGpu::VertexRate::Instance)
            continue;
        // Doubling the divisor makes both eye instances read one element: when 1 becomes 2,
        // instances 0 and 1 fetch element 0, and 2 and 3 fetch element 1.
        if (instancing == StereoForwardAlgorithm::LayeredInstancing::Divisor) {
            buffer.divisor *= 2; // 0, one element for the whole draw, stays so
        } else {
            // Stride 0 pins the fetch to the address where the binding starts, whatever the
            // instance index. recordRenderables then moves the binding before it draws each
            // instance.
            buffer.stride = 0;
            buffer.divisor = 1;
        }
    }
    return format;
}

bool hasInstanceInputs(const OxGpu::VertexOptions& format)
{
    return std::any_of(format.buffers.begin(), format.buffers.end(), [](const OxGpu::VertexBufferLayout& b) {
        return b.inputRate == OxGpu::VertexRate::Instance;
    });
}

// Binds the mesh's instance-rate buffers from the element that instance `instance` of a draw
// starting at `firstInstance` fetches, so that a layered draw can count its instances from 0.
void moveInstanceBindings(OxGpu::RenderPassCommandRecorder* pass, const MeshStorage::MeshResource& mesh,
                          const OxGpu::VertexOptions& format, uint32_t frameIndex, uint32_t firstInstance,
                          uint32_t instance)
{
    // The format is the mesh's own, not the layered one: the offset needs the real stride even
    // where the pipeline was built with stride 0.
    for (const OxGpu::VertexBufferLayout& buffer : format.buffers) {
        if (buffer.inputRate != OxGpu::VertexRate::Instance || buffer.binding >= mesh.vertexBuffers.size())
            continue;
        // The first instance is added undivided, as in a normal instanced draw. With firstInstance
        // 4, divisor 2 and instance 3 the element is 4 + 3 / 2 = 5; divisor 0 stays on element 4.
        const uint64_t element =
            uint64_t(firstInstance) + (buffer.divisor == 0 ? 0 : instance / buffer.divisor);
        pass->setVertexBuffer(buffer.binding, mesh.vertexBuffers[buffer.binding],
                              mesh.vertexBufferOffsets.at(buffer.binding)[frameIndex] +
                                  element * buffer.stride);
    }
}

// How many of a draw's instances, from its first on, find their per-instance inputs inside the
// mesh's buffers: instance i reads element firstInstance + i / divisor of every instance-rate
// binding (the first instance's element for all with divisor 0).
uint32_t instancesWithinData(const MeshStorage::MeshResource& mesh, const OxGpu::VertexOptions& format,
                             uint32_t instanceCount, uint32_t firstInstance)
{
    uint64_t fitting = instanceCount;
    for (const OxGpu::VertexBufferLayout& buffer : format.buffers) {
        if (buffer.inputRate != OxGpu::VertexRate::Instance ||
            buffer.binding >= mesh.vertexBufferBytes.size())
            continue;
        const uint64_t bytes = mesh.vertexBufferBytes[buffer.binding];
        if (buffer.stride == 0) {
            if (bytes == 0)
                return 0;
            continue;
        }
        // A partial element at the end does not count. The early return also keeps the subtraction
        // below from wrapping when the first instance lies past the data.
        const uint64_t elements = bytes / buffer.stride;
        if (firstInstance >= elements)
            return 0;
        // A buffer of 160 bytes with stride 16 holds 10 elements. From first instance 6 with
        // divisor 2 that leaves (10 - 6) * 2 = 8 instances, the last reading element 6 + 7 / 2 =
        // 9.
        if (buffer.divisor != 0)
            fitting = std::min(fitting, (elements - firstInstance) * buffer.divisor);
    }
    return uint32_t(fitting);
}

// The eye layer as one 32-bit integer at offset 0. The pipeline layout and the pushConstant call
// share this constant, so the two cannot drift apart.
constexpr OxGpu::PushConstantRange compositingPushConstantRange{
    0, 4, OxGpu::Flags(OxGpu::ShaderStageFlagBits::FragmentBit)};

// Offscreen targets are read back or sampled after the frame; swapchain images are presented.
OxGpu::TextureLayout colorLayoutAfterPass(const RenderTarget& target)
{
    // The barrier in recordCompositingPass starts from ColorAttachmentOptimal, and
    // colorLayoutAfterFrame repeats this choice, so a change here has to be made there too.
    return target.type() == RenderTarget::Type::Offscreen ? OxGpu::TextureLayout::ColorAttachmentOptimal
                                                          : OxGpu::TextureLayout::PresentSrc;
}

// Colour cleared and resolved into the target's current image when multisampled; depth
// cleared to 1.
OxGpu::RenderPassCommandRecorderOptions passOptions(const StereoForwardAlgorithm::RenderTargetData& record,
                                                    const glm::vec4& clear, OxGpu::TextureLayout finalLayout)
{
    const RenderTarget& target = *record.target;
    OxGpu::ColorAttachment color;
    const OxGpu::Handle<OxGpu::TextureView_t> image = target.view(target.currentImageIndex());
    if (record.samples > 1) {
        color.view = record.msaaColorView.handle();
        color.resolveView = image;
    } else {
        color.view = image;
    }
    for (int c = 0; c < 4; ++c)
        color.clearValue.float32[c] = clear[c];
    color.finalLayout = finalLayout;

    OxGpu::RenderPassCommandRecorderOptions options;
    options.colorAttachments = {color};
    options.depthStencilAttachment.view = record.depthView.handle();
    options.depthStencilAttachment.stencilLoadOperation = OxGpu::AttachmentLoadOperation::DontCare;
    options.depthStencilAttachment.stencilStoreOperation = OxGpu::AttachmentStoreOperation::DontCare;
    options.samples = OxGpu::SampleCountFlagBits(record.samples);
    return options;
}

} // namespace

StereoForwardAlgorithm::RenderData::Renderable::Renderable()
    : entityBindGroup(std::make_unique<Forward::BuildingBlocks::BindGroups::EntityBindGroup>())
{
    // bindGroups holds a plain pointer to the handler. The handler lives on the heap, so moving a
    // renderable while its vector grows leaves the pointer valid.
    bindGroups = {entityBindGroup.get()};
}

// With layers 0b011 and mask 0b010 the common bits are 0b010, so AnyLayer and NotAllLayers accept
// while AllLayers and NoLayer refuse. A phase with no layers accepts everything under AllLayers
// and nothing under AnyLayer.
bool StereoForwardAlgorithm::RenderPhase::accepts(uint32_t layerMask) const
{
    const uint32_t common = layers & layerMask;
    switch (layerFilter) {
    case LayerFilter::AllLayers:
        return common == layers;
    case LayerFilter::AnyLayer:
        return common != 0;
    case LayerFilter::NoLayer:
        return common == 0;
    case LayerFilter::NotAllLayers:
        return common != layers;
    }
    return false;
}

// A field added to RenderPhase has to be compared here as well, or two phases that differ only in
// it count as equal.
bool StereoForwardAlgorithm::RenderPhase::operator==(const RenderPhase& other) const
{
    return layers == other.layers && type == other.type && layerFilter == other.layerFilter &&
           renderStates == other.renderStates && frustumCulling == other.frustumCulling;
}

// globalBindGroups takes raw pointers from the two members before it, so those have to be declared
// ahead of it in the class. Its order is also the order of updates, uploads and binds.
StereoForwardAlgorithm::StereoForwardAlgorithm()
    : stereoCameraBindGroup(std::make_unique<StereoCameraBindGroup>()),
      lightBindGroup(std::make_unique<Forward::BuildingBlocks::BindGroups::LightBindGroup>()),
      globalBindGroups{stereoCameraBindGroup.get(), lightBindGroup.get()},
      compositingPass(std::make_unique<CompositingPassBindGroup>()),
      timingStatistics(std::make_unique<TimingStatistics>())
{
    objectName = "Forward Renderer";
    const auto setDirty = [this](const auto&) { dirty = true; };
    m_dirtyConnections.emplace_back(overlays.valueChanged().connect(setDirty));
    m_dirtyConnections.emplace_back(renderPhases.valueChanged().connect(setDirty));
    m_dirtyConnections.emplace_back(stereoRenderTargetIndex.valueChanged().connect(setDirty));
    m_dirtyConnections.emplace_back(compositingRenderTargetIndex.valueChanged().connect(setDirty));
}

StereoForwardAlgorithm::~StereoForwardAlgorithm() = default;

// Less against a buffer cleared to 1 lets the nearest fragment win and rejects one at exactly 1.
// What is not set here keeps RenderPhase's own defaults.
StereoForwardAlgorithm::RenderPhase StereoForwardAlgorithm::defaultRenderPhase()
{
    RenderPhase phase;
    DepthStencilStateOptions depth;
    depth.depthTestEnabled = true;
    depth.depthWritesEnabled = true;
    depth.depthCompareOperation = OxGpu::CompareOperation::Less;
    phase.renderStates.setDepthStencilState(DepthStencilState(depth));
    return phase;
}

// Rounds the 64-byte entity block up to a multiple of the alignment: 256 gives (64 + 255) / 256 *
// 256 = 256, and 16 gives 79 / 16 * 16 = 64. The early return also avoids dividing by zero.
uint64_t StereoForwardAlgorithm::modelMatrixStride(uint64_t minUniformBufferOffsetAlignment)
{
    if (minUniformBufferOffsetAlignment <= 1)
        return entityBlockSize;
    return (entityBlockSize + minUniformBufferOffsetAlignment - 1) / minUniformBufferOffsetAlignment *
           minUniformBufferOffsetAlignment;
}

// Has to run before createRenderTargetResources and before pipelines are made, since both depend
// on the view path read here.
void StereoForwardAlgorithm::initializeResources()
{
    const Render::DeviceDecisions& decisions = renderer()->deviceDecisions();
    viewPath = decisions.stereoViewPath.value;
    layeredInstancing = decisions.layeredInstancing.value;
    const std::vector<uint8_t> zeros(Render::constantVertexInputBytes, 0);
    OxGpu::BufferOptions constantOptions;
    constantOptions.label = "ConstantVertexInputs";
    constantOptions.size = zeros.size();
    constantOptions.usage = OxGpu::Flags(OxGpu::BufferUsageFlagBits::VertexBufferBit);
    constantOptions.memoryUsage = OxGpu::MemoryUsage::CpuToGpu;
    constantVertexInputs = renderer()->device()->createBuffer(constantOptions, zeros.data());
    // After a release the global buffers are gone: the first update makes them again.
    dirty = true;
    // A new clear colour needs no rebuild, because passOptions is given it at each recording.
    // Asking for a frame is enough.
    m_clearColorConnection = clearColor.valueChanged().connect([this](const glm::vec4&) {
        if (renderer())
            renderer()->requestFrameRefresh();
    });
}

// Has to run while the renderer is still set, since the deleter comes from it. Renderables stay
// listed, but their matrix pages are gone afterwards.
void StereoForwardAlgorithm::releaseResources()
{
    releaseOverlayRenderers();
    m_clearColorConnection = OxBindings::ConnectionHandle{};
    // No frame is in flight when the algorithm goes: the pages go at once.
    modelMatrixPages.clear();
    constantVertexInputs = {};
    releaseGlobalBindGroups();
    cleanupPipelines();
    compositingPass->release(deleter());
}

// The record fixes the sample and view counts as they are now. It joins the list after init, so an
// exception there leaves no half-made record behind.
void StereoForwardAlgorithm::createRenderTargetResources(RenderTarget* target)
{
    auto record = std::make_unique<RenderTargetData>();
    record->init(renderer()->device(), target, uint32_t(samples.get()), stereoPipelineViewCount(*target));
    renderTargetsData.push_back(std::move(record));
}

void StereoForwardAlgorithm::releaseRenderTargetResources(RenderTarget* target)
{
    const auto it = std::find_if(renderTargetsData.begin(), renderTargetsData.end(),
                                 [target](const auto& record) { return record->target == target; });
    if (it == renderTargetsData.end())
        return;
    (*it)->release();
    renderTargetsData.erase(it);
}

// Searches by the target's own index, not by position in the list. Null means that no record has
// this index, and callers then skip the work that needs the target.
StereoForwardAlgorithm::RenderTargetData* StereoForwardAlgorithm::renderTargetData(uint32_t index) const
{
    for (const auto& record : renderTargetsData)
        if (record->target && record->target->index() == index)
            return record.get();
    return nullptr;
}

RenderTarget* StereoForwardAlgorithm::renderTarget(uint32_t index)
{
    RenderTargetData* record = renderTargetData(index);
    return record ? record->target : nullptr;
}

// Sets up the CPU side only. Pipelines and bind groups follow in the next updateRenderables that
// finds a stereo target, since updatePhaseMembership leaves the renderable dirty. The raw pointer
// is kept until removeMeshRenderer.
void StereoForwardAlgorithm::addMeshRenderer(MeshRenderer* meshRenderer)
{
    RenderData::Renderable renderable;
    renderable.meshRenderer = meshRenderer;
    updatePhaseMembership(renderable);
    renderable.localBoundingSphere = meshRenderer->geometryBoundingSphere();
    allocateModelMatrixSlot(renderable);
    renderables.push_back(std::move(renderable));
}

// Keeps the matrix slot. updatePhaseMembership also drops the cached pipelines, so the next frame
// looks them up again and remakes the bind groups. An unknown mesh renderer is ignored.
void StereoForwardAlgorithm::updateMeshRenderer(MeshRenderer* meshRenderer)
{
    RenderData::Renderable* renderable = findRenderable(meshRenderer);
    if (!renderable)
        return;
    renderable->dirty = true;
    updatePhaseMembership(*renderable);
    renderable->localBoundingSphere = meshRenderer->geometryBoundingSphere();
}

void StereoForwardAlgorithm::removeMeshRenderer(MeshRenderer* meshRenderer)
{
    const auto it =
        std::find_if(renderables.begin(), renderables.end(), [meshRenderer](const auto& renderable) {
            return renderable.meshRenderer == meshRenderer;
        });
    if (it == renderables.end())
        return;
    // releaseResources clears the pages while renderables stay listed, so the page may no longer
    // exist. Otherwise the slot becomes free for the next renderable.
    if (it->pageIndex < modelMatrixPages.size())
        modelMatrixPages[it->pageIndex].usedSlots.at(it->slotIndex) = false;
    // A frame in flight may still read these bind groups, so they go through the deleter instead
    // of being destroyed on the spot.
    OxGpuUtils::ResourceDeleter* resourceDeleter = deleter();
    for (BindGroupHandler* handler : it->bindGroups) {
        handler->releaseCollections(resourceDeleter);
        handler->release(resourceDeleter);
    }
    renderables.erase(it);
}

// The result points into the vector: adding or removing a mesh renderer can invalidate it.
StereoForwardAlgorithm::RenderData::Renderable*
StereoForwardAlgorithm::findRenderable(const MeshRenderer* meshRenderer)
{
    for (RenderData::Renderable& renderable : renderables)
        if (renderable.meshRenderer == meshRenderer)
            return &renderable;
    return nullptr;
}

// Takes the first free slot in page order and adds a page when none has room. The bind group
// learns its page and slot later, in createRenderableBindGroups.
void StereoForwardAlgorithm::allocateModelMatrixSlot(RenderData::Renderable& renderable)
{
    for (size_t p = 0; p < modelMatrixPages.size(); ++p) {
        std::vector<bool>& used = modelMatrixPages[p].usedSlots;
        const auto free = std::find(used.begin(), used.end(), false);
        if (free == used.end())
            continue;
        *free = true;
        renderable.pageIndex = p;
        renderable.slotIndex = uint64_t(free - used.begin());
        return;
    }
    modelMatrixPages.push_back(newPage(modelMatrixStride(
        renderer()->device()->adapter()->properties().limits.minUniformBufferOffsetAlignment)));
    modelMatrixPages.back().usedSlots.at(0) = true;
    renderable.pageIndex = modelMatrixPages.size() - 1;
    renderable.slotIndex = 0;
}

// Drops pages without a used slot but keeps one page even when it is empty. It runs before page
// indices are handed to new bind groups.
void StereoForwardAlgorithm::compactModelMatrixPages()
{
    OxGpuUtils::ResourceDeleter* resourceDeleter = deleter();
    size_t p = 0;
    while (modelMatrixPages.size() > 1 && p < modelMatrixPages.size()) {
        const std::vector<bool>& used = modelMatrixPages[p].usedSlots;
        if (std::find(used.begin(), used.end(), true) != used.end()) {
            ++p;
            continue;
        }
        // A new page may have no buffer yet. An existing one may still be read by a frame in
        // flight, so the deleter takes it.
        if (modelMatrixPages[p].buffer.isValid())
            resourceDeleter->resourcesForCurrentFrame().buffers.push_back(
                std::move(modelMatrixPages[p].buffer));
        // p stays put after the erase, because the next page has moved into its place. With pages
        // 0, 1 and 2 and page 1 empty, page 2 becomes 1 and its renderables go from index 2 to 1.
        modelMatrixPages.erase(modelMatrixPages.begin() + std::ptrdiff_t(p));
        // The pages behind moved down one place, buffers and all: only the indices change.
        for (RenderData::Renderable& renderable : renderables) {
            if (renderable.pageIndex > p) {
                --renderable.pageIndex;
                // pageLookup finds the page by this index, so a stale copy would reach another
                // page's bytes, or none.
                renderable.entityBindGroup->pageIndex = uint32_t(renderable.pageIndex);
            }
        }
    }
}

// Stores one bit per accepting phase: phases 0 and 2 give 0b101, and no entity gives 0, so nothing
// is drawn. Pipelines are reset to null, so updateRenderables sees a change and remakes the bind
// groups.
void StereoForwardAlgorithm::updatePhaseMembership(RenderData::Renderable& renderable)
{
    const std::vector<RenderPhase>& phases = renderPhases.get();
    renderable.pipelines.assign(phases.size(), nullptr);
    renderable.phaseMask = 0;
    const Entity* entity = renderable.meshRenderer->entity.get();
    if (entity) {
        const uint32_t layerMask = entity->layerMask.get();
        for (size_t i = 0; i < phases.size(); ++i) {
            // Throws before an index outside the mask can reach the shift below.
            checkPhaseIndex(i);
            if (phases[i].accepts(layerMask))
                renderable.phaseMask |= 1u << i;
        }
    }
    renderable.dirty = true;
}

// The phase's states come in as defaults for the mesh renderer's. Formats left open are filled
// from the stereo target, because a pipeline has to match the formats of the pass it is bound in.
Render::GraphicsPipeline* StereoForwardAlgorithm::phasePipeline(const RenderData::Renderable& renderable,
                                                                const RenderPhase& phase,
                                                                const RenderTargetData& stereoTarget)
{
    MeshRenderer* meshRenderer = renderable.meshRenderer;
    RenderStateSet states(meshRenderer->renderStates.get());
    states.applyDefaults(phase.renderStates);

    const OxGpu::Format colorFormat = stereoTarget.target->colorFormat();
    std::vector<OxGpu::RenderTargetOptions> attachments = states.colorBlendState().attachments.get();
    if (attachments.empty())
        attachments.push_back({colorFormat, 0xF, {}});
    for (OxGpu::RenderTargetOptions& attachment : attachments)
        if (attachment.format == OxGpu::Format::UNDEFINED)
            attachment.format = colorFormat;
    states.colorBlendState().attachments = attachments;
    if (states.depthStencilState().format.get() == OxGpu::Format::UNDEFINED)
        states.depthStencilState().format = stereoTarget.target->depthFormat();

    const OxGpu::VertexOptions& format = meshRenderer->mesh.get()->vertexFormat.get();
    return graphicsPipeline(
        viewPath == Render::StereoViewPath::Layered ? layeredVertexFormat(format, layeredInstancing) : format,
        meshRenderer->material.get()->shaderProgram.get(), &states,
        stereoPipelineViewCount(*stereoTarget.target));
}

// On the layered path the eyes are instances, so the pipeline has one view; with multiview it has
// one per target layer. The count has to equal the one setStereoPassViews gives the pass.
uint32_t StereoForwardAlgorithm::stereoPipelineViewCount(const RenderTarget& target) const
{
    return viewPath == Render::StereoViewPath::Layered ? 1u : target.layers();
}

// The layered pass has one view over a framebuffer of two layers. The multiview pass repeats draws
// for two views, so a target used with it needs two layers.
void StereoForwardAlgorithm::setStereoPassViews(OxGpu::RenderPassCommandRecorderOptions& options) const
{
    if (viewPath == Render::StereoViewPath::Layered) {
        options.viewCount = 1;
        options.framebufferArrayLayers = 2;
    } else {
        options.viewCount = 2;
    }
}

// The order matters: compaction settles the page indices, then missing buffers are made, and after
// that bind groups can be built on both. Renderables left dirty have null pipelines, which
// recordRenderables skips.
void StereoForwardAlgorithm::updateRenderables()
{
    compactModelMatrixPages();
    for (ModelMatrixUBO& page : modelMatrixPages)
        if (!page.buffer.isValid())
            page.buffer = Render::createUniformBuffer(*renderer()->device(), *renderer()->graphicsQueue(),
                                                      page.data.data(), page.data.size());

    const RenderTargetData* stereoTarget = renderTargetData(uint32_t(stereoRenderTargetIndex.get()));
    const std::vector<RenderPhase>& phases = renderPhases.get();
    for (RenderData::Renderable& renderable : renderables) {
        // Clean renderables get a new world matrix too, as culling and transparent sorting read it
        // in each frame. Without a transform it is the identity.
        const Transform* transform = Render::transformComponent(renderable.meshRenderer->entity.get());
        renderable.worldMatrix = transform ? transform->worldMatrix.get() : glm::mat4(1.0f);

        // Pipelines are made for the stereo target; without it they wait for it, dirty.
        if (renderable.dirty && stereoTarget) {
            // The phases of a renderable share one set of bind groups, built from the first
            // pipeline that changed. Building again for a later phase would release what was just
            // made.
            bool bindGroupsMade = false;
            for (size_t i = 0; i < phases.size(); ++i) {
                checkPhaseIndex(i);
                if (!(renderable.phaseMask & (1u << i)))
                    continue;
                Render::GraphicsPipeline* pipeline = phasePipeline(renderable, phases[i], *stereoTarget);
                if (pipeline == renderable.pipelines[i])
                    continue;
                renderable.pipelines[i] = pipeline;
                if (!bindGroupsMade) {
                    createRenderableBindGroups(renderable, pipeline, renderable.meshRenderer->material.get());
                    bindGroupsMade = true;
                }
            }
            renderable.dirty = false;
        } else if (!renderable.dirty) {
            // Puts the counter back to its limit while the pipeline is held, so the cleanup in
            // postSubmit does not take it for unused.
            for (Render::GraphicsPipeline* pipeline : renderable.pipelines)
                if (pipeline)
                    pipeline->unusedFrames = Render::pipelineUnusedFrameLimit;
        }
    }
}

// Releases the old groups and sets page and slot before createCollections runs, so the new
// collections are made with the current values.
void StereoForwardAlgorithm::createRenderableBindGroups(RenderData::Renderable& renderable,
                                                        Render::GraphicsPipeline* pipeline,
                                                        Material* material)
{
    OxGpuUtils::ResourceDeleter* resourceDeleter = deleter();
    for (BindGroupHandler* handler : renderable.bindGroups) {
        handler->releaseCollections(resourceDeleter);
        handler->release(resourceDeleter);
    }

    Forward::BuildingBlocks::BindGroups::EntityBindGroup& entity = *renderable.entityBindGroup;
    entity.pageIndex = uint32_t(renderable.pageIndex);
    entity.slot = renderable.slotIndex;
    // Looks the page up at each call instead of holding a reference, because adding or erasing
    // pages moves them in memory. An index past the end throws.
    entity.pageLookup = [this](uint32_t pageIndex) -> ModelMatrixUBO& {
        return modelMatrixPages.at(pageIndex);
    };

    const std::vector<LayoutHandle>& layouts = pipeline->bindGroupLayouts;
    createCollections(renderable.bindGroups, renderer(), layouts, material);
    // Global and material groups are shared between renderables, so they are extended only when a
    // layout of this pipeline has no collection yet.
    if (needsCollections(globalBindGroups, layouts))
        createCollections(globalBindGroups, renderer(), layouts, material);
    DefaultMaterialStorage::MaterialResources* materialResources =
        renderer()->materialStorage()->resource(material);
    if (materialResources && needsCollections(materialResources->handlers, layouts))
        createMaterialBindGroups(*materialResources, pipeline, material);
}

// Handlers are added before createCollections runs, so new ones get their collections in the same
// call. Without a shader program none is added, and set 5 gets none here.
void StereoForwardAlgorithm::createMaterialBindGroups(
    DefaultMaterialStorage::MaterialResources& materialResources, Render::GraphicsPipeline* pipeline,
    Material* material)
{
    if (material->shaderProgram.get()) {
        const ResourceFormat& format = material->shaderProgram.get()->resourceFormat();
        for (const MatchedResourceSet& matched : findResourceSetsForBindingsTarget(
                 format, {Render::StandardResourceType::Material, Render::StandardResourceType::None})) {
            if (matched.set.get().set != 5)
                materialResources.addHandler(std::make_unique<MaterialBindGroupHandler>(matched, material));
        }
    }
    createCollections(materialResources.handlers, renderer(), pipeline->bindGroupLayouts, material);
}

// Remakes the buffers after a release. Collections do not come back here: they need a pipeline's
// layouts and are made in createRenderableBindGroups.
void StereoForwardAlgorithm::updateGlobalBindGroups()
{
    for (BindGroupHandler* handler : globalBindGroups)
        handler->updateResources(renderer());
}

void StereoForwardAlgorithm::releaseGlobalBindGroups()
{
    OxGpuUtils::ResourceDeleter* resourceDeleter = deleter();
    for (BindGroupHandler* handler : globalBindGroups) {
        handler->releaseCollections(resourceDeleter);
        handler->release(resourceDeleter);
    }
}

// Prepares what the recording reads. Renderables, lights and cameras are refreshed before the
// handlers that pass them on; a handler moved ahead of its source would work with the previous
// frame's values.
void StereoForwardAlgorithm::updateFrame(uint32_t frameIndex)
{
    frameTimings = {};
    OxUtils::Stopwatch stopwatch;
    stopwatch.start();

    if (dirty) {
        // Cleared before the work, so a property change that arrives during the rebuild is kept
        // for the next frame.
        dirty = false;
        releaseOverlayRenderers();
        releaseGlobalBindGroups();
        updateGlobalBindGroups();
        createOverlayRenderers();
        // This also brings back the global collections released above: with the pipelines reset,
        // createRenderableBindGroups runs again and finds them missing.
        for (RenderData::Renderable& renderable : renderables)
            updatePhaseMembership(renderable);
    }

    updateRenderables();
    // Runs before the global handlers' update below, which includes the light bind group.
    Render::lightPositions(*renderer()->lightStorage());
    for (RenderData::Renderable& renderable : renderables) {
        renderable.entityBindGroup->entity = renderable.meshRenderer->entity.get();
        for (BindGroupHandler* handler : renderable.bindGroups)
            handler->update(frameIndex);
    }

    // Reads the property itself, not effectiveCompositingMode, so Mono gives both eyes the centre
    // camera even when no compositing pass runs.
    stereoCameraBindGroup->mono = compositingMode.get() == CompositingMode::Mono;
    // The centre camera is filled as well, since uniformData uses it in mono. Without a stereo
    // target the cameras keep their last values.
    if (const RenderTargetData* stereoTarget = renderTargetData(uint32_t(stereoRenderTargetIndex.get()))) {
        fillCameraData(camera.get(), stereoCameraBindGroup->left, *stereoTarget, 0);
        fillCameraData(camera.get(), stereoCameraBindGroup->right, *stereoTarget, 1);
        fillCameraData(camera.get(), stereoCameraBindGroup->centre, *stereoTarget, 2);
    }
    for (BindGroupHandler* handler : globalBindGroups)
        handler->update(frameIndex);

    // Moves overlay renderers to the current compositing target, for instance when they were
    // created before it existed. Those already on it are left alone.
    if (const RenderTargetData* compositing =
            renderTargetData(uint32_t(compositingRenderTargetIndex.get()))) {
        forEachOverlayRenderer([compositing](AbstractOverlayRenderer& overlayRenderer) {
            if (overlayRenderer.renderTarget() == compositing->target)
                return;
            overlayRenderer.releaseRenderTargetResources(overlayRenderer.renderTarget());
            overlayRenderer.createRenderTargetResources(compositing->target);
        });
    }
    updateCompositingPass(frameIndex);

    for (const auto& [material, resources] : renderer()->materialStorage()->resources())
        for (BindGroupHandler* handler : resources->handlers)
            handler->update(frameIndex);
    renderer()->requestFrameRefresh();

    frameTimings[0] = uint64_t(stopwatch.elapsedNanoseconds());
}

// The timing sample is taken here because the overlay time exists only after recording.
void StereoForwardAlgorithm::postSubmit(uint32_t)
{
    cleanupUnusedPipelines();
    timingStatistics->addSample(frameTimings);
}

// Records the copies of uniform data to the GPU. It has to run before a render pass begins, as
// transfer commands are not allowed inside one.
void StereoForwardAlgorithm::uploadBindGroupData(OxGpu::CommandRecorder* recorder, uint32_t frameIndex)
{
    // The buffers are shared by the frames in flight, so copies must wait until earlier
    // submissions have finished with them. Without the barrier a copy could overwrite data still
    // being read.
    OxGpu::MemoryBarrierOptions barrier;
    barrier.srcStages = uint64_t(OxGpu::PipelineStageFlagBit::AllGraphicsBit) |
                        uint64_t(OxGpu::PipelineStageFlagBit::ComputeShaderBit);
    barrier.dstStages = uint64_t(OxGpu::PipelineStageFlagBit::TransferBit);
    barrier.memoryBarriers = {
        {uint64_t(OxGpu::AccessFlagBit::MemoryReadBit) | uint64_t(OxGpu::AccessFlagBit::MemoryWriteBit),
         uint64_t(OxGpu::AccessFlagBit::TransferWriteBit)}};
    recorder->memoryBarrier(barrier);

    for (RenderData::Renderable& renderable : renderables)
        for (BindGroupHandler* handler : renderable.bindGroups)
            handler->upload(recorder, renderer(), frameIndex);
    // Pages are copied whole, once per page however many renderables use them. They follow the
    // renderables' handlers, which can reach the page bytes through pageLookup.
    for (ModelMatrixUBO& page : modelMatrixPages)
        if (page.buffer.isValid())
            Render::recordBufferUpload(*recorder, *renderer()->stagingContext(), page.buffer.handle(),
                                       page.data.data(), page.data.size());
    for (BindGroupHandler* handler : globalBindGroups)
        handler->upload(recorder, renderer(), frameIndex);
    for (const auto& [material, resources] : renderer()->materialStorage()->resources())
        for (BindGroupHandler* handler : resources->handlers)
            handler->upload(recorder, renderer(), frameIndex);
}

// Eye 0 is left, 1 is right and any other value is the centre camera. Inverse and combined
// matrices are computed from the rotated projection, so they agree with each other. Without a
// camera the block stays unchanged.
void StereoForwardAlgorithm::fillCameraData(StereoCamera* stereoCamera, CameraData& out,
                                            const RenderTargetData& target, uint32_t eye) const
{
    if (!stereoCamera)
        return;
    const StereoCameraLens* lens = stereoCamera->lens();
    glm::mat4 view;
    glm::mat4 projection;
    if (eye == 0) {
        view = stereoCamera->leftEyeViewMatrix.get();
        projection = lens->leftEyeProjectionMatrix.get();
    } else if (eye == 1) {
        view = stereoCamera->rightEyeViewMatrix.get();
        projection = lens->rightEyeProjectionMatrix.get();
    } else {
        view = stereoCamera->centerViewMatrix.get();
        projection = lens->projectionMatrix.get();
    }

    const glm::vec3 position = stereoCamera->position.get();
    const glm::vec3 direction = stereoCamera->viewDirection.get();
    out.position = glm::vec4(position, 1.0f);
    out.viewDirection = glm::vec4(direction, 0.0f);
    out.upVector = glm::vec4(stereoCamera->upVector.get(), 0.0f);
    out.viewCenter = position + direction;

    out.viewMatrix = view;
    out.inverseViewMatrix = glm::inverse(view);
    // The rotation is multiplied on the left, so it acts on the projected result and leaves the
    // view matrix free of it.
    out.projectionMatrix = preRotation(target.rotation()) * projection;
    out.inverseProjectionMatrix = glm::inverse(out.projectionMatrix);
    out.viewProjectionMatrix = out.projectionMatrix * view;
    out.inverseViewProjectionMatrix = glm::inverse(out.viewProjectionMatrix);

    const auto [width, height] = target.extent();
    const float w = float(width);
    const float h = float(height);
    const float nearPlane = lens->nearPlane.get();
    const float farPlane = lens->farPlane.get();
    // In x and y this maps -1 to 1 onto the target's extent. At width 1920, x = -1 gives 0, x = 0
    // gives 960 and x = 1 gives 1920.
    out.viewportMatrix =
        glm::mat4(glm::vec4(w / 2.0f, 0.0f, 0.0f, 0.0f), glm::vec4(0.0f, h / 2.0f, 0.0f, 0.0f),
                  glm::vec4(0.0f, 0.0f, (farPlane - nearPlane) / 2.0f, 0.0f),
                  glm::vec4(w / 2.0f, h / 2.0f, 0.0f, 1.0f));

    // Rows of the column-major matrix.
    const glm::mat4 rows = glm::transpose(out.viewProjectionMatrix);
    // A clip-space point has -w <= x <= w when it is inside, so row 3 plus or minus row 0 gives
    // the two side planes. The normals point inwards and are normalised, so recordRenderables can
    // compare plane distances with a radius.
    out.frustumPlanes = {
        MathUtils::normalizePlane(rows[3] + rows[0]), MathUtils::normalizePlane(rows[3] - rows[0]),
        MathUtils::normalizePlane(rows[3] + rows[1]), MathUtils::normalizePlane(rows[3] - rows[1]),
        MathUtils::normalizePlane(rows[3] + rows[2]), MathUtils::normalizePlane(rows[3] - rows[2])};
}

// Guards the bit positions of phaseMask: index maxRenderPhases - 1 passes and maxRenderPhases
// throws. The log message comes first, as it names the number of phases given, which the exception
// does not.
void StereoForwardAlgorithm::checkPhaseIndex(size_t phaseIndex) const
{
    if (phaseIndex < maxRenderPhases)
        return;
    OX_CRITICAL(m_logger, "Lumora::StereoForwardAlgorithm", "{} render phases given; at most {} can be used",
                renderPhases.get().size(), maxRenderPhases);
    throw std::out_of_range("invalid bitset position");
}

// Pipelines are remade only when the compositing target's colour format or sample count no longer
// matches. The view is set in each frame, as the stereo target's current image can change.
void StereoForwardAlgorithm::updateCompositingPass(uint32_t frameIndex)
{
    if (const RenderTargetData* compositing =
            renderTargetData(uint32_t(compositingRenderTargetIndex.get()))) {
        if (!compositingPass->madeFor(compositing->target->colorFormat(), compositing->samples)) {
            compositingPass->release(deleter());
            createCompositingPipelines(renderer(), compositing->target, compositing->samples);
        }
    }
    if (const RenderTargetData* stereo = renderTargetData(uint32_t(stereoRenderTargetIndex.get())))
        compositingPass->setView(frameIndex, stereo->target->view(stereo->target->currentImageIndex()));
}

// Builds two full-screen pipelines on one shared layout: the eye image at binding 0 and the layer
// as a push constant. The collection comes last, because it needs the layout.
void StereoForwardAlgorithm::createCompositingPipelines(Renderer* gpuRenderer, RenderTarget* target,
                                                        uint32_t sampleCount)
{
    OxGpu::Device* device = gpuRenderer->device();
    CompositingPassBindGroup& pass = *compositingPass;

    OxGpu::BindGroupLayoutOptions layoutOptions;
    layoutOptions.bindings = {{0,
                               1,
                               OxGpu::ResourceBindingType::CombinedImageSampler,
                               OxGpu::Flags(OxGpu::ShaderStageFlagBits::FragmentBit),
                               0,
                               {}}};
    pass.bindGroupLayout = device->createBindGroupLayout(layoutOptions);
    OxGpu::PipelineLayoutOptions pipelineLayoutOptions;
    pipelineLayoutOptions.bindGroupLayouts = {pass.bindGroupLayout.handle()};
    pipelineLayoutOptions.pushConstantRanges = {compositingPushConstantRange};
    pass.pipelineLayout = device->createPipelineLayout(pipelineLayoutOptions);

    const auto makePipeline = [&](const std::string& name) {
        const std::vector<uint32_t> vertexCode =
            Render::embeddedShaderCode("shaders/stereo/" + name + ".vert.spv");
        const std::vector<uint32_t> fragmentCode =
            Render::embeddedShaderCode("shaders/stereo/" + name + ".frag.spv");
        const OxGpu::ShaderModule vertexModule = device->createShaderModule(vertexCode);
        const OxGpu::ShaderModule fragmentModule = device->createShaderModule(fragmentCode);
        OxGpu::GraphicsPipelineOptions options;
        options.shaderStages = {
            {vertexModule.handle(), OxGpu::ShaderStageFlagBits::VertexBit, "main", {}},
            {fragmentModule.handle(), OxGpu::ShaderStageFlagBits::FragmentBit, "main", {}}};
        options.layout = pass.pipelineLayout.handle();
        options.renderTargets = {{target->colorFormat(), 0xF, {}}};
        // The pass has a depth attachment, so its format has to be given here too; Always lets the
        // quad through whatever the depth buffer holds.
        options.depthStencil.format = target->depthFormat();
        options.depthStencil.depthCompareOperation = OxGpu::CompareOperation::Always;
        options.multisample.samples = OxGpu::SampleCountFlagBits(sampleCount);
        options.viewCount = 1;
        return device->createGraphicsPipeline(options);
    };
    pass.sideBySidePipeline = makePipeline("stereo-fsq");
    pass.anaglyphPipeline = makePipeline("anaglyph-fsq");
    pass.colorFormat = target->colorFormat();
    pass.samples = sampleCount;

    OxGpu::SamplerOptions samplerOptions;
    samplerOptions.label = "compositing";
    pass.sampler = device->createSampler(samplerOptions);
    pass.handler->createCollection(pass.bindGroupLayout.handle(), gpuRenderer, nullptr);
}

// None when both indices name one target, which cannot be sampled while it is drawn to, or when
// the stereo target is a swapchain, whose images are presented directly. Recording uses this
// rather than the property.
StereoForwardAlgorithm::CompositingMode StereoForwardAlgorithm::effectiveCompositingMode() const
{
    const RenderTargetData* stereo = renderTargetData(uint32_t(stereoRenderTargetIndex.get()));
    const bool composedIntoItself =
        uint32_t(stereoRenderTargetIndex.get()) == uint32_t(compositingRenderTargetIndex.get());
    if (composedIntoItself || (stereo && stereo->target->type() == RenderTarget::Type::Swapchain))
        return CompositingMode::None;
    return compositingMode.get();
}

// Tells the layout without recording anything. It repeats the choices of colorLayoutAfterPass and
// of the barrier in recordCompositingPass, so it has to change with them. An index without a
// record gives Undefined.
OxGpu::TextureLayout StereoForwardAlgorithm::colorLayoutAfterFrame(uint32_t index) const
{
    const RenderTargetData* record = renderTargetData(index);
    if (!record)
        return OxGpu::TextureLayout::Undefined;
    if (record->target->type() == RenderTarget::Type::Swapchain)
        return OxGpu::TextureLayout::PresentSrc;
    // The compositing pass leaves the eye layers it sampled in the sampling layout.
    const bool sampled = effectiveCompositingMode() != CompositingMode::None &&
                         index == uint32_t(stereoRenderTargetIndex.get());
    return sampled ? OxGpu::TextureLayout::ShaderReadOnlyOptimal
                   : OxGpu::TextureLayout::ColorAttachmentOptimal;
}

OxGpu::Handle<OxGpu::GpuSemaphore_t> StereoForwardAlgorithm::submitCommandBuffers(
    uint32_t frameIndex, const std::vector<OxGpu::Handle<OxGpu::GpuSemaphore_t>>& waitSemaphores,
    OxGpu::Handle<OxGpu::Fence_t> fence)
{
    OxGpu::CommandRecorder recorder = renderer()->device()->createCommandRecorder();
    recordFrame(&recorder, frameIndex);
    return submitFrame(&recorder, frameIndex, waitSemaphores, fence);
}

// Uploads go first so the passes read this frame's data. Without a stereo target the command
// buffer holds no pass, yet it is still submitted, so the fence and semaphore are signalled.
void StereoForwardAlgorithm::recordFrame(OxGpu::CommandRecorder* recorder, uint32_t frameIndex)
{
    uploadBindGroupData(recorder, frameIndex);
    uploadPendingBuffers(recorder, frameIndex);

    RenderTargetData* stereo = renderTargetData(uint32_t(stereoRenderTargetIndex.get()));
    if (!stereo)
        return;
    recordStereoPass(recorder, frameIndex, *stereo);

    if (effectiveCompositingMode() == CompositingMode::None)
        return;
    if (RenderTargetData* compositing = renderTargetData(uint32_t(compositingRenderTargetIndex.get())))
        recordCompositingPass(recorder, frameIndex, *stereo, *compositing);
}

OxGpu::Handle<OxGpu::GpuSemaphore_t>
StereoForwardAlgorithm::submitFrame(OxGpu::CommandRecorder* recorder, uint32_t frameIndex,
                                    const std::vector<OxGpu::Handle<OxGpu::GpuSemaphore_t>>& waitSemaphores,
                                    OxGpu::Handle<OxGpu::Fence_t> fence)
{
    OxGpu::CommandBuffer commands = recorder->finish();
    OxGpu::SubmitOptions submission;
    submission.commandBuffers = {commands.handle()};
    submission.waitSemaphores = waitSemaphores;
    submission.signalSemaphores = {renderFinishedSemaphore(frameIndex)};
    submission.signalFence = fence;
    renderer()->graphicsQueue()->submit(submission);
    // The command buffer has to outlive its execution, so it is kept until this frame index comes
    // round again. The assignment drops the previous one, so the GPU must have finished that
    // earlier frame by then.
    commandBuffers.at(frameIndex) = std::move(commands);
    return renderFinishedSemaphore(frameIndex);
}

// Draws both eyes in one pass. With no renderables the pass still runs, because it clears the
// target and brings its image into the layout later steps expect.
void StereoForwardAlgorithm::recordStereoPass(OxGpu::CommandRecorder* recorder, uint32_t frameIndex,
                                              RenderTargetData& stereo)
{
    OxGpu::RenderPassCommandRecorderOptions options =
        passOptions(stereo, clearColor.get(), colorLayoutAfterPass(*stereo.target));
    setStereoPassViews(options);
    OxGpu::RenderPassCommandRecorder pass = recorder->beginRenderPass(options);

    if (renderables.empty())
        bindNullPipeline(&pass, stereo);
    else
        recordRenderPhases(&pass, frameIndex);
    pass.end();
}

// Phases are recorded in list order, and the index also selects the phase's bit and pipeline.
// Transparent phases have to follow opaque ones in renderPhases, as nothing here reorders them.
void StereoForwardAlgorithm::recordRenderPhases(OxGpu::RenderPassCommandRecorder* pass, uint32_t frameIndex)
{
    const std::vector<RenderPhase>& phases = renderPhases.get();
    for (uint32_t i = 0; i < phases.size(); ++i) {
        switch (phases[i].type) {
        case RenderPhase::Type::Opaque:
            renderOpaquePhase(pass, frameIndex, i);
            break;
        case RenderPhase::Type::Transparent:
            renderTransparentPhase(pass, frameIndex, i);
            break;
        case RenderPhase::Type::Unsorted:
            renderUnsortedPhase(pass, frameIndex, i);
            break;
        }
    }
}

void StereoForwardAlgorithm::bindNullPipeline(OxGpu::RenderPassCommandRecorder* pass,
                                              const RenderTargetData& target)
{
    const auto [width, height] = target.renderExtent();
    pass->setPipeline(target.nullPipeline.handle());
    pass->setViewport({0.0f, float(height), float(width), -float(height), 0.0f, 1.0f});
}

// The barrier and preRender are recorded before the pass begins and postRender after it ends,
// leaving room for commands that a render pass does not allow.
void StereoForwardAlgorithm::recordCompositingPass(OxGpu::CommandRecorder* recorder, uint32_t frameIndex,
                                                   RenderTargetData& stereo, RenderTargetData& compositing)
{
    // Makes the eye pass's colour writes, resolves included, visible to the fragment shader and
    // moves the image to the sampling layout. The old layout has to match the one that pass ended
    // in, and the range covers the layers of both eyes.
    OxGpu::TextureMemoryBarrierOptions toSampled;
    toSampled.srcStages = OxGpu::Flags64(OxGpu::PipelineStageFlagBit::ColorAttachmentOutputBit);
    toSampled.srcMask = OxGpu::Flags64(OxGpu::AccessFlagBit::ColorAttachmentWriteBit);
    toSampled.dstStages = OxGpu::Flags64(OxGpu::PipelineStageFlagBit::FragmentShaderBit);
    toSampled.dstMask = OxGpu::Flags64(OxGpu::AccessFlagBit::ShaderReadBit);
    toSampled.oldLayout = OxGpu::TextureLayout::ColorAttachmentOptimal;
    toSampled.newLayout = OxGpu::TextureLayout::ShaderReadOnlyOptimal;
    toSampled.texture = stereo.target->texture(stereo.target->currentImageIndex())->handle();
    toSampled.range = {OxGpu::Flags(OxGpu::TextureAspectFlagBits::ColorBit), 0, 1, 0,
                       stereo.target->layers()};
    recorder->textureMemoryBarrier(toSampled);

    preRenderOverlays(recorder, frameIndex);
    OxGpu::RenderPassCommandRecorder pass = recorder->beginRenderPass(
        passOptions(compositing, clearColor.get(), colorLayoutAfterPass(*compositing.target)));
    const CompositingMode mode = effectiveCompositingMode();
    const OxGpu::GraphicsPipeline& pipeline = mode == CompositingMode::Anaglyph
                                                  ? compositingPass->anaglyphPipeline
                                                  : compositingPass->sideBySidePipeline;
    pass.setPipeline(pipeline.handle());
    for (BindGroupHandler* handler : compositingPass->handlers)
        handler->bind(compositingPass->bindGroupLayout.handle(), &pass, frameIndex);

    const auto [width, height] = compositing.renderExtent();
    const float w = float(width);
    const float h = float(height);
    // Integer division keeps the halves on whole pixels. At width 1921 both are 960 wide, from 0
    // and from 960, and the last column keeps the clear colour.
    const float half = float(width / 2);
    const auto drawEye = [&](const OxGpu::Viewport& viewport, std::optional<int32_t> layer) {
        // A side-by-side half of a one-pixel-wide target is empty: there is no empty viewport.
        if (viewport.width <= 0.0f)
            return;
        pass.setViewport(viewport);
        // Anaglyph passes no layer, since its single draw stands for both eyes; the other modes
        // tell the shader which eye to sample.
        if (layer)
            pass.pushConstant(compositingPushConstantRange, &*layer,
                              compositingPass->pipelineLayout.handle());
        // Six vertices make two triangles with no vertex buffer bound, so the vertex shader has to
        // produce the positions itself.
        pass.draw({6, 1, 0, 0});
    };
    switch (mode) {
    case CompositingMode::SideBySide:
        drawEye({0.0f, 0.0f, half, h, 0.0f, 1.0f}, 0);
        drawEye({half, 0.0f, half, h, 0.0f, 1.0f}, 1);
        break;
    case CompositingMode::Mono:
    case CompositingMode::LeftEye:
        drawEye({0.0f, 0.0f, w, h, 0.0f, 1.0f}, 0);
        break;
    case CompositingMode::RightEye:
        drawEye({0.0f, 0.0f, w, h, 0.0f, 1.0f}, 1);
        break;
    case CompositingMode::Anaglyph:
        drawEye({0.0f, 0.0f, w, h, 0.0f, 1.0f}, std::nullopt);
        break;
    case CompositingMode::None:
        break;
    }
    // The last eye may have left a half-width viewport, so overlays get the whole target again.
    pass.setViewport({0.0f, 0.0f, w, h, 0.0f, 1.0f});
    renderOverlays(&pass, frameIndex);
    pass.end();
    postRenderOverlays(recorder, frameIndex);
}

// Null entries and overlays that return no renderer are skipped. Without a compositing target the
// renderers are created all the same, and updateFrame attaches them once the target appears.
void StereoForwardAlgorithm::createOverlayRenderers()
{
    const RenderTargetData* compositing = renderTargetData(uint32_t(compositingRenderTargetIndex.get()));
    for (AbstractOverlay* overlay : overlays.get()) {
        if (!overlay)
            continue;
        std::unique_ptr<AbstractOverlayRenderer> made = overlay->createRenderer(renderer());
        if (!made)
            continue;
        made->initialize(uint32_t(samples.get()));
        if (compositing)
            made->createRenderTargetResources(compositing->target);
        overlayRenderers.push_back(std::move(made));
    }
}

void StereoForwardAlgorithm::releaseOverlayRenderers()
{
    for (const std::unique_ptr<AbstractOverlayRenderer>& overlayRenderer : overlayRenderers)
        overlayRenderer->cleanup();
    overlayRenderers.clear();
}

AbstractOverlayRenderer* StereoForwardAlgorithm::overlayRenderer(const AbstractOverlay* overlay) const
{
    for (const std::unique_ptr<AbstractOverlayRenderer>& candidate : overlayRenderers)
        if (candidate->overlay() == overlay)
            return candidate.get();
    return nullptr;
}

// Walks the overlays property rather than overlayRenderers, so the property's order decides which
// overlay is recorded first. Entries that are null or have no renderer are skipped.
void StereoForwardAlgorithm::forEachOverlayRenderer(
    const std::function<void(AbstractOverlayRenderer&)>& call) const
{
    for (AbstractOverlay* overlay : overlays.get())
        if (AbstractOverlayRenderer* found = overlay ? overlayRenderer(overlay) : nullptr)
            call(*found);
}

void StereoForwardAlgorithm::preRenderOverlays(OxGpu::CommandRecorder* recorder, uint32_t frameIndex)
{
    forEachOverlayRenderer(
        [&](AbstractOverlayRenderer& overlayRenderer) { overlayRenderer.preRender(recorder, frameIndex); });
}

void StereoForwardAlgorithm::renderOverlays(OxGpu::RenderPassCommandRecorder* pass, uint32_t frameIndex)
{
    OxUtils::Stopwatch stopwatch;
    stopwatch.start();
    forEachOverlayRenderer(
        [&](AbstractOverlayRenderer& overlayRenderer) { overlayRenderer.render(pass, frameIndex); });
    frameTimings[3] = uint64_t(stopwatch.elapsedNanoseconds());
}

void StereoForwardAlgorithm::postRenderOverlays(OxGpu::CommandRecorder* recorder, uint32_t frameIndex)
{
    forEachOverlayRenderer(
        [&](AbstractOverlayRenderer& overlayRenderer) { overlayRenderer.postRender(recorder, frameIndex); });
}

// Keeps storage order. The pointers go into the renderables vector and hold as long as nothing is
// added or removed.
std::vector<StereoForwardAlgorithm::RenderData::Renderable*>
StereoForwardAlgorithm::renderablesOfPhase(uint32_t phaseIndex)
{
    std::vector<RenderData::Renderable*> list;
    for (RenderData::Renderable& renderable : renderables)
        if (std::bitset<maxRenderPhases>(renderable.phaseMask).test(phaseIndex))
            list.push_back(&renderable);
    return list;
}

void StereoForwardAlgorithm::renderOpaquePhase(OxGpu::RenderPassCommandRecorder* pass, uint32_t frameIndex,
                                               uint32_t phaseIndex)
{
    std::vector<RenderData::Renderable*> list = renderablesOfPhase(phaseIndex);
    // By mesh, ties by material: renderables sharing both follow each other.
    std::sort(list.begin(), list.end(), [](const RenderData::Renderable* a, const RenderData::Renderable* b) {
        return std::less<const Material*>()(a->meshRenderer->material.get(), b->meshRenderer->material.get());
    });
    // Sorting by material first and then stably by mesh makes mesh the main key. From (M2, A),
    // (M1, B), (M1, A) the first sort puts the A entries ahead of B, and this one gives (M1, A),
    // (M1, B), (M2, A).
    std::stable_sort(
        list.begin(), list.end(), [](const RenderData::Renderable* a, const RenderData::Renderable* b) {
            return std::less<const Mesh*>()(a->meshRenderer->mesh.get(), b->meshRenderer->mesh.get());
        });
    recordRenderables(list, pass, frameIndex, phaseIndex);
}

// Draws from back to front, so blending builds on what lies behind. The order comes from the left
// eye and serves both, as one pass draws the two views.
void StereoForwardAlgorithm::renderTransparentPhase(OxGpu::RenderPassCommandRecorder* pass,
                                                    uint32_t frameIndex, uint32_t phaseIndex)
{
    std::vector<RenderData::Renderable*> list = renderablesOfPhase(phaseIndex);
    const glm::vec3 eye = glm::vec3(stereoCameraBindGroup->left.position);
    const glm::vec3 direction = glm::vec3(stereoCameraBindGroup->left.viewDirection);
    const auto depthKey = [&](const RenderData::Renderable* r) {
        const glm::vec3 centre = glm::vec3(r->worldMatrix * glm::vec4(r->localBoundingSphere.center, 1.0f));
        // Signed distance of the sphere's centre along the view direction. Centres 5 and 2 units
        // ahead are drawn in that order; one behind the eye has a negative key and follows them.
        return glm::dot(centre - eye, direction);
    };
    std::sort(list.begin(), list.end(),
              [&](const RenderData::Renderable* a, const RenderData::Renderable* b) {
                  return depthKey(a) > depthKey(b);
              });
    recordRenderables(list, pass, frameIndex, phaseIndex);
}

void StereoForwardAlgorithm::renderUnsortedPhase(OxGpu::RenderPassCommandRecorder* pass, uint32_t frameIndex,
                                                 uint32_t phaseIndex)
{
    recordRenderables(renderablesOfPhase(phaseIndex), pass, frameIndex, phaseIndex);
}

// Records one phase's draws in the order given. Culled renderables and those without a pipeline or
// stored mesh are passed over before they touch previousPipeline and previousMaterial, which
// describe what is really bound.
void StereoForwardAlgorithm::recordRenderables(const std::vector<RenderData::Renderable*>& list,
                                               OxGpu::RenderPassCommandRecorder* pass, uint32_t frameIndex,
                                               uint32_t phaseIndex)
{
    const RenderTargetData* stereo = renderTargetData(uint32_t(stereoRenderTargetIndex.get()));
    if (!stereo)
        return;
    const auto [width, height] = stereo->renderExtent();
    const OxGpu::Rect2D fullScissor{0, 0, width, height};
    const RenderPhase& phase = renderPhases.get().at(phaseIndex);
    const CameraData& left = stereoCameraBindGroup->left;
    const uint32_t eyes = eyeInstances();
    const bool layered = viewPath == Render::StereoViewPath::Layered;

    const Render::GraphicsPipeline* previousPipeline = nullptr;
    const Material* previousMaterial = nullptr;
    for (RenderData::Renderable* r : list) {
        // The left eye's frustum decides for both eyes: what only the right eye sees is dropped.
        if (phase.frustumCulling) {
            const MathUtils::Sphere sphere =
                MathUtils::transformSphere(r->worldMatrix, r->localBoundingSphere);
            const bool outside = std::any_of(
                left.frustumPlanes.begin(), left.frustumPlanes.end(), [&](const glm::vec4& plane) {
                    // A signed distance below -radius means the sphere lies wholly behind one
                    // plane. With radius 2, distance -3 is culled, while -1 still reaches in and
                    // is drawn.
                    return -sphere.radius > glm::dot(glm::vec3(plane), sphere.center) + plane.w;
                });
            if (outside)
                continue;
        }
        const Render::GraphicsPipeline* p = r->pipelines.at(phaseIndex);
        MeshRenderer* meshRenderer = r->meshRenderer;
        const MeshStorage::MeshResource* mesh = renderer()->meshStorage()->resource(meshRenderer->mesh.get());
        // Not drawable before its buffers are stored.
        if (!p || !mesh || !mesh->drawable())
            continue;
        Material* material = meshRenderer->material.get();

        bool bindGlobals = false;
        if (p != previousPipeline) {
            pass->setPipeline(p->pipeline.handle());
            pass->setViewport({0.0f, 0.0f, float(width), float(height), 0.0f, 1.0f});
            // Groups stay bound across pipelines that share a layout. A different layout can
            // disturb them, so the global groups and then the material's are bound again.
            bindGlobals = !previousPipeline || p->pipelineLayout != previousPipeline->pipelineLayout;
            previousPipeline = p;
        }

        // Set for each renderable even if the mesh repeats, because moveInstanceBindings may have
        // shifted the instance-rate bindings during the previous draws.
        for (size_t k = 0; k < mesh->vertexBuffers.size(); ++k)
            pass->setVertexBuffer(uint32_t(k), mesh->vertexBuffers[k],
                                  mesh->vertexBufferOffsets.at(k)[frameIndex]);
        if (p->constantInputBinding)
            pass->setVertexBuffer(*p->constantInputBinding, constantVertexInputs.handle());
        if (mesh->hasIndexBuffer)
            pass->setIndexBuffer(mesh->indexBuffer, mesh->indexBufferOffsets[frameIndex],
                                 OxGpu::IndexType(mesh->indexType));

        const auto bindAll = [&](const std::vector<BindGroupHandler*>& handlers) {
            for (BindGroupHandler* handler : handlers)
                handler->bind(layoutHandleAt(p->bindGroupLayouts, handler->options.set), pass, frameIndex);
        };
        DefaultMaterialStorage::MaterialResources* materialResources =
            renderer()->materialStorage()->resource(material);
        if (bindGlobals)
            bindAll(globalBindGroups);
        if ((bindGlobals || material != previousMaterial) && materialResources)
            bindAll(materialResources->handlers);
        previousMaterial = material;
        bindAll(r->bindGroups);

        const OxGpu::VertexOptions& format = meshRenderer->mesh.get()->vertexFormat.get();
        // Without a divisor, both eye instances of an instance fetch its inputs only when it is
        // drawn on its own.
        const bool drawEachInstance =
            layered && layeredInstancing == LayeredInstancing::PerInstance && hasInstanceInputs(format);
        std::vector<MeshRenderer::DrawCommand> commands = meshRenderer->drawCommands.get();
        if (commands.empty()) {
            MeshRenderer::DrawCommand all;
            all.count = mesh->hasIndexBuffer ? mesh->indexCount : mesh->vertexCount;
            commands.push_back(all);
        }
        for (const MeshRenderer::DrawCommand& command : commands) {
            // Instances past the per-instance data would be fetched from past its buffer, which
            // no path may do: they are left out, and the caller told once.
            const uint32_t instanceCount =
                instancesWithinData(*mesh, format, command.instanceCount, command.firstInstance);
            if (instanceCount < command.instanceCount && !r->instancesPastDataReported) {
                OX_WARN(m_logger, "Lumora::StereoForwardAlgorithm::recordRenderables",
                        "A draw command of mesh {} asks for {} instance(s) from instance {}; only {} "
                        "have per-instance data, the others are not drawn",
                        meshRenderer->mesh.get()->objectName, command.instanceCount, command.firstInstance,
                        instanceCount);
                r->instancesPastDataReported = true;
            }
            if (instanceCount == 0)
                continue;
            const bool ownScissor = command.scissorWidth != 0 && command.scissorHeight != 0;
            // Set for each command, so one command's own scissor does not carry over to the next.
            // A zero width or height selects the whole target.
            pass->setScissor(ownScissor ? OxGpu::Rect2D{command.scissorX, command.scissorY,
                                                        command.scissorWidth, command.scissorHeight}
                                        : fullScissor);
            const auto draw = [&](uint32_t instances, uint32_t firstInstance) {
                if (mesh->hasIndexBuffer)
                    pass->drawIndexed(
                        {command.count, instances, command.first, command.vertexOffset, firstInstance});
                else
                    pass->draw({command.count, instances, command.first, firstInstance});
            };
            if (!layered) {
                draw(instanceCount, command.firstInstance);
                continue;
            }
            // Layered draws count their instances from 0, eye instances of one instance side by
            // side, and move the instance-rate bindings to the draw's first instance instead: a
            // doubled first instance would fetch from the wrong element through a divisor.
            if (!drawEachInstance) {
                // Three instances with two eyes become six, counted from 0. Where there are
                // instance inputs, the doubled divisor hands each element to two neighbouring
                // instances.
                moveInstanceBindings(pass, *mesh, format, frameIndex, command.firstInstance, 0);
                draw(instanceCount * eyes, 0);
                continue;
            }
            // Instance 3 with two eyes starts at 6, so the shader sees instance indices 6 and 7.
            // Stride 0 keeps that first instance from shifting the fetch.
            for (uint32_t instance = 0; instance < instanceCount; ++instance) {
                moveInstanceBindings(pass, *mesh, format, frameIndex, command.firstInstance, instance);
                draw(eyes, instance * eyes);
            }
        }
    }
}

OxGpuUtils::ResourceDeleter* StereoForwardAlgorithm::deleter() const
{
    return renderer()->resourceDeleter();
}

} // namespace Lumora
