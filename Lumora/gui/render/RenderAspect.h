/*
 * Ties each scene object class that RenderAspect tracks to its tracker type, then declares the
 * aspect on top of RenderAspectBase. The traits are specialised before the class because its base
 * is instantiated there, and a specialisation must precede its first use. The trackers are only
 * forward declared, so code that creates or calls one needs their full definitions.
 */
#pragma once

#include <Lumora/gui/SceneGraphTrackingAspectBase.h>
#include <Lumora/gui/render/RenderAspectBase.h>

namespace Lumora {

class RenderAspect;

namespace Render {
class ShaderProgramTracker;
class TextureTracker;
class BufferTracker;
class MeshTracker;
class MaterialTracker;
class MeshRendererTracker;
class EntityTracker;
class LightTracker;
class EnvironmentLightTracker;
class RayTracingRendererTracker;
} // namespace Render

template <> struct TrackerTraits<RenderAspect, ShaderProgram>
{
    using Type = Render::ShaderProgramTracker;
};
template <> struct TrackerTraits<RenderAspect, Texture>
{
    using Type = Render::TextureTracker;
};
template <> struct TrackerTraits<RenderAspect, Buffer>
{
    using Type = Render::BufferTracker;
};
template <> struct TrackerTraits<RenderAspect, Mesh>
{
    using Type = Render::MeshTracker;
};
template <> struct TrackerTraits<RenderAspect, Material>
{
    using Type = Render::MaterialTracker;
};
template <> struct TrackerTraits<RenderAspect, MeshRenderer>
{
    using Type = Render::MeshRendererTracker;
};
template <> struct TrackerTraits<RenderAspect, Entity>
{
    using Type = Render::EntityTracker;
};
template <> struct TrackerTraits<RenderAspect, Light>
{
    using Type = Render::LightTracker;
};
template <> struct TrackerTraits<RenderAspect, EnvironmentLight>
{
    using Type = Render::EnvironmentLightTracker;
};
template <> struct TrackerTraits<RenderAspect, RayTracingRenderer>
{
    using Type = Render::RayTracingRendererTracker;
};

// The engine's render aspect. Register it after the spatial aspect; the engine must have no
// root entity, or a null one, when the aspect is destroyed.
class RenderAspect : public RenderAspectBase<RenderAspect>
{
public:
    explicit RenderAspect(OxGpu::Device device);
    ~RenderAspect() override;
};

// Keeps including sources from instantiating the base's members themselves. One source file must
// hold the matching explicit instantiation, or linking fails.
extern template class RenderAspectBase<RenderAspect>;

} // namespace Lumora
