/*
 * Checks without a GPU how a clip rectangle on the unrotated display becomes a scissor rectangle
 * on a target turned by quarter steps, and how a scaled style is derived from a base style.
 */
#include <Lumora/gui/overlays/imgui/OverlayRenderer.h>

#include <gtest/gtest.h>

#include <optional>

using Lumora::ImGui::OverlayRenderer;

namespace {

// Lets a missing rectangle and a present one be compared and printed alike.
std::string text(const std::optional<OxGpu::Rect2D>& r)
{
    if (!r)
        return "nothing";
    return "(" + std::to_string(r->x) + ", " + std::to_string(r->y) + ") " + std::to_string(r->width) +
           " x " + std::to_string(r->height);
}

TEST(OverlayScissor, ClipRectanglesByRotation)
{
    struct Case
    {
        const char* name;
        ImVec4 clip;
        uint32_t rotation;
        uint32_t width;
        uint32_t height;
        std::optional<OxGpu::Rect2D> expected;
    };
    // Clips are left, top, right, bottom on the unrotated display; width and height belong to the
    // turned target. For the quarter turn, x = 1080 - 70 = 1010 and y = 10, with the sides
    // swapped. Sizes truncate the difference, not the edges: 70.1 - 20.2 = 49.9 gives 49. Parts
    // beyond the display are cut off: 150..260 by 80..130 shrinks to 150..200 by 80..100, which a
    // quarter turn makes 20 x 50 at (0, 150).
    const Case cases[] = {
        {"unrotated", {10, 20, 110, 70}, 0, 200, 100, OxGpu::Rect2D{10, 20, 100, 50}},
        {"fractions truncate", {10.7f, 20.2f, 110.9f, 70.1f}, 0, 200, 100, OxGpu::Rect2D{10, 20, 100, 49}},
        {"quarter turn", {10, 20, 110, 70}, 1, 1080, 1920, OxGpu::Rect2D{1010, 10, 50, 100}},
        {"half turn", {10, 20, 60, 50}, 2, 200, 100, OxGpu::Rect2D{140, 50, 50, 30}},
        {"three quarters", {10, 20, 60, 50}, 3, 100, 200, OxGpu::Rect2D{20, 140, 30, 50}},
        {"negative origin is cut", {-10, -5, 50, 40}, 0, 200, 100, OxGpu::Rect2D{0, 0, 50, 40}},
        {"negative origin, quarter turn", {-10, -5, 50, 40}, 1, 100, 200, OxGpu::Rect2D{60, 0, 40, 50}},
        {"past the far edges is cut", {150, 80, 260, 130}, 1, 100, 200, OxGpu::Rect2D{0, 150, 20, 50}},
        {"empty", {30, 30, 30, 60}, 0, 200, 100, std::nullopt},
        {"inverted", {60, 30, 30, 60}, 0, 200, 100, std::nullopt},
        {"off the display", {-50, 10, -5, 60}, 0, 200, 100, std::nullopt},
        {"unknown rotation", {10, 20, 110, 70}, 4, 200, 100, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto actual = OverlayRenderer::scissorRect(c.clip, c.rotation, c.width, c.height);
        EXPECT_EQ(text(actual), text(c.expected)) << c.name;
    }
}

TEST(OverlayStyle, LookAndSizesScaleOnceFromTheBaseStyle)
{
    const ImGuiStyle base;
    const ImGuiStyle once = OverlayRenderer::scaledStyle(base, 2.0f);
    EXPECT_FLOAT_EQ(once.WindowRounding, 10.0f);
    EXPECT_FLOAT_EQ(once.FrameRounding, 4.0f);
    EXPECT_FLOAT_EQ(once.ItemSpacing.x, 16.0f);
    EXPECT_FLOAT_EQ(once.ItemInnerSpacing.y, 12.0f);
    EXPECT_FLOAT_EQ(once.WindowPadding.x, base.WindowPadding.x * 2.0f);
    EXPECT_FLOAT_EQ(once.ScrollbarSize, base.ScrollbarSize * 2.0f);
    EXPECT_FLOAT_EQ(once.Colors[ImGuiCol_WindowBg].z, 42.0f / 255.0f);
    EXPECT_FLOAT_EQ(once.Colors[ImGuiCol_ButtonActive].y, 165.0f / 255.0f);
    EXPECT_FLOAT_EQ(once.Colors[ImGuiCol_Text].w, 1.0f);

    // Made from the base again, not from the doubled style: window rounding is 5 at scale 1 and 10
    // at scale 2, so repeated changes of scale do not multiply up.
    const ImGuiStyle back = OverlayRenderer::scaledStyle(base, 1.0f);
    EXPECT_FLOAT_EQ(back.WindowPadding.x, base.WindowPadding.x);
    EXPECT_FLOAT_EQ(back.WindowRounding, 5.0f);
}

} // namespace
