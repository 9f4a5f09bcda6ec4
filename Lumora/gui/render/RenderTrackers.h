#pragma once

#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/ComponentList.h>
#include <Lumora/gui/EntityTrackerBase.h>
#include <Lumora/gui/EnvironmentLight.h>
#include <Lumora/gui/Light.h>
#include <Lumora/gui/Material.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/RayTracingRenderer.h>
#include <Lumora/gui/SceneGraphTracker.h>
#include <Lumora/gui/ShaderProgram.h>
#include <Lumora/gui/Texture.h>
#include <Lumora/gui/render/RenderAspect.h>

// The render aspect's trackers. Those of objects that refer to other resources track these as
// well, so that everything a drawable needs reaches the Renderer with it.
namespace Lumora::Render {

class ShaderProgramTracker : public SceneGraphTracker<RenderAspect, ShaderProgram>
{
public:
    using SceneGraphTracker::SceneGraphTracker;
};

class TextureTracker : public SceneGraphTracker<RenderAspect, Texture>
{
public:
    using SceneGraphTracker::SceneGraphTracker;
};

class BufferTracker : public SceneGraphTracker<RenderAspect, Buffer>
{
public:
    using SceneGraphTracker::SceneGraphTracker;
};

class LightTracker : public SceneGraphTracker<RenderAspect, Light>
{
public:
    using SceneGraphTracker::SceneGraphTracker;
};

// Its vertex buffers, its index buffer and the buffers of triangle geometry.
class MeshTracker : public SceneGraphTracker<RenderAspect, Mesh>
{
public:
    using SceneGraphTracker::SceneGraphTracker;
    bool track(Mesh* mesh) override;
};

// Its textures, its uniform buffers and its shader program.
class MaterialTracker : public SceneGraphTracker<RenderAspect, Material>
{
public:
    using SceneGraphTracker::SceneGraphTracker;
    bool track(Material* material) override;
};

// Its mesh, its material and the buffers of its indirect draws.
class MeshRendererTracker : public SceneGraphTracker<RenderAspect, MeshRenderer>
{
public:
    using SceneGraphTracker::SceneGraphTracker;
    bool track(MeshRenderer* meshRenderer) override;
};

class RayTracingRendererTracker : public SceneGraphTracker<RenderAspect, RayTracingRenderer>
{
public:
    using SceneGraphTracker::SceneGraphTracker;
    bool track(RayTracingRenderer* renderer) override;
};

class EnvironmentLightTracker : public SceneGraphTracker<RenderAspect, EnvironmentLight>
{
public:
    using SceneGraphTracker::SceneGraphTracker;
    bool track(EnvironmentLight* light) override;
};

// An entity's first environment light, and all its mesh renderers, lights and ray-tracing
// renderers; through the child signals, its whole subtree.
class EntityTracker : public EntityTrackerBase<RenderAspect, ComponentList<EnvironmentLight>,
                                               ComponentList<MeshRenderer, Light, RayTracingRenderer>>
{
public:
    using EntityTrackerBase::EntityTrackerBase;
};

} // namespace Lumora::Render
