#pragma once

#include <OxGpu/TextureOptions.h>

#include <cstdint>
#include <vector>

namespace Lumora::Render {

// The extent a picture of width x height gets where images are at most `limit` texels a side:
// unchanged when it fits, else scaled down keeping its aspect, each side at least one texel.
OxGpu::Extent3D fittedExtent(uint32_t width, uint32_t height, uint32_t limit);

// Pixels of four 8-bit channels scaled down to a smaller extent, each new texel the average of
// the old ones it covers (weighted by how much of each it covers). `pixels` holds
// width x height x 4 bytes, rows top to bottom.
std::vector<uint8_t> downscaled(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t newWidth,
                                uint32_t newHeight);

} // namespace Lumora::Render
