#pragma once

#include <renderer/lumora/ColorData.h>

#include <Lumora/gui/Entity.h>
#include <bindings/Property.h>

#include <memory>
#include <string>

namespace Lumora {
class Buffer;
class LayerManager;
class Material;
class Mesh;
class MeshRenderer;
} // namespace Lumora

namespace tvk::lumora {

// One drawn part of the 3D cursor: a mesh with its own material and colour block. The cursor
// type switches parts on and off through `enabled`, which attaches or detaches the mesh.
class CursorBase : public Lumora::Entity
{
public:
    CursorBase();
    ~CursorBase() override;

    // Writes the part's colour block.
    virtual void setColor(const ColorData& color);

    OxBindings::Property<bool> enabled{true};

    Lumora::Mesh* mesh() const { return m_mesh.get(); }
    Lumora::Buffer* colorBuffer() const { return m_colorBuffer; }
    Lumora::MeshRenderer* meshRenderer() const { return m_renderer; }

protected:
    // Draws the mesh with the material on the named layer.
    void attach(Lumora::Material* material, const Lumora::LayerManager& layerManager,
                const std::string& layer);

    std::unique_ptr<Lumora::Mesh> m_mesh;
    Lumora::Buffer* m_colorBuffer = nullptr;
    Lumora::MeshRenderer* m_renderer = nullptr;
};

} // namespace tvk::lumora
