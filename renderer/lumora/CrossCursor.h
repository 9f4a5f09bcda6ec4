#pragma once

#include <renderer/lumora/CursorBase.h>

namespace tvk::lumora {

// The cursor as three thin bars along x, y and z, flat in the cursor's colour.
class CrossCursor : public CursorBase
{
public:
    void createMesh(const Lumora::LayerManager& layerManager);
};

} // namespace tvk::lumora
