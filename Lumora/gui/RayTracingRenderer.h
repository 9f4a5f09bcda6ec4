#pragma once

#include <Lumora/gui/Component.h>

#include <bindings/Property.h>
#include <bindings/Signal.h>

namespace Lumora {

class Material;
class Mesh;

// Makes its entity part of a ray-traced scene: a mesh with a material. The render core tracks
// it like a mesh renderer; no algorithm of this engine traces rays.
class RayTracingRenderer : public Component
{
public:
    RayTracingRenderer();
    ~RayTracingRenderer() override;

    // Neither is owned.
    OxBindings::Property<Mesh*> mesh{nullptr};
    OxBindings::Property<Material*> material{nullptr};

    // Mesh, material or entity changed.
    OxBindings::Signal<RayTracingRenderer*> changed;
    // Emitted first in the destructor.
    OxBindings::Signal<RayTracingRenderer*> aboutToBeDestroyed;
};

} // namespace Lumora
