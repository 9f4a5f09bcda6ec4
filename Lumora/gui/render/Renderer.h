#pragma once

#include <Lumora/gui/render/BufferStorage.h>
#include <Lumora/gui/render/DefaultMaterialStorage.h>
#include <Lumora/gui/render/DeviceDecisions.h>
#include <Lumora/gui/render/LightStorage.h>
#include <Lumora/gui/render/MeshStorage.h>
#include <Lumora/gui/render/RenderTargetRef.h>
#include <Lumora/gui/render/ShaderProgramStorage.h>
#include <Lumora/gui/render/TextureStorage.h>

#include <OxFoundation/Object.h>
#include <OxGpu/Device.h>
#include <OxGpu/Fence.h>
#include <OxGpu/Handle.h>
#include <OxGpu/Queue.h>
#include <bindings/ScopedConnection.h>

#include <array>
#include <memory>
#include <vector>

namespace spdlog {
class logger;
}
namespace OxGpuUtils {
class ResourceDeleter;
}

namespace Lumora {

class Aspect;
class Buffer;
class Entity;
class Light;
class Material;
class Mesh;
class MeshRenderer;
class OffscreenRenderAreaManager;
class PerThreadGpuContexts;
class RayTracingRenderer;
class RenderAlgorithm;
class ShaderProgram;
class StagingContext;
class SwapchainManager;
class SwapchainRenderTarget;
class Texture;

// The engine's frame renderer. It owns the device and what must live exactly as long as the
// device: the per-thread GPU contexts, the six GPU resource storages, the render-target managers
// and the frames' fences. It holds the installed render algorithm, which decides what a frame
// records; the Renderer decides when: it paces two frames in flight, keeps the algorithm's
// targets in step with their windows, acquires and presents swapchain images, and tells the
// algorithm which mesh renderers are drawable. GUI thread only.
//
// A frame that is prepared but not submitted (the algorithm not ready, the engine stopped)
// leaves its fence signalled, keeps the frame index and holds its acquired images for the next
// attempt, which waits on them. Without swapchain images to present, each frame waits on the
// previous frame's render-finished semaphore.
class Renderer : public OxFoundation::Object
{
public:
    static constexpr uint32_t framesInFlight = 2;

    // aspect: the render aspect, whose engine tells whether frames run and which root entity the
    // scene has; null for a renderer driven on its own, which always renders.
    Renderer(Aspect* aspect, OxGpu::Device device);
    ~Renderer() override;

    // Scene changes, per kind removals first, then additions, then changes. Removed objects may
    // be destroyed already: their pointers serve as keys only.
    void addBuffer(Buffer* buffer);
    void removeBuffer(Buffer* buffer);
    void updateBuffer(Buffer* buffer);
    void addMesh(Mesh* mesh);
    void removeMesh(Mesh* mesh);
    void updateMesh(Mesh* mesh);
    void addTexture(Texture* texture);
    void removeTexture(Texture* texture);
    void updateTexture(Texture* texture);
    void addShaderProgram(ShaderProgram* program);
    void removeShaderProgram(ShaderProgram* program);
    void updateShaderProgram(ShaderProgram* program);
    void addMaterial(Material* material);
    void removeMaterial(Material* material);
    void updateMaterial(Material* material);
    void addLight(Light* light);
    void removeLight(Light* light);
    void updateLight(Light* light);
    void addEntity(Entity* entity);
    void removeEntity(Entity* entity);
    void updateEntity(Entity* entity);
    void addMeshRenderer(MeshRenderer* meshRenderer);
    void removeMeshRenderer(MeshRenderer* meshRenderer);
    void updateMeshRenderer(MeshRenderer* meshRenderer);
    void addRayTracingRenderer(RayTracingRenderer* renderer);
    void removeRayTracingRenderer(RayTracingRenderer* renderer);
    void updateRayTracingRenderer(RayTracingRenderer* renderer);

    // A complete drawable (on an entity, with mesh and material) is registered, and handed to
    // the algorithm when there is one; an incomplete registered one is taken back.
    void syncMeshRenderer(MeshRenderer* meshRenderer);
    void syncRayTracingRenderer(RayTracingRenderer* renderer);
    void unregisterMeshRenderer(MeshRenderer* meshRenderer);
    void unregisterRayTracingRenderer(RayTracingRenderer* renderer);
    // The entity's first mesh renderer, when registered, is updated in the algorithm.
    void notifyEntityChanged(Entity* entity);
    // Called by the algorithm as it is initialised and deinitialised.
    void registerMeshRenderers();
    void registerRayTracingRenderers();
    void unregisterMeshRenderers();
    void unregisterRayTracingRenderers();

    // Installs the algorithm (or none) and hands back the previous one, undestroyed.
    std::unique_ptr<RenderAlgorithm> setRenderAlgorithm(std::unique_ptr<RenderAlgorithm> algorithm);
    RenderAlgorithm* renderAlgorithm() const { return m_algorithm.get(); }
    // A new root entity has been set.
    void notifySceneRootChanged();
    // Empties the storages and the drawable lists.
    void reset();

    // The slot of the algorithm's render-target list, run while the list still holds `previous`.
    void updateRenderTargets(const std::vector<RenderTargetRef>& previous,
                             const std::vector<RenderTargetRef>& next);
    void onRenderTargetCreated(RenderTarget* target);
    void onRenderTargetAboutToBeReleased(RenderTarget* target);

    // Fences, thread registration and the offscreen manager; done with the first algorithm.
    bool createSyncObjects();
    // True when the frame is to be rendered.
    bool prepareFrame();
    void render();
    void presentSwapChains(OxGpu::Handle<OxGpu::GpuSemaphore_t> renderFinished);
    // The next preparation of each frame index lets the algorithm update it.
    void requestFrameRefresh();

    OxGpu::Device* device() { return &m_device; }
    // What was decided for the device, once, as the renderer took it.
    const Render::DeviceDecisions& deviceDecisions() const { return m_deviceDecisions; }
    OxGpu::Queue* graphicsQueue() { return &m_graphicsQueue; }
    PerThreadGpuContexts* perThreadContexts() { return m_contexts.get(); }
    // The calling thread's; null until the thread registered with the per-thread contexts.
    OxGpuUtils::ResourceDeleter* resourceDeleter() const;
    StagingContext* stagingContext() const;
    bool supportsRayTracing() const;
    SwapchainRenderTarget* firstSwapchainTarget() const;
    float contentScale() const;
    // The target made for entry `index` of the algorithm's list; null when there is none.
    RenderTarget* renderTargetFor(const RenderTargetRef& entry, uint32_t index) const;
    SwapchainManager* swapchainManager() const { return m_swapchainManager.get(); }
    OffscreenRenderAreaManager* offscreenManager() const { return m_offscreenManager.get(); }
    // The engine's root entity; null without one.
    Entity* rootEntity() const;
    uint32_t frameIndex() const { return m_frameIndex; }
    const std::vector<MeshRenderer*>& meshRenderers() const { return m_meshRenderers; }
    const std::vector<MeshRenderer*>& registeredMeshRenderers() const { return m_registeredMeshRenderers; }

    BufferStorage* bufferStorage() { return &m_bufferStorage; }
    MeshStorage* meshStorage() { return &m_meshStorage; }
    TextureStorage* textureStorage() { return &m_textureStorage; }
    ShaderProgramStorage* shaderProgramStorage() { return &m_shaderProgramStorage; }
    DefaultMaterialStorage* materialStorage() { return &m_materialStorage; }
    LightStorage* lightStorage() { return &m_lightStorage; }
    TextureStorage::TextureResource* textureResource(const Texture* texture) const;

private:
    // The registration rule, for either kind of drawable.
    template <typename R>
    void syncDrawable(R* drawable, std::vector<R*>& registered, void (RenderAlgorithm::*add)(R*),
                      void (RenderAlgorithm::*update)(R*), void (Renderer::*unregister)(R*));
    bool engineRunning() const;
    void clearStorages();
    // Swapchain targets holding an image acquired for the frame: the ones to wait on and present.
    std::vector<SwapchainRenderTarget*> acquiredSwapchains() const;
    const RenderTargetRef* swapchainEntry(OxGpu::Handle<OxGpu::Surface_t> surface) const;

    Aspect* m_aspect;
    std::vector<OxGpu::Fence> m_fences;
    uint32_t m_frameIndex{0};
    OxGpu::Handle<OxGpu::GpuSemaphore_t> m_lastRenderFinished;
    // Signalled by the last submission and not yet waited on by a present or a submission.
    bool m_lastRenderFinishedPending{false};
    std::array<bool, framesInFlight> m_refresh{true, true};
    std::unique_ptr<RenderAlgorithm> m_algorithm;
    std::vector<MeshRenderer*> m_meshRenderers;
    std::vector<MeshRenderer*> m_registeredMeshRenderers;
    std::vector<RayTracingRenderer*> m_rayTracingRenderers;
    std::vector<RayTracingRenderer*> m_registeredRayTracingRenderers;
    OxGpu::Device m_device;
    Render::DeviceDecisions m_deviceDecisions;
    OxGpu::Queue m_graphicsQueue;
    std::unique_ptr<PerThreadGpuContexts> m_contexts;
    BufferStorage m_bufferStorage;
    MeshStorage m_meshStorage;
    TextureStorage m_textureStorage;
    ShaderProgramStorage m_shaderProgramStorage;
    DefaultMaterialStorage m_materialStorage;
    LightStorage m_lightStorage;
    std::unique_ptr<SwapchainManager> m_swapchainManager;
    std::unique_ptr<OffscreenRenderAreaManager> m_offscreenManager;
    OxBindings::ScopedConnection m_renderTargetsConnection;
    std::vector<OxBindings::ScopedConnection> m_managerConnections;
    std::shared_ptr<spdlog::logger> m_logger;
    bool m_syncObjectsCreated{false};
};

} // namespace Lumora
