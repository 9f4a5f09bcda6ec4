#include <Lumora/gui/overlays/imgui/Overlay.h>

#include <tests/Lumora/support/StereoScene.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

using namespace Lumora;
using LumoraTest::Capture;

namespace {

constexpr uint32_t width = 160;
constexpr uint32_t height = 100;
// The statistics window, in display pixels (the harness's content scale is 1).
constexpr uint32_t windowX = 20;
constexpr uint32_t windowY = 16;
constexpr uint32_t windowWidth = 110;
constexpr uint32_t windowHeight = 60;

// The scene fills the view: the composed picture is the scene's, not just the clear colour, so
// the overlay must blend over drawn pixels and leave them alone elsewhere.
using LumoraTest::fullView;

class GpuStatisticsOverlay : public LumoraTest::StereoScene
{
protected:
    // Three frames settle uploads and both frame indices; then the composed picture is read back.
    Capture composed()
    {
        runFrames(3);
        return capture(compositingTarget);
    }
};

// The overlay goes through the algorithm's `overlays` setting: its renderer is made for the
// compositing target and drawn inside the compositing pass, over the composed stereo picture.
TEST_F(GpuStatisticsOverlay, ChangesPixelsInsideItsWindowAndNoneOutside)
{
    install(width, height);
    addDrawable(fullView, shaderCode("view_color.vert"), shaderCode("view_color.frag"));
    algorithm->compositingMode = StereoForwardAlgorithm::CompositingMode::SideBySide;
    const Capture without = composed();
    ASSERT_FALSE(without.empty());

    int uiFrames = 0;
    Lumora::ImGui::Overlay overlay([&uiFrames](ImGuiContext*) {
        ++uiFrames;
        ::ImGui::SetNextWindowPos(ImVec2(float(windowX), float(windowY)));
        ::ImGui::SetNextWindowSize(ImVec2(float(windowWidth), float(windowHeight)));
        ::ImGui::Begin("Statistics");
        ::ImGui::Text("%.1f fps", 60.0);
        ::ImGui::Text("%u vertices", 6u);
        ::ImGui::End();
    });
    algorithm->overlays = std::vector<AbstractOverlay*>{&overlay};
    const Capture with = composed();
    ASSERT_FALSE(with.empty());
    EXPECT_GT(uiFrames, 0) << "the overlay was never drawn";

    // Anti-aliased edges reach half a pixel beyond the window.
    uint32_t inside = 0;
    uint32_t area = 0;
    uint32_t outside = 0;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const bool changed = with.pixel(x, y) != without.pixel(x, y);
            if (x >= windowX && x < windowX + windowWidth && y >= windowY && y < windowY + windowHeight) {
                ++area;
                inside += changed;
            } else if (x + 1 < windowX || x > windowX + windowWidth || y + 1 < windowY ||
                       y > windowY + windowHeight) {
                outside += changed;
            }
        }
    }
    EXPECT_EQ(outside, 0u);
    // Only the rounded corners keep the picture beneath.
    EXPECT_GT(inside, area * 95 / 100) << inside << " of " << area;
    if (HasFailure()) {
        without.save("GpuStatisticsOverlay_without");
        with.save("GpuStatisticsOverlay_with");
    }
}

} // namespace
