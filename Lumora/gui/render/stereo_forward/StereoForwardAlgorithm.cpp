#include "StereoForwardAlgorithm.h"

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
#include <Lumora/gui/render/RenderTarget.h>
#include <Lumora/gui/render/RenderUtils.h>
#include <Lumora/gui/render/Renderer.h>
#include <Lumora/gui/render/StandardUniformData.h>
#include <Lumora/gui/render/algorithm/building_blocks/MaterialBindGroupHandler.h>

#include <OxGpu/Adapter.h>
#include <OxGpu/CommandRecorder.h>
#include <OxGpuUtils/ResourceDeleter.h>
#include <OxUtils/Logging.h>
#include <OxUtils/Stopwatch.h>

#include <spdlog/logger.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <stdexcept>

namespace Lumora {

using namespace Render::BuildingBlocks::BindGroups;

namespace {

constexpr uint64_t entityBlockSize = 64;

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
    if (rotation < 1 || rotation > 3)
        return glm::mat4(1.0f);
    return glm::rotate(glm::mat4(1.0f), float(rotation) * glm::half_pi<float>(),
                       glm::vec3(0.0f, 0.0f, -1.0f));
}

} // namespace

StereoForwardAlgorithm::RenderData::Renderable::Renderable()
    : entityBindGroup(std::make_unique<Forward::BuildingBlocks::BindGroups::EntityBindGroup>())
{
    bindGroups = {entityBindGroup.get()};
}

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

bool StereoForwardAlgorithm::RenderPhase::operator==(const RenderPhase& other) const
{
    return layers == other.layers && type == other.type && layerFilter == other.layerFilter &&
           renderStates == other.renderStates && frustumCulling == other.frustumCulling;
}

StereoForwardAlgorithm::StereoForwardAlgorithm()
    : stereoCameraBindGroup(std::make_unique<StereoCameraBindGroup>()),
      lightBindGroup(std::make_unique<Forward::BuildingBlocks::BindGroups::LightBindGroup>()),
      globalBindGroups{stereoCameraBindGroup.get(), lightBindGroup.get()},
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

uint64_t StereoForwardAlgorithm::modelMatrixStride(uint64_t minUniformBufferOffsetAlignment)
{
    if (minUniformBufferOffsetAlignment <= 1)
        return entityBlockSize;
    return (entityBlockSize + minUniformBufferOffsetAlignment - 1) / minUniformBufferOffsetAlignment *
           minUniformBufferOffsetAlignment;
}

void StereoForwardAlgorithm::initializeResources()
{
    // After a release the global buffers are gone: the first update makes them again.
    dirty = true;
    m_clearColorConnection = clearColor.valueChanged().connect([this](const glm::vec4&) {
        if (renderer())
            renderer()->requestFrameRefresh();
    });
}

void StereoForwardAlgorithm::releaseResources()
{
    m_clearColorConnection = OxBindings::ConnectionHandle{};
    // No frame is in flight when the algorithm goes: the pages go at once.
    modelMatrixPages.clear();
    releaseGlobalBindGroups();
    cleanupPipelines();
}

void StereoForwardAlgorithm::createRenderTargetResources(RenderTarget* target)
{
    auto record = std::make_unique<RenderTargetData>();
    record->init(renderer()->device(), target, uint32_t(samples.get()));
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

void StereoForwardAlgorithm::addMeshRenderer(MeshRenderer* meshRenderer)
{
    RenderData::Renderable renderable;
    renderable.meshRenderer = meshRenderer;
    updatePhaseMembership(renderable);
    renderable.localBoundingSphere = meshRenderer->geometryBoundingSphere();
    allocateModelMatrixSlot(renderable);
    renderables.push_back(std::move(renderable));
}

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
    if (it->pageIndex < modelMatrixPages.size())
        modelMatrixPages[it->pageIndex].usedSlots.at(it->slotIndex) = false;
    OxGpuUtils::ResourceDeleter* resourceDeleter = deleter();
    for (BindGroupHandler* handler : it->bindGroups) {
        handler->releaseCollections(resourceDeleter);
        handler->release(resourceDeleter);
    }
    renderables.erase(it);
}

StereoForwardAlgorithm::RenderData::Renderable*
StereoForwardAlgorithm::findRenderable(const MeshRenderer* meshRenderer)
{
    for (RenderData::Renderable& renderable : renderables)
        if (renderable.meshRenderer == meshRenderer)
            return &renderable;
    return nullptr;
}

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
        if (modelMatrixPages[p].buffer.isValid())
            resourceDeleter->resourcesForCurrentFrame().buffers.push_back(
                std::move(modelMatrixPages[p].buffer));
        modelMatrixPages.erase(modelMatrixPages.begin() + std::ptrdiff_t(p));
        // The pages behind moved down one place, buffers and all: only the indices change.
        for (RenderData::Renderable& renderable : renderables) {
            if (renderable.pageIndex > p) {
                --renderable.pageIndex;
                renderable.entityBindGroup->pageIndex = uint32_t(renderable.pageIndex);
            }
        }
    }
}

void StereoForwardAlgorithm::updatePhaseMembership(RenderData::Renderable& renderable)
{
    const std::vector<RenderPhase>& phases = renderPhases.get();
    renderable.pipelines.assign(phases.size(), nullptr);
    renderable.phaseMask = 0;
    const Entity* entity = renderable.meshRenderer->entity.get();
    if (entity) {
        const uint32_t layerMask = entity->layerMask.get();
        for (size_t i = 0; i < phases.size(); ++i) {
            checkPhaseIndex(i);
            if (phases[i].accepts(layerMask))
                renderable.phaseMask |= 1u << i;
        }
    }
    renderable.dirty = true;
}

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

    return graphicsPipeline(meshRenderer->mesh.get()->vertexFormat.get(),
                            meshRenderer->material.get()->shaderProgram.get(), &states,
                            stereoTarget.target->layers());
}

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
        const Transform* transform = Render::transformComponent(renderable.meshRenderer->entity.get());
        renderable.worldMatrix = transform ? transform->worldMatrix.get() : glm::mat4(1.0f);

        // Pipelines are made for the stereo target; without it they wait for it, dirty.
        if (renderable.dirty && stereoTarget) {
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
            for (Render::GraphicsPipeline* pipeline : renderable.pipelines)
                if (pipeline)
                    pipeline->unusedFrames = Render::pipelineUnusedFrameLimit;
        }
    }
}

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
    entity.pageLookup = [this](uint32_t pageIndex) -> ModelMatrixUBO& {
        return modelMatrixPages.at(pageIndex);
    };

    const std::vector<LayoutHandle>& layouts = pipeline->bindGroupLayouts;
    createCollections(renderable.bindGroups, renderer(), layouts, material);
    if (needsCollections(globalBindGroups, layouts))
        createCollections(globalBindGroups, renderer(), layouts, material);
    DefaultMaterialStorage::MaterialResources* materialResources =
        renderer()->materialStorage()->resource(material);
    if (materialResources && needsCollections(materialResources->handlers, layouts))
        createMaterialBindGroups(*materialResources, pipeline, material);
}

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

void StereoForwardAlgorithm::updateFrame(uint32_t frameIndex)
{
    frameTimings = {};
    OxUtils::Stopwatch stopwatch;
    stopwatch.start();

    if (dirty) {
        dirty = false;
        releaseGlobalBindGroups();
        updateGlobalBindGroups();
        for (RenderData::Renderable& renderable : renderables)
            updatePhaseMembership(renderable);
    }

    updateRenderables();
    Render::lightPositions(*renderer()->lightStorage());
    for (RenderData::Renderable& renderable : renderables) {
        renderable.entityBindGroup->entity = renderable.meshRenderer->entity.get();
        for (BindGroupHandler* handler : renderable.bindGroups)
            handler->update(frameIndex);
    }

    stereoCameraBindGroup->mono = compositingMode.get() == CompositingMode::Mono;
    if (const RenderTargetData* stereoTarget = renderTargetData(uint32_t(stereoRenderTargetIndex.get()))) {
        fillCameraData(camera.get(), stereoCameraBindGroup->left, *stereoTarget, 0);
        fillCameraData(camera.get(), stereoCameraBindGroup->right, *stereoTarget, 1);
        fillCameraData(camera.get(), stereoCameraBindGroup->centre, *stereoTarget, 2);
    }
    for (BindGroupHandler* handler : globalBindGroups)
        handler->update(frameIndex);

    for (const auto& [material, resources] : renderer()->materialStorage()->resources())
        for (BindGroupHandler* handler : resources->handlers)
            handler->update(frameIndex);
    renderer()->requestFrameRefresh();

    frameTimings[0] = uint64_t(stopwatch.elapsedNanoseconds());
}

void StereoForwardAlgorithm::postSubmit(uint32_t)
{
    cleanupUnusedPipelines();
    timingStatistics->addSample(frameTimings);
}

void StereoForwardAlgorithm::uploadBindGroupData(OxGpu::CommandRecorder* recorder, uint32_t frameIndex)
{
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
    out.projectionMatrix = preRotation(target.rotation()) * projection;
    out.inverseProjectionMatrix = glm::inverse(out.projectionMatrix);
    out.viewProjectionMatrix = out.projectionMatrix * view;
    out.inverseViewProjectionMatrix = glm::inverse(out.viewProjectionMatrix);

    const auto [width, height] = target.extent();
    const float w = float(width);
    const float h = float(height);
    const float nearPlane = lens->nearPlane.get();
    const float farPlane = lens->farPlane.get();
    out.viewportMatrix =
        glm::mat4(glm::vec4(w / 2.0f, 0.0f, 0.0f, 0.0f), glm::vec4(0.0f, h / 2.0f, 0.0f, 0.0f),
                  glm::vec4(0.0f, 0.0f, (farPlane - nearPlane) / 2.0f, 0.0f),
                  glm::vec4(w / 2.0f, h / 2.0f, 0.0f, 1.0f));

    // Rows of the column-major matrix.
    const glm::mat4 rows = glm::transpose(out.viewProjectionMatrix);
    out.frustumPlanes = {
        MathUtils::normalizePlane(rows[3] + rows[0]), MathUtils::normalizePlane(rows[3] - rows[0]),
        MathUtils::normalizePlane(rows[3] + rows[1]), MathUtils::normalizePlane(rows[3] - rows[1]),
        MathUtils::normalizePlane(rows[3] + rows[2]), MathUtils::normalizePlane(rows[3] - rows[2])};
}

void StereoForwardAlgorithm::checkPhaseIndex(size_t phaseIndex) const
{
    if (phaseIndex < maxRenderPhases)
        return;
    OX_CRITICAL(m_logger, "Lumora::StereoForwardAlgorithm", "{} render phases given; at most {} can be used",
                renderPhases.get().size(), maxRenderPhases);
    throw std::out_of_range("invalid bitset position");
}

OxGpuUtils::ResourceDeleter* StereoForwardAlgorithm::deleter() const
{
    return renderer()->resourceDeleter();
}

} // namespace Lumora
