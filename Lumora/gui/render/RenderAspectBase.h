#pragma once

#include <Lumora/gui/SceneGraphTrackingAspectBase.h>
#include <Lumora/gui/render/RenderAspectInterface.h>

#include <OxGpu/Device.h>

#include <memory>

namespace spdlog {
class logger;
}

namespace Lumora {

class Buffer;
class Entity;
class EnvironmentLight;
class Light;
class Material;
class Mesh;
class MeshRenderer;
class RayTracingRenderer;
class ShaderProgram;
class Texture;

// The aspect that turns the scene into GPU work: it tracks ten kinds of scene objects, in an
// order that puts every resource before what uses it, and once per frame hands the Renderer what
// was removed, added and changed, kind by kind, before it lets the Renderer prepare and render
// the frame. It creates and owns the Renderer (as its child object). A is the aspect itself.
template <typename A>
class RenderAspectBase
    : public SceneGraphTrackingAspectBase<A, ShaderProgram, Texture, Buffer, Mesh, Material, MeshRenderer,
                                          Entity, Light, EnvironmentLight, RayTracingRenderer>,
      public RenderAspectInterface
{
public:
    explicit RenderAspectBase(OxGpu::Device device);
    ~RenderAspectBase() override;

    std::unique_ptr<RenderAlgorithm> setRenderAlgorithm(std::unique_ptr<RenderAlgorithm> algorithm) override;
    RenderAlgorithm* renderAlgorithm() const override;
    Renderer* renderer() const override { return m_renderer; }

    // Forgets everything tracked and empties the Renderer; the old tree's removals are not
    // handed over one by one.
    void rootEntityAboutToChange(Entity* oldRoot, Entity* newRoot) override;
    void rootEntityChanged(Entity* oldRoot, Entity* newRoot) override;
    void processFrame() override;

private:
    template <typename T, typename Remove, typename Add, typename Update>
    void handOver(uint32_t dirty, Remove remove, Add add, Update update);

    std::shared_ptr<spdlog::logger> m_logger;
    Renderer* m_renderer{nullptr};
};

} // namespace Lumora
