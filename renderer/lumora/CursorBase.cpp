/*
 * Gives a cursor part its own mesh, colour buffer and, once attach has run, a renderer. Switching
 * `enabled` only swaps the renderer's mesh pointer, so the mesh itself is kept for the next time
 * the part shows.
 */
#include <renderer/lumora/CursorBase.h>

#include <renderer/lumora/MarkerGeometry.h>

#include <Lumora/gui/LayerManager.h>
#include <Lumora/gui/Material.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/PresetBuffer.h>

namespace tvk::lumora {

CursorBase::CursorBase() : m_mesh(std::make_unique<Lumora::Mesh>())
{
    enabled.valueChanged().connect([this](const bool& on) {
        // Before attach there is no renderer, and the switch then changes nothing drawn.
        if (auto* renderer = component<Lumora::MeshRenderer>())
            renderer->mesh = on ? m_mesh.get() : nullptr;
    });
    m_colorBuffer = createChild<Lumora::UniformPresetBuffer>();
    m_colorBuffer->size = 16;
}

CursorBase::~CursorBase()
{
    // The renderer outlives the mesh (components go with the entity base).
    if (m_renderer)
        m_renderer->mesh = nullptr;
}

void CursorBase::setColor(const ColorData& color)
{
    m_colorBuffer->data = toBytes(color);
}

void CursorBase::attach(Lumora::Material* material, const Lumora::LayerManager& layerManager,
                        const std::string& layer)
{
    m_renderer = createComponent<Lumora::MeshRenderer>();
    // A borrowed pointer: m_mesh keeps ownership, which is why the destructor clears it.
    m_renderer->mesh = m_mesh.get();
    m_renderer->material = material;
    layerMask = layerManager.layerMask({layer});
}

} // namespace tvk::lumora
