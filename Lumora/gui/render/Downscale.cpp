/*
 * Shrinks four-channel 8-bit pictures by area averaging, one axis at a time. Weights are worked
 * out once per new column and once per new row; each old row is then averaged across and added
 * into the new rows it touches. Fitting an extent under a limit is a separate step that touches no
 * pixels.
 */
#include <Lumora/gui/render/Downscale.h>

#include <algorithm>
#include <cmath>

namespace Lumora::Render {

namespace {

// What one new texel covers along an axis: the first old texel and the weights of the old texels
// from there on, summing to 1.
struct Footprint
{
    uint32_t first = 0;
    std::vector<float> weights;
};

// Going from 5 texels to 2, the ratio is 2.5: the first footprint starts at 0 with weights 0.4,
// 0.4, 0.2, the second at 2 with 0.2, 0.4, 0.4. `newSize` must not be zero.
std::vector<Footprint> footprints(uint32_t size, uint32_t newSize)
{
    const double ratio = double(size) / double(newSize);
    std::vector<Footprint> result(newSize);
    for (uint32_t j = 0; j < newSize; ++j) {
        const double begin = j * ratio;
        const double end = std::min(double(size), (j + 1) * ratio);
        Footprint& footprint = result[j];
        footprint.first = std::min(uint32_t(begin), size - 1);
        // The lower bound guarantees at least one weight, the upper one keeps reads inside the old
        // axis.
        const uint32_t last = std::clamp(uint32_t(std::ceil(end)), footprint.first + 1, size);
        double total = 0.0;
        for (uint32_t i = footprint.first; i < last; ++i) {
            const double weight = std::max(0.0, std::min(end, i + 1.0) - std::max(begin, double(i)));
            footprint.weights.push_back(float(weight));
            total += weight;
        }
        // Dividing by the total keeps brightness unchanged; a zero total falls back to equal
        // weights.
        for (float& weight : footprint.weights)
            weight = total > 0.0 ? float(weight / total) : 1.0f / float(footprint.weights.size());
    }
    return result;
}

} // namespace

OxGpu::Extent3D fittedExtent(uint32_t width, uint32_t height, uint32_t limit)
{
    // A limit of 0 means no limit.
    if (limit == 0 || (width <= limit && height <= limit))
        return {width, height, 1};
    // With limit 1024, 4000 x 1000 becomes 1024 x 256, while 4000 x 1 would round to height 0 and
    // is held at 1.
    const double scale = double(limit) / double(std::max(width, height));
    const auto side = [&](uint32_t size) {
        return std::clamp(uint32_t(std::lround(size * scale)), 1u, limit);
    };
    return {side(width), side(height), 1};
}

std::vector<uint8_t> downscaled(const uint8_t* pixels, uint32_t width, uint32_t height, uint32_t newWidth,
                                uint32_t newHeight)
{
    std::vector<uint8_t> result(size_t(newWidth) * newHeight * 4);
    // An empty source gives a zero-filled picture of the new size.
    if (result.empty() || width == 0 || height == 0)
        return result;
    const std::vector<Footprint> columns = footprints(width, newWidth);
    const std::vector<Footprint> rows = footprints(height, newHeight);

    // Old rows are scaled across once each: consecutive new rows share at most their border row.
    std::vector<float> scaledRow(size_t(newWidth) * 4);
    // `height` is no valid row, so the first call always computes.
    uint32_t scaledRowIndex = height;
    const auto scaleRow = [&](uint32_t y) {
        if (y == scaledRowIndex)
            return;
        const uint8_t* row = pixels + size_t(y) * width * 4;
        for (uint32_t j = 0; j < newWidth; ++j) {
            float sum[4] = {};
            const uint8_t* texel = row + size_t(columns[j].first) * 4;
            for (const float weight : columns[j].weights) {
                for (int c = 0; c < 4; ++c)
                    sum[c] += weight * float(texel[c]);
                texel += 4;
            }
            std::copy(sum, sum + 4, scaledRow.begin() + std::ptrdiff_t(j) * 4);
        }
        scaledRowIndex = y;
    };

    std::vector<float> sum(scaledRow.size());
    for (uint32_t i = 0; i < newHeight; ++i) {
        std::fill(sum.begin(), sum.end(), 0.0f);
        for (size_t r = 0; r < rows[i].weights.size(); ++r) {
            scaleRow(rows[i].first + uint32_t(r));
            const float weight = rows[i].weights[r];
            for (size_t k = 0; k < sum.size(); ++k)
                sum[k] += weight * scaledRow[k];
        }
        uint8_t* out = result.data() + size_t(i) * newWidth * 4;
        // The cast truncates, so adding 0.5 rounds to nearest; the clamp holds 255.5 at 255.
        for (size_t k = 0; k < sum.size(); ++k)
            out[k] = uint8_t(std::clamp(sum[k] + 0.5f, 0.0f, 255.0f));
    }
    return result;
}

} // namespace Lumora::Render
