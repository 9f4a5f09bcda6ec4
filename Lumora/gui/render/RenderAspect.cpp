/*
 * Carries scene changes to the Renderer. The trackers follow objects and register the properties
 * through which these refer to further resources, such as a mesh's buffers or a material's
 * textures. processFrame then takes the removed, added and changed objects of each dirty kind,
 * passes them to the matching Renderer operations in a fixed order, and renders if the frame can
 * be prepared. A change of root first untracks everything and resets the Renderer, then starts
 * tracking from the new root.
 */
#include <Lumora/gui/render/RenderAspect.h>

#include <Lumora/gui/render/PerThreadGpuContexts.h>
#include <Lumora/gui/render/RenderTrackers.h>
#include <Lumora/gui/render/Renderer.h>
#include <Lumora/gui/render/algorithm/RenderAlgorithm.h>

#include <OxUtils/Logger.h>

#include <spdlog/logger.h>

namespace Lumora {

namespace Render {

bool MeshTracker::track(Mesh* mesh)
{
    // If the base declines the mesh, none of its properties are registered; the other trackers
    // here follow the same pattern.
    if (!SceneGraphTracker::track(mesh))
        return false;
    registerRelatedResourcesToTrack<Buffer>(mesh, &Mesh::vertexBuffers);
    registerRelatedResourceToTrack<Buffer>(mesh, &Mesh::indexBuffer);
    using Geometry = Mesh::AccelerationStructureGeometry;
    // An accessor yields one buffer per geometry entry, so vertex and index buffers need a
    // registration each. Entries that are not triangles yield null.
    registerRelatedResourcesToTrack<Buffer, Geometry>(
        mesh, &Mesh::accelerationStructureGeometry, [](const Geometry& geometry) -> Buffer* {
            const auto* triangles = std::get_if<Mesh::TriangleData>(&geometry);
            return triangles ? triangles->vertexBuffer : nullptr;
        });
    registerRelatedResourcesToTrack<Buffer, Geometry>(
        mesh, &Mesh::accelerationStructureGeometry, [](const Geometry& geometry) -> Buffer* {
            const auto* triangles = std::get_if<Mesh::TriangleData>(&geometry);
            return triangles ? triangles->indexBuffer : nullptr;
        });
    return true;
}

bool MaterialTracker::track(Material* material)
{
    if (!SceneGraphTracker::track(material))
        return false;
    // Each entry pairs a binding with its resource; only the resource is tracked.
    registerRelatedResourcesToTrack<Texture, Material::BindingAndTexture>(
        material, &Material::textures,
        [](const Material::BindingAndTexture& entry) { return entry.texture; });
    registerRelatedResourcesToTrack<Buffer, Material::BindingAndUBO>(
        material, &Material::ubos, [](const Material::BindingAndUBO& entry) { return entry.buffer; });
    registerRelatedResourceToTrack<ShaderProgram>(material, &Material::shaderProgram);
    return true;
}

bool MeshRendererTracker::track(MeshRenderer* meshRenderer)
{
    if (!SceneGraphTracker::track(meshRenderer))
        return false;
    registerRelatedResourceToTrack<Mesh>(meshRenderer, &MeshRenderer::mesh);
    registerRelatedResourceToTrack<Material>(meshRenderer, &MeshRenderer::material);
    registerRelatedResourcesToTrack<Buffer, MeshRenderer::IndirectDrawCommand>(
        meshRenderer, &MeshRenderer::indirectDrawCommands,
        [](const MeshRenderer::IndirectDrawCommand& command) { return command.buffer; });
    return true;
}

bool RayTracingRendererTracker::track(RayTracingRenderer* renderer)
{
    if (!SceneGraphTracker::track(renderer))
        return false;
    registerRelatedResourceToTrack<Mesh>(renderer, &RayTracingRenderer::mesh);
    registerRelatedResourceToTrack<Material>(renderer, &RayTracingRenderer::material);
    return true;
}

bool EnvironmentLightTracker::track(EnvironmentLight* light)
{
    if (!SceneGraphTracker::track(light))
        return false;
    registerRelatedResourceToTrack<Texture>(light, &EnvironmentLight::environmentTexture);
    registerRelatedResourceToTrack<Texture>(light, &EnvironmentLight::irradianceTexture);
    return true;
}

} // namespace Render

template <typename A>
RenderAspectBase<A>::RenderAspectBase(OxGpu::Device device)
    : m_logger(OxUtils::createLogger("render aspect", spdlog::level::debug))
{
    this->objectName = "Render Aspect";
    // The device moves into the Renderer, so the validity check below has to ask the Renderer's
    // device, not the parameter.
    m_renderer = this->template createChild<Renderer>(static_cast<Aspect*>(this), std::move(device));
    // Scene changes can arrive before the first algorithm, and what they make is released through
    // this thread's deleter.
    if (m_renderer->device()->isValid())
        m_renderer->perThreadContexts()->registerCurrentThread();
}

template <typename A> RenderAspectBase<A>::~RenderAspectBase()
{
    m_logger.reset();
    // The Renderer goes while the aspect is whole: its tear-down reads the aspect's engine.
    delete m_renderer;
}

template <typename A>
std::unique_ptr<RenderAlgorithm>
RenderAspectBase<A>::setRenderAlgorithm(std::unique_ptr<RenderAlgorithm> algorithm)
{
    return m_renderer->setRenderAlgorithm(std::move(algorithm));
}

template <typename A> RenderAlgorithm* RenderAspectBase<A>::renderAlgorithm() const
{
    return m_renderer->renderAlgorithm();
}

template <typename A> void RenderAspectBase<A>::rootEntityAboutToChange(Entity* oldRoot, Entity*)
{
    // With no old root, nothing has been tracked from one and there is nothing to reset.
    if (!oldRoot)
        return;
    this->untrackAll();
    m_renderer->reset();
}

template <typename A> void RenderAspectBase<A>::rootEntityChanged(Entity*, Entity* newRoot)
{
    // Setting the root to null therefore does only the tear-down in rootEntityAboutToChange.
    if (!newRoot)
        return;
    m_renderer->notifySceneRootChanged();
    this->template tracker<Entity>()->track(newRoot);
}

template <typename A>
template <typename T, typename Remove, typename Add, typename Update>
void RenderAspectBase<A>::handOver(uint32_t dirty, Remove remove, Add add, Update update)
{
    // The bit is tested in the snapshot processFrame took at its start. If updating a buffer marks
    // meshes dirty and their bit was not in the snapshot, the meshes wait for the next frame; if
    // it was, their own hand-over still picks the change up in this one.
    constexpr uint32_t bit = A::template kindBit<T>();
    if (!(dirty & bit))
        return;
    // Cleared first: what a Renderer operation records meanwhile sets it again for the next frame.
    this->clearDirtyBits(bit);
    auto* tracker = this->template tracker<T>();
    // Removals go first because objects are identified by address: a new object may sit where a
    // removed one was, and a late removal would then hit the new one. Updates go last, so that an
    // object both added and changed is known to the Renderer by then.
    for (T* object : tracker->takeRemoved())
        (m_renderer->*remove)(object);
    for (T* object : tracker->takeAdded())
        (m_renderer->*add)(object);
    for (T* object : tracker->takeChanged())
        (m_renderer->*update)(object);
}

template <typename A> void RenderAspectBase<A>::processFrame()
{
    const uint32_t dirty = this->dirtyFlags();
    // Resources go before their users: shader programs, textures and buffers before meshes and
    // materials, and these before the mesh renderers. Removals follow the same order, so a
    // buffer's removal reaches the Renderer before that of a mesh using it.
    handOver<ShaderProgram>(dirty, &Renderer::removeShaderProgram, &Renderer::addShaderProgram,
                            &Renderer::updateShaderProgram);
    handOver<Texture>(dirty, &Renderer::removeTexture, &Renderer::addTexture, &Renderer::updateTexture);
    handOver<Buffer>(dirty, &Renderer::removeBuffer, &Renderer::addBuffer, &Renderer::updateBuffer);
    handOver<Mesh>(dirty, &Renderer::removeMesh, &Renderer::addMesh, &Renderer::updateMesh);
    handOver<Material>(dirty, &Renderer::removeMaterial, &Renderer::addMaterial, &Renderer::updateMaterial);
    handOver<MeshRenderer>(dirty, &Renderer::removeMeshRenderer, &Renderer::addMeshRenderer,
                           &Renderer::updateMeshRenderer);
    handOver<Entity>(dirty, &Renderer::removeEntity, &Renderer::addEntity, &Renderer::updateEntity);
    handOver<Light>(dirty, &Renderer::removeLight, &Renderer::addLight, &Renderer::updateLight);
    if (dirty & A::template kindBit<EnvironmentLight>()) {
        // Tracked for their textures alone.
        this->clearDirtyBits(A::template kindBit<EnvironmentLight>());
        auto* lights = this->template tracker<EnvironmentLight>();
        // The lists are taken and dropped, so that they do not pile up in the tracker.
        lights->takeRemoved();
        lights->takeAdded();
        lights->takeChanged();
    }
    handOver<RayTracingRenderer>(dirty, &Renderer::removeRayTracingRenderer, &Renderer::addRayTracingRenderer,
                                 &Renderer::updateRayTracingRenderer);

    // The changes above have been handed over by now, so a frame that cannot be prepared skips
    // only the drawing and loses no scene change.
    if (m_renderer->prepareFrame())
        m_renderer->render();
}

// The template's members are defined in this file, so other translation units can link to them
// only through this instantiation.
template class RenderAspectBase<RenderAspect>;

RenderAspect::RenderAspect(OxGpu::Device device) : RenderAspectBase(std::move(device)) {}

RenderAspect::~RenderAspect() = default;

} // namespace Lumora
