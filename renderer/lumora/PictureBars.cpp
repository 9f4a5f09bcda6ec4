#include "PictureBars.h"

#include <algorithm>
#include <cmath>

namespace tvk::lumora {

namespace {

struct Span
{
    long first = 0; // first pixel covered
    long end = 0;   // one past the last
};

// The pixels from `low` to `high` whose centres the quad's edges at `a` and `b` (normalised device
// coordinates, either order) enclose.
Span coveredPixels(float a, float b, float origin, float size, long low, long high)
{
    const auto pixel = [&](float ndc) {
        const float edge = origin + (ndc + 1.0f) * 0.5f * size;
        // Clamped before the conversion: a picture zoomed far in has edges far outside.
        const float first = std::ceil(std::clamp(edge - 0.5f, float(low) - 1.0f, float(high) + 1.0f));
        return std::clamp(long(first), low, high);
    };
    const long p = pixel(a);
    const long q = pixel(b);
    return {std::min(p, q), std::max(p, q)};
}

} // namespace

std::vector<OxGpu::Rect2D> pictureBars(const PicturePlacement& placed, const OxGpu::Viewport& viewport,
                                       const OxGpu::Rect2D& rect)
{
    const long x0 = rect.x;
    const long y0 = rect.y;
    const long x1 = x0 + long(rect.width);
    const long y1 = y0 + long(rect.height);
    if (x1 <= x0 || y1 <= y0)
        return {};
    const glm::vec2 half = placed.fitScale * placed.zoom;
    const glm::vec2 centre = placed.translation;
    if (!std::isfinite(half.x) || !std::isfinite(half.y) || !std::isfinite(centre.x) || !std::isfinite(centre.y))
        return {rect};
    const Span across = coveredPixels(centre.x - half.x, centre.x + half.x, viewport.x, viewport.width, x0, x1);
    const Span down = coveredPixels(centre.y - half.y, centre.y + half.y, viewport.y, viewport.height, y0, y1);
    if (across.first >= across.end || down.first >= down.end)
        return {rect};

    std::vector<OxGpu::Rect2D> bars;
    const auto add = [&](long left, long top, long right, long bottom) {
        bars.push_back({int32_t(left), int32_t(top), uint32_t(right - left), uint32_t(bottom - top)});
    };
    if (down.first > y0)
        add(x0, y0, x1, std::min(down.first + 1, y1));
    if (down.end < y1)
        add(x0, std::max(down.end - 1, y0), x1, y1);
    if (across.first > x0)
        add(x0, y0, std::min(across.first + 1, x1), y1);
    if (across.end < x1)
        add(std::max(across.end - 1, x0), y0, x1, y1);
    return bars;
}

} // namespace tvk::lumora
