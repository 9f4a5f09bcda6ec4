#pragma once

#include <Lumora/gui/render/RenderTargetRef.h>
#include <Lumora/gui/render/SamplesCount.h>
#include <Lumora/gui/render/algorithm/PipelineCache.h>
#include <Lumora/gui/render/algorithm/PipelineLayoutCache.h>

#include <OxFoundation/Object.h>
#include <OxGpu/GpuSemaphore.h>
#include <OxGpu/Handle.h>
#include <bindings/Property.h>
#include <bindings/ScopedConnection.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace spdlog {
class logger;
}
namespace OxGpu {
class CommandRecorder;
}

namespace Lumora {

class MeshRenderer;
class RayTracingRenderer;
class RenderStateSet;
class Renderer;
class ShaderProgram;
class SpirVSourceShaderProgram;

// The frame recipe the Renderer drives: it hands over targets, drawables and the per-frame calls,
// and the algorithm records and submits what a frame draws. The base records nothing; it offers
// what every algorithm needs: samples and targets as properties, the render-finished semaphores,
// the engine's null shader, cached pipelines and the upload of changed buffers.
class RenderAlgorithm : public OxFoundation::Object
{
public:
    using SamplesCount = Lumora::SamplesCount;

    RenderAlgorithm();
    ~RenderAlgorithm() override;

    // Wished for; settled against the device on installation. A later change to a count the
    // device lacks is undone before the next frame.
    OxBindings::Property<SamplesCount> samples{SamplesCount::Samples1};
    OxBindings::Property<std::vector<RenderTargetRef>> renderTargets;

    virtual void initializeResources() {}
    virtual void releaseResources() {}
    // Makes the null shader under the engine's root entity and registers it with the Renderer.
    // Throws std::system_error (no such file) when an embedded null shader is missing.
    virtual void createSceneResources();
    // Forgets the null shader; it stays with its root entity.
    virtual void releaseSceneResources();
    virtual void createRenderTargetResources(RenderTarget*) {}
    virtual void releaseRenderTargetResources(RenderTarget*) {}
    virtual RenderTarget* renderTarget(uint32_t index) = 0;
    virtual void addMeshRenderer(MeshRenderer*) {}
    virtual void updateMeshRenderer(MeshRenderer*) {}
    virtual void removeMeshRenderer(MeshRenderer*) {}
    virtual void addRayTracingRenderer(RayTracingRenderer*) {}
    virtual void updateRayTracingRenderer(RayTracingRenderer*) {}
    virtual void removeRayTracingRenderer(RayTracingRenderer*) {}
    virtual bool readyToRender(uint32_t frameIndex) = 0;
    virtual void updateFrame(uint32_t frameIndex) = 0;
    // Records and submits the frame so that it waits on every wait semaphore, signals
    // renderFinishedSemaphore(frameIndex) and the fence; returns that semaphore. Every swapchain
    // target holds an acquired image then, at its current image index. An exception must leave
    // before the submission: the Renderer then signals the fence itself and passes it on.
    virtual OxGpu::Handle<OxGpu::GpuSemaphore_t>
    submitCommandBuffers(uint32_t frameIndex,
                         const std::vector<OxGpu::Handle<OxGpu::GpuSemaphore_t>>& waitSemaphores,
                         OxGpu::Handle<OxGpu::Fence_t> fence) = 0;
    virtual void postSubmit(uint32_t frameIndex) = 0;
    virtual void createSyncObjects();
    virtual void destroySyncObjects();

    // Called by the Renderer after it set itself as the algorithm's renderer, and before it
    // clears that again.
    void initialize();
    void deinitialize();
    // The about-to-change slot of samples: a count the device lacks is noted and undone by
    // settlePendingSamples, since a property cannot be set again while it announces a change.
    void onSamplesChanged(SamplesCount oldSamples, SamplesCount newSamples);
    // Undoes a refused change of samples; the Renderer calls it before every frame.
    void settlePendingSamples();
    // Records the uploads of the buffers changed since the last frame and fills the mapped ones
    // for frame frameIndex; every submitCommandBuffers calls it before its render passes.
    void uploadPendingBuffers(OxGpu::CommandRecorder* recorder, uint32_t frameIndex);

    // The cached pipeline for these inputs, made on first request. The pointer stays valid until
    // the entry is evicted (ten cleanups without a request) or the caches are emptied.
    Render::GraphicsPipeline* graphicsPipeline(const OxGpu::VertexOptions& vertexFormat,
                                               ShaderProgram* program, RenderStateSet* states,
                                               uint32_t viewCount);
    Render::GraphicsPipeline createGraphicsPipeline(const OxGpu::VertexOptions& vertexFormat,
                                                    ShaderProgram* program, RenderStateSet* states,
                                                    uint32_t viewCount);
    void cleanupUnusedPipelines();
    void cleanupPipelines();

    // The highest count not above the request that the mask of supported counts offers; 1
    // when none does.
    static SamplesCount settledSamples(SamplesCount requested, uint32_t supportedCounts);

    Renderer* renderer() const { return m_renderer; }
    void setRenderer(Renderer* renderer) { m_renderer = renderer; }
    SpirVSourceShaderProgram* nullShader() const { return m_nullShader; }
    OxGpu::Handle<OxGpu::GpuSemaphore_t> renderFinishedSemaphore(uint32_t frameIndex) const;
    const Render::PipelineCache<Render::GraphicsPipeline>& graphicsPipelines() const
    {
        return m_graphicsPipelines;
    }
    const Render::PipelineLayoutCache& pipelineLayouts() const { return m_pipelineLayouts; }

protected:
    // The embedded files of the null shader; an algorithm test may point them elsewhere.
    std::string m_nullVertexShaderPath{"shaders/null.vert.spv"};
    std::string m_nullFragmentShaderPath{"shaders/null.frag.spv"};

    std::shared_ptr<spdlog::logger> m_logger;
    std::shared_ptr<spdlog::logger> m_timingsLogger;
    std::vector<OxGpu::GpuSemaphore> m_frameSemaphores;
    std::vector<OxGpu::GpuSemaphore> m_renderFinishedSemaphores;
    std::vector<bool> m_frameFlags;

private:
    uint32_t supportedSampleCounts() const;
    Render::PipelineKey pipelineKey(const OxGpu::VertexOptions& vertexFormat, const ShaderProgram* program,
                                    const RenderStateSet* states, uint32_t viewCount) const;
    // Destroys the entries (with unusedOnly, those not asked for in ten cleanups, counting the
    // others down) and gives their layouts back.
    template <typename Cache> void releaseEntries(Cache& cache, bool unusedOnly);

    SpirVSourceShaderProgram* m_nullShader{nullptr};
    Renderer* m_renderer{nullptr};
    Render::PipelineCache<Render::GraphicsPipeline> m_graphicsPipelines;
    Render::PipelineCache<Render::RayTracingPipeline> m_rayTracingPipelines;
    Render::PipelineLayoutCache m_pipelineLayouts;
    OxBindings::ScopedConnection m_samplesConnection;
    std::optional<SamplesCount> m_refusedSamplesRevert;
};

} // namespace Lumora
