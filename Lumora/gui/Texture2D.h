#pragma once

#include <Lumora/gui/Texture.h>

namespace Lumora {

// A two-dimensional texture read from a file: ".dds" through the DDS reader, ".tif"/".tiff"
// through libtiff, anything else through stb_image.
class Texture2D : public Texture
{
public:
    Texture2D();

    bool loadTexture(const std::string& filePath) override;
    bool loadTiffTexture(const std::string& filePath);
};

} // namespace Lumora
