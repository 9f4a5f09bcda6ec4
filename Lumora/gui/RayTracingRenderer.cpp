/*
 * Merges changes of mesh, material and entity into one signal, and announces destruction while the
 * renderer's own members still exist.
 */
#include <Lumora/gui/RayTracingRenderer.h>

namespace Lumora {

RayTracingRenderer::RayTracingRenderer()
{
    const auto emitChanged = [this](const auto&) { changed.emit(this); };
    mesh.valueChanged().connect(emitChanged);
    material.valueChanged().connect(emitChanged);
    entity.valueChanged().connect(emitChanged);
}

RayTracingRenderer::~RayTracingRenderer()
{
    aboutToBeDestroyed.emit(this);
}

} // namespace Lumora
