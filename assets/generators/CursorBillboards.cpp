// Draws the billboard cursor's three pictures into the folder given as the only argument:
// "cursor_billboard.png" (a ring that frames the ball cursor), "cursor_billboard_crosshair.png"
// (a crosshair with an open centre) and "cursor_billboard_dot.png" (a small disc). They are white
// on transparent so that the cursor colour tints them. The billboard spans about six times the
// ball's 20 pixels on screen, so a texel is about a pixel and the shapes stay in the middle.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int Size = 128;
constexpr float Center = Size * 0.5f;

// Coverage of a pixel by a shape given as a signed distance in pixels (negative inside),
// smoothed over one pixel for clean edges.
float coverage(float signedDistance)
{
    return std::clamp(0.5f - signedDistance, 0.0f, 1.0f);
}

float ring(float x, float y, float radius, float halfWidth)
{
    return std::abs(std::hypot(x, y) - radius) - halfWidth;
}

float disc(float x, float y, float radius)
{
    return std::hypot(x, y) - radius;
}

// Four bars along the axes that leave the centre open.
float crosshair(float x, float y)
{
    const float halfWidth = 1.2f;
    const float inner = 6.0f;
    const float outer = 24.0f;
    auto bar = [&](float along, float across) {
        const float a = std::abs(along);
        const float lengthwise = std::max(inner - a, a - outer);
        return std::max(lengthwise, std::abs(across) - halfWidth);
    };
    return std::min(bar(x, y), bar(y, x));
}

bool write(const std::filesystem::path& folder, const char* name,
           const std::function<float(float, float)>& shape)
{
    std::vector<uint8_t> pixels(Size * Size * 4);
    for (int row = 0; row < Size; ++row) {
        for (int column = 0; column < Size; ++column) {
            const float x = column + 0.5f - Center;
            const float y = row + 0.5f - Center;
            uint8_t* pixel = &pixels[(row * Size + column) * 4];
            pixel[0] = pixel[1] = pixel[2] = 255;
            pixel[3] = static_cast<uint8_t>(std::lround(coverage(shape(x, y)) * 255.0f));
        }
    }
    const std::string path = (folder / name).string();
    if (!stbi_write_png(path.c_str(), Size, Size, 4, pixels.data(), Size * 4)) {
        std::fprintf(stderr, "Cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <assets folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    const bool written =
        write(folder, "cursor_billboard.png", [](float x, float y) { return ring(x, y, 16.0f, 1.5f); }) &&
        write(folder, "cursor_billboard_crosshair.png", crosshair) &&
        write(folder, "cursor_billboard_dot.png", [](float x, float y) { return disc(x, y, 6.0f); });
    return written ? 0 : 1;
}
