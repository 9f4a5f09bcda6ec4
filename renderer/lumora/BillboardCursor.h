#pragma once

#include <renderer/lumora/CursorBase.h>

#include <cstdint>
#include <memory>

namespace Lumora {
class Material;
class Texture2D;
} // namespace Lumora

namespace tvk::lumora {

// The cursor as a picture facing the viewer, tinted in the cursor's colour.
class BillboardCursor : public CursorBase
{
public:
    enum CursorTexture : uint32_t
    {
        Default = 0,
        CrossHair = 1,
        Dot = 2
    };

    explicit BillboardCursor(const Lumora::LayerManager& layerManager);
    ~BillboardCursor() override;

    OxBindings::Property<CursorTexture> cursorTexture{Default};

    Lumora::Texture2D* texture() const { return m_texture.get(); }

private:
    void createMesh(const Lumora::LayerManager& layerManager);
    // Loads the picture of the value at once; the same picture again loads nothing.
    void setTexture(CursorTexture value);

    std::unique_ptr<Lumora::Texture2D> m_texture;
    Lumora::Material* m_material = nullptr;
};

} // namespace tvk::lumora
