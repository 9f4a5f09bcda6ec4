#pragma once

#include <renderer/lumora/CursorBase.h>

namespace tvk::lumora {

// The cursor's shaded ball: a unit sphere lit like the model, in the cursor's colour.
class BallCursor : public CursorBase
{
public:
    void createMesh(const Lumora::LayerManager& layerManager);
    // The Phong block of the colour, opaque; the alpha is not used.
    void setColor(const ColorData& color) override;
};

} // namespace tvk::lumora
