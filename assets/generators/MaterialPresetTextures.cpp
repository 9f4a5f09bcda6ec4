// Draws the textures of the material presets into the folder given as the only argument:
// environment images, detail and normal maps, all procedural.

#include <stb_image_write.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr float Pi = 3.14159265358979f;

struct Color
{
    float r = 0, g = 0, b = 0, a = 1;
};

// The weight is not clamped: outside 0 to 1 the result runs past either colour, and save brings
// the channels back into range.
Color mix(const Color& x, const Color& y, float t)
{
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

float smoothstep(float edge0, float edge1, float x)
{
    const float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

struct Image
{
    int width = 0;
    int height = 0;
    std::vector<Color> pixels;

    Image(int w, int h) : width(w), height(h), pixels(size_t(w) * h) {}
    Color& at(int x, int y) { return pixels[size_t(y) * width + x]; }
    const Color& at(int x, int y) const { return pixels[size_t(y) * width + x]; }

    void fill(const std::function<Color(float u, float v)>& shade)
    {
        // Shading happens at pixel centres, so u and v stay off 0 and 1: a width of 4 gives 0.125,
        // 0.375, 0.625 and 0.875.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                at(x, y) = shade((x + 0.5f) / width, (y + 0.5f) / height);
    }
};

bool save(const std::filesystem::path& file, const Image& image)
{
    std::vector<uint8_t> bytes(image.pixels.size() * 4);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const Color& c = image.pixels[i];
        // Channels are clamped before the conversion because eight bits would wrap: 1.2 becomes
        // 306 and would be stored as 50.
        const float channels[4] = {c.r, c.g, c.b, c.a};
        for (int k = 0; k < 4; ++k)
            bytes[i * 4 + k] = uint8_t(std::lround(std::clamp(channels[k], 0.0f, 1.0f) * 255.0f));
    }
    // The PNG writer creates no folders, and several outputs go into a subfolder.
    std::filesystem::create_directories(file.parent_path());
    if (!stbi_write_png(file.string().c_str(), image.width, image.height, 4, bytes.data(), image.width * 4)) {
        std::fprintf(stderr, "Cannot write %s\n", file.string().c_str());
        return false;
    }
    return true;
}

// A sky over a lagoon with a row of houses on the horizon and a low sun, as longitude (u) and
// latitude (v, 0 at the zenith).
Color environment(float u, float v)
{
    // Angle above the horizon in radians: v = 0 gives pi/2, 0.5 gives 0 and 1 gives -pi/2.
    const float elevation = (0.5f - v) * Pi;
    const Color zenith{0.18f, 0.36f, 0.72f};
    const Color horizon{0.93f, 0.82f, 0.66f};
    const Color water{0.10f, 0.22f, 0.26f};
    if (elevation < 0.0f) {
        // Ripples break up the reflection of the sky.
        const float ripple = 0.04f * std::sin(u * 400.0f + std::sin(v * 300.0f) * 3.0f);
        // Ripples aside, the horizon colour gives way to pure water 0.25 radians down, about 14
        // degrees.
        return mix(horizon, water, std::min(1.0f, -elevation * 4.0f + ripple));
    }
    // The exponent below 1 brings the zenith colour in early: halfway up, 0.5 becomes a weight of
    // about 0.66.
    Color sky = mix(horizon, zenith, std::pow(std::min(1.0f, elevation / (0.5f * Pi)), 0.6f));
    // The floor cuts the horizon into 90 houses, and the sine of the house number gives each a
    // fixed height from 0.05 to 0.09 radians. Without random state, the sharp and the rough image
    // show the same houses.
    const float houseHeight = 0.05f + 0.04f * std::abs(std::sin(std::floor(u * 90.0f) * 12.9898f));
    if (elevation < houseHeight) {
        const bool window = std::fmod(u * 900.0f, 3.0f) < 1.0f && std::fmod(elevation * 400.0f, 3.0f) < 1.2f;
        const float shade = 0.35f + 0.25f * std::abs(std::sin(std::floor(u * 90.0f) * 78.233f));
        sky = window ? Color{0.15f, 0.12f, 0.10f} : Color{shade, shade * 0.75f, shade * 0.6f};
    }
    const float sunU = 0.3f, sunElevation = 0.35f;
    // Circles of longitude close up towards the zenith; the cosine allows for that and keeps the
    // sun round.
    const float du = (u - sunU) * 2.0f * Pi * std::cos(elevation);
    const float distance = std::sqrt(du * du + (elevation - sunElevation) * (elevation - sunElevation));
    const float glow = 1.0f - smoothstep(0.02f, 0.25f, distance);
    const float disc = 1.0f - smoothstep(0.03f, 0.035f, distance);
    // The disc covers fully while the halo reaches a weight of one half at most. The halo ends at
    // elevation 0.35 - 0.25 = 0.10, just above the tallest house, so the houses keep their
    // colours.
    sky = mix(sky, Color{1.0f, 0.95f, 0.8f}, std::max(glow * 0.5f, disc));
    return sky;
}

// Each pass averages a (2r+1)^2 box; horizontal wrap-around keeps the seam invisible.
void blur(Image& image, int radius, int passes)
{
    for (int pass = 0; pass < passes; ++pass) {
        // Results go into a second image because the neighbours still to be averaged need this
        // pass's unblurred input.
        Image next(image.width, image.height);
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                Color sum{0, 0, 0, 0};
                int count = 0;
                for (int dy = -radius; dy <= radius; ++dy) {
                    const int sy = std::clamp(y + dy, 0, image.height - 1);
                    for (int dx = -radius; dx <= radius; ++dx) {
                        // Adding the width keeps the remainder from going negative, provided the
                        // radius is no larger than the width: x = 0, dx = -4 in 512 columns reads
                        // column 508.
                        const Color& c = image.at((x + dx + image.width) % image.width, sy);
                        sum = {sum.r + c.r, sum.g + c.g, sum.b + c.b, sum.a + c.a};
                        ++count;
                    }
                }
                next.at(x, y) = {sum.r / count, sum.g / count, sum.b / count, sum.a / count};
            }
        }
        image = std::move(next);
    }
}

// Tangent-space normals (x right, y up) of a height field given in the red channel.
Image normalsOf(const Image& height, float strength)
{
    Image normals(height.width, height.height);
    for (int y = 0; y < height.height; ++y) {
        for (int x = 0; x < height.width; ++x) {
            // Neighbours wrap on both axes, so the normals also match across the borders when the
            // map is tiled.
            const auto h = [&](int sx, int sy) {
                return height.at((sx + height.width) % height.width, (sy + height.height) % height.height).r;
            };
            const float dx = (h(x + 1, y) - h(x - 1, y)) * strength;
            // Rows count downwards while the normal's y points up, hence the row above minus the
            // row below.
            const float dy = (h(x, y - 1) - h(x, y + 1)) * strength;
            const float length = std::sqrt(dx * dx + dy * dy + 1.0f);
            // Maps -1..1 to 0..1. Flat ground gives (0.5, 0.5, 1); a scaled slope of 1 in x gives
            // about (0.15, 0.5, 0.85).
            normals.at(x, y) = {(-dx / length) * 0.5f + 0.5f, (-dy / length) * 0.5f + 0.5f,
                                0.5f / length + 0.5f};
        }
    }
    return normals;
}

// A number plate: a blue band, a raised rim and a row of raised block characters. Returns
// 1 on the raised parts, 0 elsewhere, and tells whether (u, v) lies on the blue band.
float plateRelief(float u, float v, bool& band)
{
    band = false;
    // The factor 4 matches the plate's 512 x 128 pixels: a limit of 0.06 is then 7.68 pixels on
    // all four sides.
    const float rim = std::min(std::min(u, 1 - u) * 4.0f, std::min(v, 1 - v));
    if (rim < 0.06f)
        return 1.0f;
    if (u < 0.1f) {
        band = true;
        return 0.0f;
    }
    // Seven characters, each a 3 x 5 grid of cells with a fixed pattern of filled cells.
    constexpr uint16_t glyphs[7] = {0x7B6F, 0x2C97, 0x73E7, 0x79E7, 0x5BC9, 0x7CE7, 0x7DEF};
    const float left = 0.14f, right = 0.96f, top = 0.2f, bottom = 0.8f;
    if (u < left || u > right || v < top || v > bottom)
        return 0.0f;
    // The whole part picks the character and the fraction the place in it; the last fifth of a
    // slot is the gap. For u = 0.55 the slot is 3.5, so glyph 3, gx 0.625 and column 1. The min
    // calls catch the right and bottom limits, where the index would be one too high.
    const float slot = (u - left) / (right - left) * 7.0f;
    const int glyph = std::min(6, int(slot));
    const float gx = (slot - glyph) / 0.8f;
    if (gx >= 1.0f)
        return 0.0f;
    const int column = std::min(2, int(gx * 3.0f));
    const int row = std::min(4, int((v - top) / (bottom - top) * 5.0f));
    // Bits run from the lowest at the top left, three to a row: row 1, column 2 is bit 5.
    return (glyphs[glyph] >> (row * 3 + column)) & 1 ? 1.0f : 0.0f;
}

// Tread blocks in two staggered rows with grooves between them.
float tireRelief(float u, float v)
{
    // The right half is shifted by half a block. A whole number of blocks along v keeps the
    // pattern continuous where normalsOf wraps.
    const float block = std::fmod(v * 16.0f + (u < 0.5f ? 0.0f : 0.5f), 1.0f);
    const float groove = smoothstep(0.0f, 0.08f, block) * (1 - smoothstep(0.82f, 0.9f, block));
    const float centre = smoothstep(0.02f, 0.06f, std::abs(u - 0.5f));
    return groove * centre;
}

bool drawAll(const std::filesystem::path& folder)
{
    Image white(4, 4);
    white.fill([](float, float) { return Color{1, 1, 1, 1}; });
    Image flatNormal(4, 4);
    flatNormal.fill([](float, float) { return Color{0.5f, 0.5f, 1.0f, 1}; });

    Image environmentSharp(2048, 1024);
    environmentSharp.fill(environment);
    Image environmentRough(512, 256);
    environmentRough.fill(environment);
    // Each pass reads 81 pixels for one result, which is affordable at this small size; three
    // passes spread a pixel up to 12 pixels each way.
    blur(environmentRough, 4, 3);

    Image plate(512, 128);
    Image plateHeight(512, 128);
    for (int y = 0; y < plate.height; ++y) {
        for (int x = 0; x < plate.width; ++x) {
            bool band = false;
            const float relief = plateRelief((x + 0.5f) / plate.width, (y + 0.5f) / plate.height, band);
            plateHeight.at(x, y) = {relief, relief, relief, 1};
            plate.at(x, y) = band ? Color{0.05f, 0.2f, 0.6f, 1}
                                  : mix({0.95f, 0.95f, 0.93f, 1}, {0.08f, 0.08f, 0.08f, 1}, relief);
        }
    }
    // The relief jumps between 0 and 1. Averaging turns a straight edge into steps of a third, so
    // the slope spreads over more pixels.
    blur(plateHeight, 1, 1);

    Image tireHeight(256, 256);
    tireHeight.fill([](float u, float v) {
        const float h = tireRelief(u, v);
        return Color{h, h, h, 1};
    });

    Image shadow(512, 512);
    shadow.fill([](float u, float v) {
        // A car's soft contact shadow: dark under the body, fading out towards the edges.
        const float dx = std::max(std::abs(u - 0.5f) - 0.18f, 0.0f);
        const float dy = std::max(std::abs(v - 0.5f) - 0.32f, 0.0f);
        // The distance is zero inside a rectangle of 0.36 by 0.64. The fade ends 0.30 and 0.44
        // from the centre, short of 0.5, so the image border stays pure white.
        const float darkness = 1 - smoothstep(0.0f, 0.12f, std::sqrt(dx * dx + dy * dy));
        const float level = 1 - 0.85f * darkness;
        return Color{level, level, level, 1};
    });

    // The chain stops at the first failed save, and the images after it are not written.
    return save(folder / "white.png", white) && save(folder / "normal.png", flatNormal) &&
           save(folder / "gltf/venice1-env-2k.png", environmentSharp) &&
           save(folder / "gltf/venice1-env-spec0_05-512.png", environmentRough) &&
           save(folder / "gltf/plate-brakwell.png", plate) &&
           save(folder / "gltf/plate-brakwell-normal.png", normalsOf(plateHeight, 4.0f)) &&
           save(folder / "gltf/tire-normal.png", normalsOf(tireHeight, 6.0f)) &&
           save(folder / "gltf/shadow-car-2-opaque.png", shadow);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <assets folder>\n", argv[0]);
        return 2;
    }
    return drawAll(argv[1]) ? 0 : 1;
}
