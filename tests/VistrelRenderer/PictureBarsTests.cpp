#include <renderer/lumora/PictureBars.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using tvk::lumora::PicturePlacement;
using tvk::lumora::pictureBars;

std::string describe(const std::vector<OxGpu::Rect2D>& rects)
{
    std::string text;
    for (const OxGpu::Rect2D& r : rects)
        text += "(" + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
                std::to_string(r.height) + ")";
    return text;
}

// A 32x16 viewport at (100, 8). Each bar reaches one pixel under the picture, which is drawn after
// it; pixels whose centres the picture covers are never in a bar only.
TEST(PictureBars, AreTheViewportsPixelsThePictureLeavesUncovered)
{
    const OxGpu::Viewport viewport{100.0f, 8.0f, 32.0f, 16.0f};
    const OxGpu::Rect2D rect{100, 8, 32, 16};
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        glm::vec2 fitScale;
        float zoom;
        glm::vec2 translation;
        std::string bars;
    };
    const std::vector<Case> cases{
        {"fills the viewport", {1.0f, 1.0f}, 1.0f, {0.0f, 0.0f}, ""},
        {"zoomed in past it", {1.0f, 1.0f}, 3.0f, {0.4f, -0.2f}, ""},
        // 16 wide from x 108: columns 100-107 and 124-131 are bars.
        {"narrower", {0.5f, 1.0f}, 1.0f, {0.0f, 0.0f}, "(100,8 9x16)(123,8 9x16)"},
        // 16x8 at (108, 12).
        {"zoomed out", {1.0f, 1.0f}, 0.5f, {0.0f, 0.0f}, "(100,8 32x5)(100,19 32x5)(100,8 9x16)(123,8 9x16)"},
        // Edges on pixel centres: x 107.5 to 123.5 covers columns 107 to 122, as rasterisation does.
        {"edges on centres", {0.5f, 1.0f}, 1.0f, {-1.0f / 32.0f, 0.0f}, "(100,8 8x16)(122,8 10x16)"},
        {"moved right", {1.0f, 1.0f}, 1.0f, {0.5f, 0.0f}, "(100,8 9x16)"},
        {"moved out of the viewport", {1.0f, 1.0f}, 1.0f, {3.0f, 0.0f}, "(100,8 32x16)"},
        {"no size", {0.0f, 1.0f}, 1.0f, {0.0f, 0.0f}, "(100,8 32x16)"},
        {"not a number", {1.0f, 1.0f}, std::numeric_limits<float>::quiet_NaN(), {0.0f, 0.0f}, "(100,8 32x16)"},
        {"infinitely far", {1.0f, 1.0f}, 1.0f, {inf, 0.0f}, "(100,8 32x16)"},
        {"zoomed in beyond any pixel", {1.0f, 1.0f}, 1.0e30f, {0.0f, 0.0f}, ""},
    };
    for (const Case& c : cases) {
        PicturePlacement placed;
        placed.fitScale = c.fitScale;
        placed.zoom = c.zoom;
        placed.translation = c.translation;
        EXPECT_EQ(describe(pictureBars(placed, viewport, rect)), c.bars) << c.name;
    }
    EXPECT_TRUE(pictureBars(PicturePlacement{}, viewport, OxGpu::Rect2D{100, 8, 0, 16}).empty())
        << "a viewport without pixels has no bars";
}

} // namespace
