#pragma once

#include <Lumora/gui/Texture.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Lumora {

// A two-dimensional texture read from a file: ".dds" through the DDS reader, ".tif"/".tiff"
// through libtiff, anything else through stb_image. Pictures that a model file carries inside
// come in through setEncodedImage and setTexels, which end in the same states as setPath.
class Texture2D : public Texture
{
public:
    Texture2D();

    bool loadTexture(const std::string& filePath) override;
    bool loadTiffTexture(const std::string& filePath);

    // An image file's bytes; the format hint (a file extension such as "png", "dds" or "tif",
    // any case) picks the reader as the file name would. `name` becomes the path.
    void setEncodedImage(std::string name, const std::vector<std::uint8_t>& bytes,
                         const std::string& formatHint);
    // Texels already decoded: width x height RGBA bytes, top row first.
    void setTexels(std::string name, uint32_t texelWidth, uint32_t texelHeight,
                   std::vector<std::uint8_t> rgba);

private:
    // Loading or Failed, with no pixels, for a picture that does not come from the file `name`.
    void beginLoadOf(std::string name);
    bool decodeTiff(const std::vector<std::uint8_t>& bytes, const std::string& name);
    bool isTwoDimensionalDds();
};

} // namespace Lumora
