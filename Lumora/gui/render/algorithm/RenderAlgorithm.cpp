/*
 * Keeps what the frames share: per-frame semaphores, the null shader, the sample count, buffer
 * uploads and the pipeline caches. initialize creates the semaphores, settles the sample count and
 * registers the renderers; deinitialize takes this down again. Draws ask graphicsPipeline for a
 * pipeline, which comes from the cache or is built with a layout from m_pipelineLayouts. Each
 * lookup resets an entry's age, and cleanupUnusedPipelines ages the entries and drops those not
 * asked for in a while. A sample count the device refuses is noted during the change and undone
 * later by settlePendingSamples.
 */
#include <Lumora/gui/render/algorithm/RenderAlgorithm.h>

#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/Entity.h>
#include <Lumora/gui/RenderStateSet.h>
#include <Lumora/gui/SpirVSourceShaderProgram.h>
#include <Lumora/gui/render/BufferStorage.h>
#include <Lumora/gui/render/RenderUtils.h>
#include <Lumora/gui/render/Renderer.h>
#include <Lumora/gui/render/StagingContext.h>
#include <Lumora/gui/render/algorithm/CompletedVertexFormat.h>
#include <Lumora/gui/render/algorithm/PipelineHash.h>

#include <OxGpu/Adapter.h>
#include <OxGpu/CommandRecorder.h>
#include <OxGpu/Device.h>
#include <OxUtils/Logger.h>
#include <OxUtils/Logging.h>

#include <spdlog/logger.h>

#include <algorithm>

namespace Lumora {

namespace {

constexpr uint32_t framesInFlight = 2;

// Stage and access masks, synchronization2 numbering.
constexpr OxGpu::Flags64 transferStage = 0x1000;
constexpr OxGpu::Flags64 transferWrite = 0x1000;

void logVertexFormat(spdlog::logger& logger, const OxGpu::VertexOptions& vertexFormat)
{
    // Logged under the caller's name, so that these lines stand with the message before them.
    constexpr const char* function = "Lumora::RenderAlgorithm::createGraphicsPipeline";
    OX_WARN(&logger, function, "VertexFormat:");
    OX_WARN(&logger, function, "    VertexAttributes:");
    for (const OxGpu::VertexAttribute& attribute : vertexFormat.attributes)
        OX_WARN(&logger, function,
                "        VertexAttribute (location: {}, binding: {}, format: {}, offset: {})",
                attribute.location, attribute.binding, uint32_t(attribute.format), attribute.offset);
    OX_WARN(&logger, function, "    VertexBufferLayouts:");
    for (const OxGpu::VertexBufferLayout& layout : vertexFormat.buffers)
        OX_WARN(&logger, function, "        Binding (binding: {}, stride: {}, rate: {})", layout.binding,
                layout.stride, uint32_t(layout.inputRate));
}

} // namespace

RenderAlgorithm::RenderAlgorithm()
    : m_logger(OxUtils::createLogger("render algorithm", spdlog::level::debug)),
      m_timingsLogger(OxUtils::createLogger("render algorithm - timings", spdlog::level::debug))
{
    objectName = "Render Algorithm";
}

RenderAlgorithm::~RenderAlgorithm() = default;

void RenderAlgorithm::createSceneResources()
{
    // Without a renderer or a root entity nothing is created and m_nullShader keeps its value.
    Entity* root = m_renderer ? m_renderer->rootEntity() : nullptr;
    if (!root)
        return;
    m_nullShader = root->createChild<SpirVSourceShaderProgram>();
    m_nullShader->objectName = "Forward Algorithm Null Shader";
    std::vector<uint32_t> vertexCode = Render::embeddedShaderCode(m_nullVertexShaderPath);
    std::vector<uint32_t> fragmentCode = Render::embeddedShaderCode(m_nullFragmentShaderPath);
    // Both sources are set before addShaderProgram, so the renderer receives the program with its
    // code in place.
    m_nullShader->vertexSource = std::move(vertexCode);
    m_nullShader->fragmentSource = std::move(fragmentCode);
    m_renderer->addShaderProgram(m_nullShader);
}

void RenderAlgorithm::releaseSceneResources()
{
    // Only the reference held here is dropped; the shader was created as a child of the root
    // entity.
    m_nullShader = nullptr;
}

void RenderAlgorithm::createSyncObjects()
{
    OxGpu::Device* device = m_renderer->device();
    m_frameSemaphores.reserve(framesInFlight);
    m_renderFinishedSemaphores.reserve(framesInFlight);
    for (uint32_t i = 0; i < framesInFlight; ++i) {
        m_frameSemaphores.push_back(device->createGpuSemaphore());
        m_renderFinishedSemaphores.push_back(device->createGpuSemaphore());
    }
    // One flag per frame in flight, so this list must grow along with framesInFlight.
    m_frameFlags = {false, false};
}

void RenderAlgorithm::destroySyncObjects()
{
    m_frameSemaphores.clear();
    m_renderFinishedSemaphores.clear();
    m_frameFlags.clear();
}

OxGpu::Handle<OxGpu::GpuSemaphore_t> RenderAlgorithm::renderFinishedSemaphore(uint32_t frameIndex) const
{
    // An index past the end, or any index while no semaphores exist, gives a default handle
    // instead of reading out of range.
    return frameIndex < m_renderFinishedSemaphores.size() ? m_renderFinishedSemaphores[frameIndex].handle()
                                                          : OxGpu::Handle<OxGpu::GpuSemaphore_t>();
}

RenderAlgorithm::SamplesCount RenderAlgorithm::settledSamples(SamplesCount requested,
                                                              uint32_t supportedCounts)
{
    // A single sample is accepted without looking at the mask.
    if (requested == SamplesCount::Samples1)
        return requested;
    // Walks down from 64 and takes the first count that is not above the request and whose bit is
    // set. A request of 8 on a device offering 1 and 4 (mask 5) passes over 64, 32 and 16 as too
    // high, finds that 8 & 5 is 0, and returns 4.
    for (uint32_t candidate = 64; candidate > 1; candidate >>= 1) {
        if (candidate <= uint32_t(requested) && (supportedCounts & candidate))
            return SamplesCount(candidate);
    }
    return SamplesCount::Samples1;
}

uint32_t RenderAlgorithm::supportedSampleCounts() const
{
    const OxGpu::Adapter* adapter = m_renderer ? m_renderer->device()->adapter() : nullptr;
    // Each count is its own bit in this mask, so the 1 returned without a renderer or adapter
    // means single sampling only.
    return adapter ? adapter->properties().limits.framebufferColorSampleCounts : 1u;
}

void RenderAlgorithm::initialize()
{
    createSyncObjects();
    // Done before the handler below is connected, so this correction does not pass through
    // onSamplesChanged.
    if (samples.get() != SamplesCount::Samples1) {
        const SamplesCount settled = settledSamples(samples.get(), supportedSampleCounts());
        if (settled != samples.get())
            samples = settled;
    }
    m_samplesConnection = samples.valueAboutToChange().connect(
        [this](const SamplesCount& oldSamples, const SamplesCount& newSamples) {
            onSamplesChanged(oldSamples, newSamples);
        });
    // Runs after the semaphores exist and the sample count is settled, so resources created here
    // can rely on both.
    initializeResources();
    m_renderer->registerMeshRenderers();
    m_renderer->registerRayTracingRenderers();
}

void RenderAlgorithm::deinitialize()
{
    // Taken down roughly in reverse: renderers first, then resources and pipelines, and the
    // semaphores after them.
    m_renderer->unregisterMeshRenderers();
    m_renderer->unregisterRayTracingRenderers();
    releaseResources();
    // The device is idle here; pipelines a subclass left behind must not outlive it.
    cleanupPipelines();
    destroySyncObjects();
    m_samplesConnection = OxBindings::ScopedConnection();
    // A refusal still waiting is dropped, so that it is not applied after a later initialize.
    m_refusedSamplesRevert.reset();
}

void RenderAlgorithm::onSamplesChanged(SamplesCount oldSamples, SamplesCount newSamples)
{
    if (!m_renderer)
        return;
    // The value of a count is also its bit in the mask. An accepted change cancels an earlier
    // refusal, since there is nothing left to undo.
    if (uint32_t(newSamples) & supportedSampleCounts()) {
        m_refusedSamplesRevert.reset();
        return;
    }
    // Only the first refusal records the old value. Going from 4 to a refused 16 and then to a
    // refused 32 keeps 4; overwriting it would store 16, and the revert would bring back a refused
    // count.
    if (!m_refusedSamplesRevert)
        m_refusedSamplesRevert = oldSamples;
}

void RenderAlgorithm::settlePendingSamples()
{
    if (!m_refusedSamplesRevert)
        return;
    // Emptied before samples is assigned below, because that assignment can run onSamplesChanged,
    // which reads and writes the same member.
    const SamplesCount previous = *std::exchange(m_refusedSamplesRevert, std::nullopt);
    // A bound value is left to its binding and not overwritten. The note has already been taken,
    // so the warning is not repeated on every call.
    if (samples.hasUpdater()) {
        OX_WARN(m_logger, "Lumora::RenderAlgorithm::settlePendingSamples",
                "samples is bound to {} samples, which the device does not offer", uint32_t(samples.get()));
        return;
    }
    samples = previous;
}

void RenderAlgorithm::uploadPendingBuffers(OxGpu::CommandRecorder* recorder, uint32_t frameIndex)
{
    recorder->memoryBarrier({0x9800, transferStage, {{0x18000, transferWrite}}});

    StagingContext* staging = m_renderer->stagingContext();
    BufferStorage* storage = m_renderer->bufferStorage();
    // Swapping the list out empties the queue before the loop, so each request is recorded once
    // and whatever is queued meanwhile waits for the next call.
    const std::vector<BufferStorage::Entry> pending = std::exchange(storage->pendingUploads, {});
    for (const auto& [buffer, record] : pending) {
        const OxUtils::ByteArray& data = buffer->data.get();
        // Nothing to copy; the request leaves the queue all the same.
        if (data.empty())
            continue;
        // A host-accessible buffer holds one copy per frame in flight.
        const std::vector<uint64_t> extraOffsets =
            buffer->hostVisible.get() ? std::vector<uint64_t>{record->frameStride} : std::vector<uint64_t>{};
        Render::recordBufferUpload(*recorder, *staging, record->buffer.handle(), data.data(), data.size(),
                                   extraOffsets);
    }

    // These buffers are filled by their mapper on every call, in the copy that belongs to this
    // frame: with a frameStride of 256 and frameIndex 1 the mapper gets the address 256 bytes in.
    // The buffer is unmapped right after, so the mapper must not keep that address.
    for (const auto& [buffer, record] : storage->mappedBuffers) {
        auto* mapped = static_cast<uint8_t*>(record->buffer.map());
        if (mapped)
            buffer->mapper.get().map(mapped + uint64_t(frameIndex) * record->frameStride);
        record->buffer.unmap();
    }

    // Every upload above is given the staging context, so it is closed only once the last one is
    // recorded.
    staging->closeCurrentBuffer();

    // Both barriers must follow the last copy, so that the stages they name wait for the transfer
    // writes recorded above.
    recorder->memoryBarrier({transferStage, 0x100000000Eull, {{transferWrite, 0x7}}});
    recorder->memoryBarrier({transferStage, 0x8800, {{transferWrite, 0x200000008ull}}});
}

Render::PipelineKey RenderAlgorithm::pipelineKey(const OxGpu::VertexOptions& vertexFormat,
                                                 const ShaderProgram* program, const RenderStateSet* states,
                                                 uint32_t viewCount) const
{
    Render::PipelineKey key{Render::PipelineKey::computeHash(&vertexFormat, program, states, viewCount)};
    // The sample count the pipeline is built with: passes of different counts need their own.
    const SamplesCount effective = states && states->multisampleStateOverridden()
                                       ? states->multisampleState().samples.get()
                                       : samples.get();
    // createGraphicsPipeline picks its sample count by the same rule. Change both together, or a
    // lookup could return a pipeline built for another count.
    const uint32_t count = uint32_t(effective);
    Render::hashCombine(key.value, Render::murmurHash2(&count, sizeof(count), sizeof(count)));
    return key;
}

Render::GraphicsPipeline* RenderAlgorithm::graphicsPipeline(const OxGpu::VertexOptions& vertexFormat,
                                                            ShaderProgram* program, RenderStateSet* states,
                                                            uint32_t viewCount)
{
    // The program is dereferenced here and must not be null, whereas states may be.
    const Render::CompletedVertexFormat completed =
        Render::CompletedVertexFormat::complete(vertexFormat, *program);
    // The completed format is hashed, not the mesh's own, because that is what the pipeline is
    // built with.
    const Render::PipelineKey key = pipelineKey(completed.format, program, states, viewCount);
    if (const auto it = m_graphicsPipelines.find(key); it != m_graphicsPipelines.end()) {
        // Puts the age back to its full 10, so an entry that is still asked for does not run out.
        it->second.unusedFrames = Render::pipelineUnusedFrameLimit;
        return &it->second;
    }
    Render::GraphicsPipeline& made =
        m_graphicsPipelines.emplace(key, createGraphicsPipeline(completed.format, program, states, viewCount))
            .first->second;
    // Set here because createGraphicsPipeline sees only the completed format and cannot tell which
    // binding was added.
    made.constantInputBinding = completed.constantBinding;
    return &made;
}

Render::GraphicsPipeline RenderAlgorithm::createGraphicsPipeline(const OxGpu::VertexOptions& vertexFormat,
                                                                 ShaderProgram* program,
                                                                 RenderStateSet* states, uint32_t viewCount)
{
    constexpr const char* function = "Lumora::RenderAlgorithm::createGraphicsPipeline";
    Render::GraphicsPipeline result;
    if (!program->isCompatibleWithVertexFormat(&vertexFormat)) {
        OX_CRITICAL(m_logger, function, "Incompatible mesh vertex format and shaderProgram");
        logVertexFormat(*m_logger, vertexFormat);
        program->dump();
    }

    const ShaderProgramStorage::ShaderProgramResources* record =
        m_renderer->shaderProgramStorage()->resource(program);
    // The shader modules and bind-group layouts come from this record. Without it the result stays
    // empty, and no layout has been acquired yet that would need a release.
    if (!record) {
        OX_ERROR(m_logger, function, "The shader program {} has not been added to the renderer",
                 program->objectName);
        return result;
    }

    // Defaults for the states that are not overridden. The depth test is on but compares with
    // Always, so it rejects nothing.
    OxGpu::PrimitiveOptions primitive;
    primitive.cullMode = 0;
    OxGpu::DepthStencilOptions depthStencil;
    depthStencil.depthTestEnabled = true;
    depthStencil.depthCompareOperation = OxGpu::CompareOperation::Always;
    OxGpu::MultisampleOptions multisample;
    multisample.samples = OxGpu::SampleCountFlagBits(samples.get());
    std::vector<OxGpu::RenderTargetOptions> renderTargets;
    if (states) {
        if (states->primitiveRasterizerStateOverridden()) {
            const PrimitiveRasterizerState& state = states->primitiveRasterizerState();
            primitive.topology = state.topology.get();
            primitive.primitiveRestart = state.primitiveRestart.get();
            primitive.cullMode = state.cullMode.get();
            primitive.frontFace = state.frontFace.get();
            primitive.polygonMode = state.polygonMode.get();
            primitive.patchControlPoints = state.patchControlPoints.get();
            primitive.depthBias = state.depthBias.get();
            // The pipeline gets a width the device can draw, while the key hashes the width asked
            // for. The warning below therefore comes once per pipeline built, not once per draw.
            primitive.lineWidth = Render::drawableLineWidth(state.lineWidth.get(),
                                                            Render::enabledFeatures(*m_renderer->device()));
            if (primitive.lineWidth != state.lineWidth.get())
                OX_WARN(m_logger, function,
                        "The device has no wide lines: lines of width {} are drawn {} wide",
                        state.lineWidth.get(), primitive.lineWidth);
        }
        if (states->depthStencilStateOverridden()) {
            const DepthStencilState& state = states->depthStencilState();
            depthStencil.format = state.format.get();
            depthStencil.depthTestEnabled = state.depthTestEnabled.get();
            depthStencil.depthWritesEnabled = state.depthWritesEnabled.get();
            depthStencil.depthCompareOperation = state.depthCompareOperation.get();
            depthStencil.stencilTestEnabled = state.stencilTestEnabled.get();
            depthStencil.stencilFront = state.stencilFront.get();
            depthStencil.stencilBack = state.stencilBack.get();
            depthStencil.resolveDepthStencil = state.resolveDepthStencil.get();
        }
        if (states->multisampleStateOverridden())
            multisample.samples = OxGpu::SampleCountFlagBits(states->multisampleState().samples.get());
        // Taken whether or not it is overridden, unlike the three states above; without a state
        // set the list stays empty.
        renderTargets = states->colorBlendState().attachments.get();
    }

    // Acquired after the early return, because each acquire counts a holder that releaseEntries
    // has to give back.
    result.pipelineLayout = m_pipelineLayouts.acquire(m_renderer->device(), record);
    result.bindGroupLayouts = record->bindGroupLayoutHandles;

    OxGpu::GraphicsPipelineOptions options;
    for (const ShaderProgramStorage::StageModule& module : record->shaderModules)
        options.shaderStages.push_back(
            {module.module.handle(), OxGpu::ShaderStageFlagBits(module.stage), "main", {}});
    options.layout = result.pipelineLayout;
    options.vertex = vertexFormat;
    options.renderTargets = std::move(renderTargets);
    options.depthStencil = depthStencil;
    options.primitive = primitive;
    options.multisample = multisample;
    options.viewCount = viewCount;
    result.pipeline = m_renderer->device()->createGraphicsPipeline(options);
    return result;
}

template <typename Cache> void RenderAlgorithm::releaseEntries(Cache& cache, bool unusedOnly)
{
    // Keys are collected and erased after the loop, since erasing an entry inside it would
    // invalidate the iterator in use.
    std::vector<typename Cache::key_type> released;
    for (auto& [key, entry] : cache) {
        if (unusedOnly) {
            // The value from before the decrement decides. An entry at 10 survives ten calls while
            // it falls to 0, and the eleventh finds 0 and releases it. The counter wraps to 65535
            // on that call, which has no effect because the entry is erased below.
            const uint16_t unused = entry.unusedFrames;
            entry.unusedFrames = uint16_t(unused - 1);
            if (unused != 0)
                continue;
        }
        // The pipeline is dropped before its layout, because the last release destroys the layout
        // at once.
        entry.pipeline = {};
        // PipelineLayoutCache::release makes no use of the device, so null will do when there is
        // no renderer.
        m_pipelineLayouts.release(m_renderer ? m_renderer->device() : nullptr, entry.pipelineLayout);
        released.push_back(key);
    }
    for (const auto& key : released)
        cache.erase(key);
}

void RenderAlgorithm::cleanupUnusedPipelines()
{
    // Each call ages every entry of both caches by one, so the number of calls, not elapsed time,
    // decides when a pipeline goes.
    releaseEntries(m_graphicsPipelines, true);
    releaseEntries(m_rayTracingPipelines, true);
}

void RenderAlgorithm::cleanupPipelines()
{
    // Ages are ignored and both caches end up empty, so pointers obtained from graphicsPipeline
    // must not be used afterwards.
    releaseEntries(m_graphicsPipelines, false);
    releaseEntries(m_rayTracingPipelines, false);
}

} // namespace Lumora
