/*
 * Keeps a scene's GPU resources and draws it through one replaceable render algorithm, with two
 * frame slots used in turn. Scene changes go to the storages or into two drawable lists: those
 * known, and those complete enough for the algorithm. Setting an algorithm creates the fences on
 * first use, builds its render targets and connects the managers' signals, so recreated targets
 * reach it. Each frame then needs prepareFrame, which waits for the slot and acquires images,
 * followed by render, which submits, presents and moves to the other slot. The fences, the refresh
 * flags, each swapchain's presented mark and the pending semaphore carry state between these
 * calls.
 */
#include "Renderer.h"

#include <Lumora/gui/Aspect.h>
#include <Lumora/gui/AspectEngine.h>
#include <Lumora/gui/Entity.h>
#include <Lumora/gui/Material.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/RayTracingRenderer.h>
#include <Lumora/gui/render/OffscreenRenderAreaManager.h>
#include <Lumora/gui/render/PerThreadGpuContexts.h>
#include <Lumora/gui/render/SwapchainManager.h>
#include <Lumora/gui/render/algorithm/RenderAlgorithm.h>

#include <OxGpu/Adapter.h>
#include <OxUtils/Logger.h>
#include <OxUtils/Logging.h>

#include <spdlog/logger.h>

#include <algorithm>
#include <stdexcept>

namespace Lumora {

namespace {

// Compares addresses, not contents, in a linear search.
template <typename T> bool contains(const std::vector<T*>& list, const T* item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

// On an entity, with a mesh and a material.
template <typename R> bool isComplete(const R* renderer)
{
    return renderer->entity.get() && renderer->mesh.get() && renderer->material.get();
}

// The defaults are what an entry yields with neither a watcher nor a target: 0 x 0 at scale 1.
struct WatchedExtent
{
    uint32_t width{0};
    uint32_t height{0};
    float scale{1.0f};
};

// The size of the window an entry follows; without a watcher the target keeps its own.
WatchedExtent watchedExtent(const RenderTargetRef& entry, const RenderTarget* target)
{
    if (entry.extentWatcher)
        return {entry.extentWatcher->width(), entry.extentWatcher->height(),
                entry.extentWatcher->scaleFactor()};
    if (target)
        return {target->width(), target->height(), target->scale()};
    return {};
}

} // namespace

// The device parameter is moved from first, so the later initialisers must read m_device. The
// contexts and the swapchain manager keep the address of m_device, which is why the destructor has
// to end them before it replaces the device.
Renderer::Renderer(Aspect* aspect, OxGpu::Device device)
    : m_aspect(aspect), m_device(std::move(device)), m_deviceDecisions(Render::decideForDevice(m_device)),
      m_contexts(std::make_unique<PerThreadGpuContexts>(&m_device)), m_bufferStorage(this),
      m_meshStorage(this), m_textureStorage(this), m_shaderProgramStorage(this), m_materialStorage(this),
      m_lightStorage(this), m_swapchainManager(std::make_unique<SwapchainManager>(&m_device)),
      m_logger(OxUtils::createLogger("renderer", spdlog::level::debug))
{
    objectName = "Lumora Vulkan Renderer";
    if (m_device.isValid())
        Render::logDeviceDecisions(*m_logger, m_deviceDecisions);
    // The first queue with a valid handle and bit 0x1 set is taken; with none, m_graphicsQueue
    // stays as default-constructed. It is the queue render uses for its signal-only submission
    // when the algorithm fails to submit.
    for (const OxGpu::Queue& queue : m_device.queues()) {
        if (queue.handle().isValid() && (queue.flags() & 0x1)) {
            m_graphicsQueue = queue;
            break;
        }
    }
}

Renderer::~Renderer()
{
    if (!m_device.isValid())
        return;
    // Nothing below may destroy an object the GPU still uses, so all submitted work has to end
    // first.
    m_device.waitUntilIdle();
    // Taking the algorithm out needs both target managers and the fences' device, so it precedes
    // the rest. The returned pointer is reset at once, so the algorithm's own GPU objects go while
    // the device still exists.
    if (m_algorithm)
        setRenderAlgorithm(nullptr).reset();
    m_meshRenderers.clear();
    m_registeredMeshRenderers.clear();
    m_rayTracingRenderers.clear();
    m_registeredRayTracingRenderers.clear();
    // Without a registered thread there is no deleter: the storages then destroy their objects
    // with themselves, before the device goes.
    if (resourceDeleter()) {
        clearStorages();
        m_offscreenManager.reset();
        m_contexts->destroyAll();
    }
    // Fences belong to the device and must go before m_device is overwritten below.
    m_fences.clear();
    if (m_syncObjectsCreated) {
        m_offscreenManager.reset();
        m_swapchainManager.reset();
        m_device = OxGpu::Device();
    }
}

void Renderer::clearStorages()
{
    m_lightStorage.clear();
    m_meshStorage.clear();
    m_textureStorage.clear();
    m_shaderProgramStorage.clear();
    m_materialStorage.clear();
    m_bufferStorage.clear();
}

// Scene changes.

void Renderer::addBuffer(Buffer* buffer)
{
    m_bufferStorage.add(buffer);
}

void Renderer::removeBuffer(Buffer* buffer)
{
    m_bufferStorage.remove(buffer);
}

void Renderer::updateBuffer(Buffer* buffer)
{
    m_bufferStorage.update(buffer);
}

void Renderer::addMesh(Mesh* mesh)
{
    m_meshStorage.add(mesh);
}

void Renderer::removeMesh(Mesh* mesh)
{
    m_meshStorage.remove(mesh);
}

void Renderer::updateMesh(Mesh* mesh)
{
    m_meshStorage.update(mesh);
}

void Renderer::addTexture(Texture* texture)
{
    m_textureStorage.add(texture);
}

void Renderer::removeTexture(Texture* texture)
{
    m_textureStorage.remove(texture);
}

void Renderer::updateTexture(Texture* texture)
{
    m_textureStorage.update(texture);
}

void Renderer::addShaderProgram(ShaderProgram* program)
{
    m_shaderProgramStorage.add(program);
}

void Renderer::removeShaderProgram(ShaderProgram* program)
{
    m_shaderProgramStorage.remove(program);
}

void Renderer::updateShaderProgram(ShaderProgram* program)
{
    m_shaderProgramStorage.update(program);
}

void Renderer::addMaterial(Material* material)
{
    m_materialStorage.add(material);
}

void Renderer::removeMaterial(Material* material)
{
    m_materialStorage.remove(material);
}

void Renderer::updateMaterial(Material* material)
{
    m_materialStorage.update(material);
}

void Renderer::addLight(Light* light)
{
    m_lightStorage.add(light);
}

void Renderer::removeLight(Light* light)
{
    m_lightStorage.remove(light);
}

void Renderer::updateLight(Light* light)
{
    m_lightStorage.update(light);
}

void Renderer::addEntity(Entity* entity)
{
    // An entity has no storage of its own; what matters is a mesh renderer on it that may need its
    // data refreshed.
    notifyEntityChanged(entity);
}

// Nothing is kept per entity here, so there is nothing to drop. Its drawables leave through their
// own remove calls.
void Renderer::removeEntity(Entity*) {}

void Renderer::updateEntity(Entity* entity)
{
    notifyEntityChanged(entity);
}

void Renderer::addMeshRenderer(MeshRenderer* meshRenderer)
{
    // The known list takes the renderer even when it is incomplete, so a later update or a new
    // algorithm can pick it up. Duplicates are not filtered; std::erase on removal takes out every
    // copy.
    m_meshRenderers.push_back(meshRenderer);
    syncMeshRenderer(meshRenderer);
}

void Renderer::removeMeshRenderer(MeshRenderer* meshRenderer)
{
    std::erase(m_meshRenderers, meshRenderer);
    // The algorithm hears of the removal only if the drawable was registered, because an
    // incomplete one was never handed to it.
    if (contains(m_registeredMeshRenderers, meshRenderer))
        unregisterMeshRenderer(meshRenderer);
}

void Renderer::updateMeshRenderer(MeshRenderer* meshRenderer)
{
    syncMeshRenderer(meshRenderer);
}

void Renderer::addRayTracingRenderer(RayTracingRenderer* renderer)
{
    m_rayTracingRenderers.push_back(renderer);
    syncRayTracingRenderer(renderer);
}

void Renderer::removeRayTracingRenderer(RayTracingRenderer* renderer)
{
    std::erase(m_rayTracingRenderers, renderer);
    if (contains(m_registeredRayTracingRenderers, renderer))
        unregisterRayTracingRenderer(renderer);
}

void Renderer::updateRayTracingRenderer(RayTracingRenderer* renderer)
{
    syncRayTracingRenderer(renderer);
}

// Drawables.

void Renderer::syncMeshRenderer(MeshRenderer* meshRenderer)
{
    syncDrawable(meshRenderer, m_registeredMeshRenderers, &RenderAlgorithm::addMeshRenderer,
                 &RenderAlgorithm::updateMeshRenderer, &Renderer::unregisterMeshRenderer);
}

void Renderer::syncRayTracingRenderer(RayTracingRenderer* renderer)
{
    syncDrawable(renderer, m_registeredRayTracingRenderers, &RenderAlgorithm::addRayTracingRenderer,
                 &RenderAlgorithm::updateRayTracingRenderer, &Renderer::unregisterRayTracingRenderer);
}

// Brings registration in line with completeness, for both kinds of drawable. Complete and new
// means add, complete and known means update, incomplete but registered means unregister, and
// incomplete and unregistered does nothing. For example, a mesh renderer whose material arrives
// last is ignored until then, gets add on that change and update on later ones; clearing the
// material unregisters it.
template <typename R>
void Renderer::syncDrawable(R* drawable, std::vector<R*>& registered, void (RenderAlgorithm::*add)(R*),
                            void (RenderAlgorithm::*update)(R*), void (Renderer::*unregister)(R*))
{
    // Read before the push below, since afterwards the drawable would always be found and add
    // would never be chosen.
    const bool wasRegistered = contains(registered, drawable);
    if (isComplete(drawable)) {
        if (!wasRegistered)
            registered.push_back(drawable);
        // Registration does not depend on an algorithm: without one the list still grows, and the
        // algorithm set later finds the drawable there.
        if (m_algorithm)
            (m_algorithm.get()->*(wasRegistered ? update : add))(drawable);
    } else if (wasRegistered) {
        (this->*unregister)(drawable);
    }
}

void Renderer::unregisterMeshRenderer(MeshRenderer* meshRenderer)
{
    std::erase(m_registeredMeshRenderers, meshRenderer);
    if (m_algorithm)
        m_algorithm->removeMeshRenderer(meshRenderer);
}

void Renderer::unregisterRayTracingRenderer(RayTracingRenderer* renderer)
{
    std::erase(m_registeredRayTracingRenderers, renderer);
    if (m_algorithm)
        m_algorithm->removeRayTracingRenderer(renderer);
}

void Renderer::notifyEntityChanged(Entity* entity)
{
    // Only refreshes a mesh renderer the algorithm already has. Registering one that has just
    // become complete is the job of syncMeshRenderer, so an entity change alone never adds a
    // drawable.
    MeshRenderer* meshRenderer = entity->component<MeshRenderer>();
    if (meshRenderer && m_algorithm && contains(m_meshRenderers, meshRenderer) &&
        contains(m_registeredMeshRenderers, meshRenderer))
        m_algorithm->updateMeshRenderer(meshRenderer);
}

// Hands the whole registered list to the algorithm without changing it. The algorithm must not
// hold these drawables yet, as each gets an add, not an update.
void Renderer::registerMeshRenderers()
{
    if (!m_algorithm)
        return;
    for (MeshRenderer* meshRenderer : m_registeredMeshRenderers)
        m_algorithm->addMeshRenderer(meshRenderer);
}

void Renderer::registerRayTracingRenderers()
{
    if (!m_algorithm)
        return;
    for (RayTracingRenderer* renderer : m_registeredRayTracingRenderers)
        m_algorithm->addRayTracingRenderer(renderer);
}

// Empties only the registered list. The known list stays, and from it setRenderAlgorithm rebuilds
// the registered one for the next algorithm.
void Renderer::unregisterMeshRenderers()
{
    if (m_algorithm) {
        for (MeshRenderer* meshRenderer : m_registeredMeshRenderers)
            m_algorithm->removeMeshRenderer(meshRenderer);
    }
    m_registeredMeshRenderers.clear();
}

void Renderer::unregisterRayTracingRenderers()
{
    if (m_algorithm) {
        for (RayTracingRenderer* renderer : m_registeredRayTracingRenderers)
            m_algorithm->removeRayTracingRenderer(renderer);
    }
    m_registeredRayTracingRenderers.clear();
}

// Algorithm and scene.

std::unique_ptr<RenderAlgorithm> Renderer::setRenderAlgorithm(std::unique_ptr<RenderAlgorithm> algorithm)
{
    if (RenderAlgorithm* old = m_algorithm.get()) {
        old->releaseSceneResources();
        // Waits for the device to be idle and removes the old targets. The manager connections are
        // still live here, so a release signal lets the old algorithm free what it built for a
        // target before that target goes.
        updateRenderTargets(old->renderTargets.get(), {});
        old->deinitialize();
        old->setRenderer(nullptr);
        // Assigning an empty scoped connection disconnects the handler, so later changes to the
        // old algorithm's target list no longer touch this renderer's targets.
        m_renderTargetsConnection = OxBindings::ScopedConnection();
        m_managerConnections.clear();
        // Its semaphores are gone with it; the device is idle, so nothing waits on them.
        m_lastRenderFinished = {};
        m_lastRenderFinishedPending = false;
    }

    std::unique_ptr<RenderAlgorithm> previous = std::exchange(m_algorithm, std::move(algorithm));
    RenderAlgorithm* next = m_algorithm.get();
    if (!next)
        return previous;

    // The previous algorithm's removal emptied the registered lists; the complete drawables go
    // to the next one as it initialises, rather than only when they next change.
    for (MeshRenderer* meshRenderer : m_meshRenderers) {
        if (isComplete(meshRenderer) && !contains(m_registeredMeshRenderers, meshRenderer))
            m_registeredMeshRenderers.push_back(meshRenderer);
    }
    for (RayTracingRenderer* renderer : m_rayTracingRenderers) {
        if (isComplete(renderer) && !contains(m_registeredRayTracingRenderers, renderer))
            m_registeredRayTracingRenderers.push_back(renderer);
    }

    next->setRenderer(this);
    // Has to come before the targets are made: it creates m_offscreenManager, which
    // updateRenderTargets and the connections below use. It runs once, for the first algorithm.
    if (!m_syncObjectsCreated)
        createSyncObjects();
    // Any change to the list rebuilds all targets, including entries that are the same in both
    // lists. The handler runs before the new value is stored, so it works from its two arguments
    // and not from the property.
    m_renderTargetsConnection = next->renderTargets.valueAboutToChange().connect(
        [this](const std::vector<RenderTargetRef>& oldTargets,
               const std::vector<RenderTargetRef>& newTargets) {
            updateRenderTargets(oldTargets, newTargets);
        });
    // The manager signals are not connected yet, so making these targets does not call an
    // algorithm that is still uninitialised. Their resources are created explicitly once
    // initialize has run.
    updateRenderTargets({}, next->renderTargets.get());
    // Without a root entity yet, this step is left to notifySceneRootChanged.
    if (rootEntity())
        next->createSceneResources();
    next->initialize();

    m_managerConnections.emplace_back(m_swapchainManager->swapchainAboutToBeReleased.connect(
        [this](SwapchainRenderTarget* target) { onRenderTargetAboutToBeReleased(target); }));
    m_managerConnections.emplace_back(m_swapchainManager->swapchainCreated.connect(
        [this](SwapchainRenderTarget* target) { onRenderTargetCreated(target); }));
    m_managerConnections.emplace_back(m_offscreenManager->renderAreaAboutToBeReleased.connect(
        [this](OffscreenRenderTarget* target) { onRenderTargetAboutToBeReleased(target); }));
    m_managerConnections.emplace_back(m_offscreenManager->renderAreaCreated.connect(
        [this](OffscreenRenderTarget* target) { onRenderTargetCreated(target); }));

    const std::vector<RenderTargetRef>& entries = next->renderTargets.get();
    // Makes up for the creation signals that had no listener above. The position matters, since
    // offscreen targets are found by index and swapchains by surface.
    for (uint32_t i = 0; i < entries.size(); ++i) {
        if (RenderTarget* target = renderTargetFor(entries[i], i))
            next->createRenderTargetResources(target);
    }
    // The flags may have been used up by the previous algorithm; the new one must see every
    // frame index once.
    requestFrameRefresh();
    return previous;
}

void Renderer::notifySceneRootChanged()
{
    if (m_algorithm)
        m_algorithm->createSceneResources();
}

// Forgets the scene but keeps the algorithm, its render targets and the frame state. Both the
// known and the registered lists are emptied, so drawables have to be added again to appear.
void Renderer::reset()
{
    clearStorages();
    if (m_algorithm) {
        for (MeshRenderer* meshRenderer : m_registeredMeshRenderers)
            m_algorithm->removeMeshRenderer(meshRenderer);
    }
    m_registeredMeshRenderers.clear();
    m_meshRenderers.clear();
    if (m_algorithm) {
        for (RayTracingRenderer* renderer : m_registeredRayTracingRenderers)
            m_algorithm->removeRayTracingRenderer(renderer);
    }
    m_registeredRayTracingRenderers.clear();
    m_rayTracingRenderers.clear();
}

// Render targets.

RenderTarget* Renderer::renderTargetFor(const RenderTargetRef& entry, uint32_t index) const
{
    if (entry.type == RenderTarget::Type::Offscreen)
        return m_offscreenManager ? m_offscreenManager->find(index) : nullptr;
    return m_swapchainManager->findSwapchain(entry.surface);
}

// Finds the list entry behind a surface; the first match wins. The pointer refers into the
// algorithm's own list, so it must not be kept across a change of that list.
const RenderTargetRef* Renderer::swapchainEntry(OxGpu::Handle<OxGpu::Surface_t> surface) const
{
    if (!m_algorithm)
        return nullptr;
    for (const RenderTargetRef& entry : m_algorithm->renderTargets.get()) {
        if (entry.type == RenderTarget::Type::Swapchain && entry.surface == surface)
            return &entry;
    }
    return nullptr;
}

void Renderer::updateRenderTargets(const std::vector<RenderTargetRef>& previous,
                                   const std::vector<RenderTargetRef>& next)
{
    // Frames in flight may still use the images of the targets about to be removed.
    m_device.waitUntilIdle();
    // All old targets go before any new one is made. An index or surface found in both lists would
    // otherwise still lead to the old target, and the removal could hit the new one.
    for (uint32_t i = 0; i < previous.size(); ++i) {
        const RenderTargetRef& entry = previous[i];
        if (entry.type == RenderTarget::Type::Offscreen) {
            if (OffscreenRenderTarget* target = m_offscreenManager->find(i))
                m_offscreenManager->remove(target);
        } else if (SwapchainRenderTarget* target = m_swapchainManager->findSwapchain(entry.surface)) {
            m_swapchainManager->remove(target);
        }
    }
    for (uint32_t i = 0; i < next.size(); ++i) {
        const RenderTargetRef& entry = next[i];
        // With no target to fall back on, an entry without a watcher asks for 0 x 0 at scale 1.
        const WatchedExtent extent = watchedExtent(entry, nullptr);
        RenderTarget* target = nullptr;
        if (entry.type == RenderTarget::Type::Offscreen)
            target = m_offscreenManager->create(i, extent.width, extent.height, extent.scale, entry.layers,
                                                entry.usageFlags);
        else
            target = m_swapchainManager->createSwapchain(entry.surface, extent.width, extent.height,
                                                         extent.scale, entry.layers, entry.usageFlags);
        target->setIndex(i);
    }
}

void Renderer::onRenderTargetCreated(RenderTarget* target)
{
    if (m_algorithm)
        m_algorithm->createRenderTargetResources(target);
    // Whatever was prepared for a frame may refer to the former target, so updateFrame has to run
    // again for every slot.
    requestFrameRefresh();
}

void Renderer::onRenderTargetAboutToBeReleased(RenderTarget* target)
{
    if (m_algorithm)
        m_algorithm->releaseRenderTargetResources(target);
}

// Frames.

bool Renderer::createSyncObjects()
{
    m_fences.reserve(framesInFlight);
    for (uint32_t i = 0; i < framesInFlight; ++i) {
        OxGpu::FenceOptions options;
        // The first prepareFrame of a slot waits on its fence before anything was submitted with
        // it; created unsignalled, that wait would never end.
        options.createSignalled = true;
        OxGpu::Fence fence = m_device.createFence(options);
        if (!fence.isValid()) {
            m_fences.clear();
            OX_CRITICAL(m_logger, "Lumora::Renderer::createSyncObjects",
                        "Failed to create sync fence primitives for a frame! Aborting.");
            throw std::runtime_error("Failed to create sync fence objects for a frame!");
        }
        m_fences.push_back(std::move(fence));
    }
    // The offscreen manager is given this thread's resource deleter, which exists only for a
    // registered thread, so registration comes first.
    if (!resourceDeleter())
        m_contexts->registerCurrentThread();
    m_offscreenManager = std::make_unique<OffscreenRenderAreaManager>(&m_device, resourceDeleter());
    m_syncObjectsCreated = true;
    return true;
}

// Returns true when the frame can be rendered. On false the frame index has not moved, so the next
// attempt uses the same fence and semaphores, and an image already acquired stays with its target.
bool Renderer::prepareFrame()
{
    if (!m_algorithm)
        return false;
    const uint32_t f = m_frameIndex;
    m_fences[f].wait();
    // Frame slot f has completed: its deferred objects may go and its staging memory be reused,
    // whether or not the algorithm updates this frame.
    m_contexts->setFrameIndex(f);
    m_algorithm->settlePendingSamples();

    // A copy, so the loops keep valid entries even if the algorithm changes its list while a
    // target is being recreated.
    const std::vector<RenderTargetRef> entries = m_algorithm->renderTargets.get();
    // A window without area: nothing is acquired and the frame waits for a size.
    for (const RenderTargetRef& entry : entries) {
        if (entry.type != RenderTarget::Type::Swapchain)
            continue;
        SwapchainRenderTarget* target = m_swapchainManager->findSwapchain(entry.surface);
        if (!target || !target->isWaitingForSize())
            continue;
        const WatchedExtent extent = watchedExtent(entry, target);
        // This check runs before the loop that acquires, so a minimised window ends the frame
        // without leaving other swapchains holding images.
        if (extent.width == 0 || extent.height == 0)
            return false;
        m_swapchainManager->recreate(target, extent.width, extent.height, extent.scale, entry.layers,
                                     entry.usageFlags);
    }

    // An algorithm without targets gives false, so its refresh flag is not used up. The loop below
    // only ever lowers the result.
    bool result = !entries.empty();
    for (uint32_t i = 0; i < entries.size(); ++i) {
        const RenderTargetRef& entry = entries[i];
        if (entry.type == RenderTarget::Type::Offscreen) {
            OffscreenRenderTarget* target = m_offscreenManager->find(i);
            if (!target)
                continue;
            const WatchedExtent extent = watchedExtent(entry, target);
            // Only width and height trigger this; a change of scale alone does not. Layers and
            // usage are taken from the target, whereas swapchains take them from the entry.
            if (target->width() != extent.width || target->height() != extent.height)
                m_offscreenManager->recreate(target, extent.width, extent.height, extent.scale,
                                             target->layers(), target->usageFlags());
            continue;
        }
        SwapchainRenderTarget* target = m_swapchainManager->findSwapchain(entry.surface);
        if (!target)
            continue;
        // The target still holds the image of an attempt that was not presented. Acquiring again
        // would take a second image, so the earlier one is kept, and the result is not lowered.
        if (!target->wasPresented()) {
            OX_WARN(m_logger, "Lumora::Renderer::prepareFrame",
                    "Skipping Unsuccessfully Presented SwapChain {:p}", static_cast<const void*>(target));
            continue;
        }
        // The window's size decides: some platforms never report a resized surface as out of date.
        const WatchedExtent extent = watchedExtent(entry, target);
        // Done before acquiring, so the image belongs to the new swapchain. A window grown from
        // 800 x 600 to 1024 x 768 gets its new swapchain here, even if the old one would still
        // have been accepted.
        if (target->width() != extent.width || target->height() != extent.height)
            m_swapchainManager->recreate(target, extent.width, extent.height, extent.scale, entry.layers,
                                         entry.usageFlags);
        // The recreation just above can leave the target without a size. The frame is given up,
        // but the loop goes on with the other targets.
        if (target->isWaitingForSize()) {
            result = false;
            continue;
        }
        // From here on the target counts as holding an image, which is what acquiredSwapchains and
        // render test.
        target->setPresented(false);
        uint32_t image = 0;
        const OxGpu::PresentResult acquired =
            target->acquireNextImage(image, target->imageAvailableSemaphore(f));
        // No image came from the old swapchain, so this frame is dropped and the next preparation
        // acquires from the new one.
        if (acquired == OxGpu::PresentResult::OutOfDate) {
            m_swapchainManager->recreate(target, extent.width, extent.height, extent.scale, entry.layers,
                                         entry.usageFlags);
            result = false;
        } else if (acquired != OxGpu::PresentResult::Success) {
            OX_CRITICAL(m_logger, "Lumora::Renderer::prepareFrame",
                        "Failed to acquire swapchain image! Aborting.");
            throw std::runtime_error("Failed to acquire swapchain image!");
        }
        target->setCurrentImageIndex(image);
    }
    if (!result)
        return false;

    // Each slot has its own flag because each is updated separately. One request sets both, so
    // updateFrame runs once for slot 0 and once for slot 1, then not again until the next request.
    // A dropped frame returns above and keeps its flag.
    if (m_refresh[f]) {
        m_refresh[f] = false;
        m_algorithm->updateFrame(f);
    }
    return true;
}

// A swapchain holds an image exactly when it is marked unpresented and has a size.
std::vector<SwapchainRenderTarget*> Renderer::acquiredSwapchains() const
{
    std::vector<SwapchainRenderTarget*> acquired;
    for (SwapchainRenderTarget* target : m_swapchainManager->swapchains()) {
        if (!target->wasPresented() && !target->isWaitingForSize())
            acquired.push_back(target);
    }
    return acquired;
}

void Renderer::render()
{
    if (!m_algorithm || !engineRunning())
        return;
    const uint32_t f = m_frameIndex;
    // Returning here leaves the fence signalled and the acquired images with their targets, so the
    // next prepareFrame neither blocks nor acquires twice.
    if (!m_algorithm->readyToRender(f))
        return;

    // Targets made since the preparation (the algorithm changed its list while updating) hold no
    // image yet: the next preparation acquires theirs.
    for (SwapchainRenderTarget* target : m_swapchainManager->swapchains()) {
        if (target->wasPresented() || target->isWaitingForSize())
            return;
    }
    // After the loop above this contains every swapchain. It is empty for purely offscreen
    // rendering, and then nothing is presented.
    const std::vector<SwapchainRenderTarget*> swapchains = acquiredSwapchains();
    std::vector<OxGpu::Handle<OxGpu::GpuSemaphore_t>> waits;
    for (SwapchainRenderTarget* target : swapchains)
        waits.push_back(target->imageAvailableSemaphore(f));
    // A semaphore that was signalled has to be waited on before it is signalled again. Normally
    // the present does that. With offscreen targets only, frame 0 leaves its semaphore pending and
    // frame 1 waits on it here instead.
    if (m_lastRenderFinishedPending && m_lastRenderFinished.isValid())
        waits.push_back(m_lastRenderFinished);

    // Only now is the frame certain to be submitted, so only now may its fence go unsignalled.
    m_fences[f].reset();
    try {
        m_lastRenderFinished = m_algorithm->submitCommandBuffers(f, waits, m_fences[f].handle());
    } catch (...) {
        // Nothing was submitted (a capture callback threw, say): an empty submission signals the
        // fence in its place, or the next frame of this index would wait on it for ever. The
        // frame index stays, and with it what the frame was to wait on, for the next attempt.
        OxGpu::SubmitOptions signalOnly;
        signalOnly.signalFence = m_fences[f].handle();
        m_graphicsQueue.submit(signalOnly);
        throw;
    }
    // Set only after a successful submission; on failure the old semaphore and its flag remain for
    // the retry.
    m_lastRenderFinishedPending = true;
    m_algorithm->postSubmit(f);
    if (!swapchains.empty())
        presentSwapChains(m_lastRenderFinished);
    // Alternates between slots 0 and 1. An exception from the submission or the present leaves
    // before this line, so the slot stays the same.
    m_frameIndex = 1 - f;
    m_contexts->endFrame();
}

// Presents all acquired swapchains in one request, then handles each one's result separately.
// Success marks a target presented, which allows the next acquire; an out-of-date one is recreated
// if the engine runs and its surface is still listed; anything else throws.
void Renderer::presentSwapChains(OxGpu::Handle<OxGpu::GpuSemaphore_t> renderFinished)
{
    const std::vector<SwapchainRenderTarget*> targets = acquiredSwapchains();
    if (targets.empty())
        return;
    OxGpu::PresentOptions request;
    request.waitSemaphores = {renderFinished};
    for (SwapchainRenderTarget* target : targets)
        request.swapchainInfos.push_back({target->swapchain().handle(), target->currentImageIndex()});
    OxGpu::Queue queue = targets.front()->presentQueue();
    queue.present(request);
    // A present waits on its semaphores whatever it reports.
    if (renderFinished == m_lastRenderFinished)
        m_lastRenderFinishedPending = false;

    const std::vector<OxGpu::PresentResult> results = queue.lastPerSwapchainPresentResults();
    // The results come in the order of swapchainInfos, which was filled from targets, so index i
    // means the same swapchain in both. The second bound covers a shorter result list.
    for (size_t i = 0; i < targets.size() && i < results.size(); ++i) {
        SwapchainRenderTarget* target = targets[i];
        const OxGpu::PresentResult result = results[i];
        target->setPresented(result == OxGpu::PresentResult::Success);
        if (result == OxGpu::PresentResult::Success)
            continue;
        if (result == OxGpu::PresentResult::OutOfDate) {
            const RenderTargetRef* entry = swapchainEntry(target->surface());
            if (engineRunning() && entry) {
                const WatchedExtent extent = watchedExtent(*entry, target);
                m_swapchainManager->recreate(target, extent.width, extent.height, extent.scale, entry->layers,
                                             entry->usageFlags);
            } else {
                // It holds no image now: the next frame must acquire again, not wait on one.
                target->setPresented(true);
            }
            continue;
        }
        OX_CRITICAL(m_logger, "Lumora::Renderer::presentSwapChains",
                    "Failed to present swapchain image! Result = {}", uint32_t(result));
        throw std::runtime_error("Failed to present swapchain image!");
    }
}

// Sets the flag of every slot, since a change must reach the data of both frames and not just the
// next one.
void Renderer::requestFrameRefresh()
{
    m_refresh.fill(true);
}

// Without an aspect or an engine the renderer counts as running, so it can draw on its own.
bool Renderer::engineRunning() const
{
    return !m_aspect || !m_aspect->engine || m_aspect->engine->running.get();
}

Entity* Renderer::rootEntity() const
{
    return m_aspect && m_aspect->engine ? m_aspect->engine->rootEntity() : nullptr;
}

// Accessors.

OxGpuUtils::ResourceDeleter* Renderer::resourceDeleter() const
{
    return m_contexts->currentResourceDeleter();
}

StagingContext* Renderer::stagingContext() const
{
    return m_contexts->currentStagingContext();
}

// Reports what the adapter offers, not which features the device was created with. A device
// without an adapter gives false.
bool Renderer::supportsRayTracing() const
{
    const OxGpu::Adapter* adapter = m_device.adapter();
    return adapter && adapter->features().rayTracingPipeline;
}

SwapchainRenderTarget* Renderer::firstSwapchainTarget() const
{
    const std::vector<SwapchainRenderTarget*> targets = m_swapchainManager->swapchains();
    return targets.empty() ? nullptr : targets.front();
}

// Follows the first swapchain only; with offscreen targets alone the scale is 1.
float Renderer::contentScale() const
{
    const SwapchainRenderTarget* target = firstSwapchainTarget();
    return target ? target->scale() : 1.0f;
}

TextureStorage::TextureResource* Renderer::textureResource(const Texture* texture) const
{
    return m_textureStorage.resource(texture);
}

} // namespace Lumora
