#pragma once

#include <renderer/lumora/PicturePlacement.h>

#include <OxGpu/DrawCommands.h>

#include <vector>

namespace tvk::lumora {

// The parts of an eye's viewport that its picture leaves uncovered, as rectangles to clear: `rect`
// is the viewport's pixels (those whose centres lie in `viewport`), the picture the quad that
// `placed` puts there. Each bar reaches one pixel under the picture, which is drawn over it after
// the clear, so no pixel on the picture's edge is left out by rounding. An empty list: the
// picture covers the viewport.
std::vector<OxGpu::Rect2D> pictureBars(const PicturePlacement& placed, const OxGpu::Viewport& viewport,
                                       const OxGpu::Rect2D& rect);

} // namespace tvk::lumora
