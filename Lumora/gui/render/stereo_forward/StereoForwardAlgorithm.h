#pragma once

#include <Lumora/gui/MathUtils.h>
#include <Lumora/gui/RenderStateSet.h>
#include <Lumora/gui/render/CameraData.h>
#include <Lumora/gui/render/DefaultMaterialStorage.h>
#include <Lumora/gui/render/DeviceDecisions.h>
#include <Lumora/gui/render/ModelMatrixUBO.h>
#include <Lumora/gui/render/algorithm/RenderAlgorithm.h>
#include <Lumora/gui/render/algorithm/building_blocks/EntityBindGroup.h>
#include <Lumora/gui/render/algorithm/building_blocks/LightBindGroup.h>

#include <OxGpu/Buffer.h>
#include <OxGpu/CommandBuffer.h>
#include <OxGpu/Enums.h>

#include <bindings/Property.h>
#include <bindings/ScopedConnection.h>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace OxGpu {
class RenderPassCommandRecorder;
struct RenderPassCommandRecorderOptions;
} // namespace OxGpu

namespace Lumora {

class AbstractOverlay;
class AbstractOverlayRenderer;
class Material;
class StereoCamera;

// Draws the scene for both eyes at once into a two-layer target (layer 0 left, layer 1 right)
// in an ordered list of render phases, each selecting entities by their layers. Subclasses record
// the frame; this class keeps what every frame needs ready: per-target attachments, renderables
// with their pipelines, bind groups and model-matrix slots, and both eyes' camera blocks.
// GUI thread only.
class StereoForwardAlgorithm : public RenderAlgorithm
{
public:
    class CompositingPassBindGroup;
    class RenderTargetData;
    class StereoCameraBindGroup;
    class TimingStatistics;

    // Nanoseconds: 0 the frame update, 3 the overlays' render calls; 1, 2 and 4 are unused.
    using FrameTimings = std::array<uint64_t, 5>;

    enum class CompositingMode : uint32_t
    {
        SideBySide = 0,
        Mono = 1, // both layers from the centre camera
        LeftEye = 2,
        RightEye = 3,
        Anaglyph = 4,
        None = 5, // the stereo target is the output
    };

    using LayeredInstancing = Render::LayeredInstancing;

    struct RenderPhase
    {
        enum class Type : uint32_t
        {
            Opaque = 0,      // by mesh, then material
            Transparent = 1, // back to front along the left eye's view direction
            Unsorted = 2,    // in the order the mesh renderers were added
        };
        // With m an entity's layer mask and L = layers.
        enum class LayerFilter : uint32_t
        {
            AllLayers = 0,    // (L & m) == L
            AnyLayer = 1,     // (L & m) != 0
            NoLayer = 2,      // (L & m) == 0
            NotAllLayers = 3, // (L & m) != L
        };

        bool accepts(uint32_t layerMask) const;
        // frustumCulling takes part: otherwise switching it alone would not be stored.
        bool operator==(const RenderPhase& other) const;

        uint32_t layers{0};
        Type type{Type::Opaque};
        LayerFilter layerFilter{LayerFilter::AllLayers};
        RenderStateSet renderStates;
        bool frustumCulling{false};
    };

    struct RenderData
    {
        // One per mesh renderer handed to the algorithm.
        struct Renderable
        {
            Renderable();

            std::vector<Render::BuildingBlocks::BindGroups::BindGroupHandler*>
                bindGroups; // the entity bind group
            std::unique_ptr<Forward::BuildingBlocks::BindGroups::EntityBindGroup> entityBindGroup;
            MeshRenderer* meshRenderer{nullptr};
            bool dirty{true};
            MathUtils::Sphere localBoundingSphere;
            glm::mat4 worldMatrix{1.0f};
            uint64_t pageIndex{0};
            uint64_t slotIndex{0};
            // Per render phase; null where the renderable is not a member.
            std::vector<Render::GraphicsPipeline*> pipelines;
            uint32_t phaseMask{0};
            // Set once a draw command of it asked for instances past its per-instance data.
            bool instancesPastDataReported{false};
        };
    };

    // The phase-membership mask has one bit per phase.
    static constexpr size_t maxRenderPhases = 32;

    StereoForwardAlgorithm();
    ~StereoForwardAlgorithm() override;

    // Every entity, opaque, depth tested with Less and written.
    static RenderPhase defaultRenderPhase();
    // Bytes between the model-matrix slots of a page: 64 rounded up to the alignment of dynamic
    // uniform-buffer offsets.
    static uint64_t modelMatrixStride(uint64_t minUniformBufferOffsetAlignment);

    void initializeResources() override;
    void releaseResources() override;
    void createRenderTargetResources(RenderTarget* target) override;
    void releaseRenderTargetResources(RenderTarget* target) override;
    RenderTarget* renderTarget(uint32_t index) override;
    void addMeshRenderer(MeshRenderer* meshRenderer) override;
    void updateMeshRenderer(MeshRenderer* meshRenderer) override;
    void removeMeshRenderer(MeshRenderer* meshRenderer) override;
    bool readyToRender(uint32_t) override { return true; }
    // Throws std::out_of_range ("invalid bitset position") with more than 32 render phases.
    void updateFrame(uint32_t frameIndex) override;
    // One command buffer: uploads, the two-view stereo pass, then the compositing pass.
    OxGpu::Handle<OxGpu::GpuSemaphore_t>
    submitCommandBuffers(uint32_t frameIndex,
                         const std::vector<OxGpu::Handle<OxGpu::GpuSemaphore_t>>& waitSemaphores,
                         OxGpu::Handle<OxGpu::Fence_t> fence) override;
    void postSubmit(uint32_t frameIndex) override;

    // Views of a pipeline drawn in the stereo pass into `target`: its layers with multiview, 1 on
    // the layered path.
    uint32_t stereoPipelineViewCount(const RenderTarget& target) const;
    // Makes `options` a stereo pass over both eye layers on the algorithm's path.
    void setStereoPassViews(OxGpu::RenderPassCommandRecorderOptions& options) const;
    // Instances a stereo-pass draw issues per instance asked for: one per eye on the layered path.
    uint32_t eyeInstances() const { return viewPath == Render::StereoViewPath::Layered ? 2u : 1u; }

    // The mode the frame records: None when the stereo target is a swapchain or is the compositing
    // target, since the compositing pass would sample the image it draws into.
    CompositingMode effectiveCompositingMode() const;
    // The layout the colour image of the target at `index` is left in by a frame.
    OxGpu::TextureLayout colorLayoutAfterFrame(uint32_t index) const;

    virtual void updateGlobalBindGroups();
    virtual void releaseGlobalBindGroups();
    // Records the uploads of every bind group's data: model-matrix pages, camera, lights,
    // materials. Runs before the frame's render passes.
    virtual void uploadBindGroupData(OxGpu::CommandRecorder* recorder, uint32_t frameIndex);

    // A change requests a refresh of both frames once initializeResources has run.
    OxBindings::Property<glm::vec4> clearColor{glm::vec4(0.2f, 0.2f, 0.2f, 1.0f)};
    OxBindings::Property<StereoCamera*> camera{nullptr};
    OxBindings::Property<std::vector<AbstractOverlay*>> overlays;
    OxBindings::Property<std::vector<RenderPhase>> renderPhases{
        std::vector<RenderPhase>{defaultRenderPhase()}};
    // Matched by their low 32 bits against the targets' indices.
    OxBindings::Property<uint64_t> stereoRenderTargetIndex{0};
    OxBindings::Property<uint64_t> compositingRenderTargetIndex{0};
    // Read every frame; changes set no dirty flag.
    OxBindings::Property<CompositingMode> compositingMode{CompositingMode::SideBySide};

    // The renderer's device decision, taken when the algorithm is installed.
    Render::StereoViewPath viewPath{Render::StereoViewPath::Multiview};
    // Also the device's decision; tests set it to try the other way.
    LayeredInstancing layeredInstancing{LayeredInstancing::PerInstance};
    // Set by changes of overlays, renderPhases and the two target indices; the next update
    // rebuilds the global bind groups and every phase membership.
    bool dirty{true};
    std::vector<RenderData::Renderable> renderables;
    std::vector<ModelMatrixUBO> modelMatrixPages;
    std::vector<std::unique_ptr<RenderTargetData>> renderTargetsData;
    std::unique_ptr<StereoCameraBindGroup> stereoCameraBindGroup;
    std::unique_ptr<Forward::BuildingBlocks::BindGroups::LightBindGroup> lightBindGroup;
    // Stereo camera, then lights.
    std::vector<Render::BuildingBlocks::BindGroups::BindGroupHandler*> globalBindGroups;
    // One per overlay, made by the dirty update for the compositing target.
    std::vector<std::unique_ptr<AbstractOverlayRenderer>> overlayRenderers;
    std::unique_ptr<CompositingPassBindGroup> compositingPass;
    // Zero bytes bound where a pipeline reads inputs its mesh does not give.
    OxGpu::Buffer constantVertexInputs;
    // Slot f keeps frame f's command buffer alive until frame f is submitted again.
    std::array<OxGpu::CommandBuffer, 2> commandBuffers;
    FrameTimings frameTimings{};
    std::unique_ptr<TimingStatistics> timingStatistics;

protected:
    RenderTargetData* renderTargetData(uint32_t index) const;
    // Fills `out` for eye 0 (left), 1 (right) or any other (centre); nothing without a camera.
    void fillCameraData(StereoCamera* stereoCamera, CameraData& out, const RenderTargetData& target,
                        uint32_t eye) const;
    void updatePhaseMembership(RenderData::Renderable& renderable);
    void updateRenderables();
    void createRenderableBindGroups(RenderData::Renderable& renderable, Render::GraphicsPipeline* pipeline,
                                    Material* material);
    void createMaterialBindGroups(DefaultMaterialStorage::MaterialResources& materialResources,
                                  Render::GraphicsPipeline* pipeline, Material* material);
    // Records the frame's uploads and passes; submitCommandBuffers is recordFrame then
    // submitFrame, and a subclass may record more in between.
    void recordFrame(OxGpu::CommandRecorder* recorder, uint32_t frameIndex);
    OxGpu::Handle<OxGpu::GpuSemaphore_t>
    submitFrame(OxGpu::CommandRecorder* recorder, uint32_t frameIndex,
                const std::vector<OxGpu::Handle<OxGpu::GpuSemaphore_t>>& waitSemaphores,
                OxGpu::Handle<OxGpu::Fence_t> fence);
    // Throws std::out_of_range ("invalid bitset position") for a phase index above 31.
    std::vector<RenderData::Renderable*> renderablesOfPhase(uint32_t phaseIndex);
    void renderOpaquePhase(OxGpu::RenderPassCommandRecorder* pass, uint32_t frameIndex, uint32_t phaseIndex);
    void renderTransparentPhase(OxGpu::RenderPassCommandRecorder* pass, uint32_t frameIndex,
                                uint32_t phaseIndex);
    void renderUnsortedPhase(OxGpu::RenderPassCommandRecorder* pass, uint32_t frameIndex,
                             uint32_t phaseIndex);
    // Every render phase in order, each by its type.
    void recordRenderPhases(OxGpu::RenderPassCommandRecorder* pass, uint32_t frameIndex);
    // Binds the target's null pipeline with the flipped viewport: keeps a pass that draws nothing
    // compatible with its target.
    static void bindNullPipeline(OxGpu::RenderPassCommandRecorder* pass, const RenderTargetData& target);
    void recordRenderables(const std::vector<RenderData::Renderable*>& list,
                           OxGpu::RenderPassCommandRecorder* pass, uint32_t frameIndex, uint32_t phaseIndex);
    void releaseOverlayRenderers();
    // Each overlay's renderer in the order of `overlays`; an overlay without one is skipped.
    void preRenderOverlays(OxGpu::CommandRecorder* recorder, uint32_t frameIndex);
    // Times the calls into frameTimings[3].
    void renderOverlays(OxGpu::RenderPassCommandRecorder* pass, uint32_t frameIndex);
    void postRenderOverlays(OxGpu::CommandRecorder* recorder, uint32_t frameIndex);
    // Throws std::system_error (no such file) when an embedded compositing shader is missing.
    void createCompositingPipelines(Renderer* renderer, RenderTarget* compositingTarget, uint32_t samples);
    // Removes empty pages but one, renumbering the renderables on pages behind them.
    void compactModelMatrixPages();

private:
    RenderData::Renderable* findRenderable(const MeshRenderer* meshRenderer);
    void allocateModelMatrixSlot(RenderData::Renderable& renderable);
    // The pipeline of the renderable in phase i, made from its states completed by the phase's.
    Render::GraphicsPipeline* phasePipeline(const RenderData::Renderable& renderable,
                                            const RenderPhase& phase, const RenderTargetData& stereoTarget);
    // Past the membership mask: logged, then std::out_of_range ("invalid bitset position").
    void checkPhaseIndex(size_t phaseIndex) const;
    OxGpuUtils::ResourceDeleter* deleter() const;
    // Remakes the compositing pipelines for the compositing target's format and sample count,
    // and points frame f's bind group at the eye layers frame f renders.
    void updateCompositingPass(uint32_t frameIndex);
    // Makes a renderer for every overlay, sized to the compositing target.
    void createOverlayRenderers();
    AbstractOverlayRenderer* overlayRenderer(const AbstractOverlay* overlay) const;
    void forEachOverlayRenderer(const std::function<void(AbstractOverlayRenderer&)>& call) const;
    void recordStereoPass(OxGpu::CommandRecorder* recorder, uint32_t frameIndex, RenderTargetData& stereo);
    void recordCompositingPass(OxGpu::CommandRecorder* recorder, uint32_t frameIndex,
                               RenderTargetData& stereo, RenderTargetData& compositing);

    OxBindings::ScopedConnection m_clearColorConnection;
    std::vector<OxBindings::ScopedConnection> m_dirtyConnections;
};

} // namespace Lumora
