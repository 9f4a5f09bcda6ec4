/*
 * Checks the two steps of shrinking a picture that is too large: fittedExtent picks the new size
 * and downscaled averages the texels into it. The size cases run as one parameterised suite. The
 * averaging tests build small pictures with picture(), shrink them and read single texels back
 * with texelAt(), comparing against averages worked out by hand. Pixels are four bytes each, in
 * tightly packed rows.
 */
#include <Lumora/gui/render/Downscale.h>

#include <gtest/gtest.h>

#include <array>
#include <vector>

using Lumora::Render::downscaled;
using Lumora::Render::fittedExtent;

namespace {

using Texel = std::array<uint8_t, 4>;

// A picture's size and the longest side allowed, followed by the size expected.
struct FitCase
{
    uint32_t width;
    uint32_t height;
    uint32_t limit;
    uint32_t fittedWidth;
    uint32_t fittedHeight;
};

class FittedExtent : public ::testing::TestWithParam<FitCase>
{
};

TEST_P(FittedExtent, KeepsTheAspectWithinTheLimit)
{
    const FitCase& c = GetParam();
    const OxGpu::Extent3D extent = fittedExtent(c.width, c.height, c.limit);
    EXPECT_EQ(extent.width, c.fittedWidth);
    EXPECT_EQ(extent.height, c.fittedHeight);
    // The result is a flat picture, so its depth is one whatever the input.
    EXPECT_EQ(extent.depth, 1u);
}

// The longer side becomes the limit and the other is scaled by the same ratio: 5000 x 20000 under
// 16384 gives 5000 x 16384 / 20000 = 4096 wide. For 100000 x 1 the height would be 0.16, which is
// raised to 1.
INSTANTIATE_TEST_SUITE_P(
    Pictures, FittedExtent,
    ::testing::Values(FitCase{16384, 100, 16384, 16384, 100},    // fits exactly
                      FitCase{20000, 10000, 16384, 16384, 8192}, // a side-by-side panorama
                      FitCase{5000, 20000, 16384, 4096, 16384},  // taller than the limit
                      FitCase{30000, 30000, 16384, 16384, 16384},
                      FitCase{20000, 320, 16384, 16384, 262}, // 262.1 rounds down
                      FitCase{100000, 1, 16384, 16384, 1},    // never thinner than one texel
                      FitCase{300, 200, 0, 300, 200}));       // no known limit: unchanged

// Texels are taken row by row from the top. There must be at least width x height of them, since
// the index is unchecked.
std::vector<uint8_t> picture(uint32_t width, uint32_t height, const std::vector<Texel>& texels)
{
    std::vector<uint8_t> bytes;
    for (uint32_t i = 0; i < width * height; ++i)
        bytes.insert(bytes.end(), texels[i].begin(), texels[i].end());
    return bytes;
}

// `width` is that of the picture being read, so a shrunk picture needs its new width. In a picture
// 2 wide, texel (1, 0) starts at byte (0 x 2 + 1) x 4 = 4.
Texel texelAt(const std::vector<uint8_t>& bytes, uint32_t width, uint32_t x, uint32_t y)
{
    const size_t at = (size_t(y) * width + x) * 4;
    return {bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]};
}

TEST(Downscaled, HalvingAveragesEachTwoByTwoBlock)
{
    // The first four texels are the top row and the last four the bottom one, so the left block
    // consists of entries 0, 1, 4 and 5.
    const std::vector<uint8_t> bytes = picture(4, 2,
                                               {{0, 0, 0, 255},
                                                {100, 0, 0, 255},
                                                {0, 0, 40, 255},
                                                {0, 0, 40, 255},
                                                {0, 200, 0, 255},
                                                {100, 0, 0, 255},
                                                {0, 0, 40, 255},
                                                {0, 0, 40, 0}});
    const std::vector<uint8_t> small = downscaled(bytes.data(), 4, 2, 2, 1);
    // Stops the test on a wrong size, because texelAt would otherwise read past the end.
    ASSERT_EQ(small.size(), 8u);
    // (0 + 100 + 0 + 100) / 4 = 50 red, 200 / 4 = 50 green; the right block's alpha 3 x 255 / 4.
    EXPECT_EQ(texelAt(small, 2, 0, 0), (Texel{50, 50, 0, 255}));
    // 765 / 4 is 191.25, which comes out as 191.
    EXPECT_EQ(texelAt(small, 2, 1, 0), (Texel{0, 0, 40, 191}));
}

TEST(Downscaled, AnUnevenRatioWeighsTheTexelsItCoversInPart)
{
    // Three texels into two: each new texel covers one and a half old ones.
    const std::vector<uint8_t> bytes = picture(3, 1, {{0, 0, 0, 0}, {90, 90, 90, 90}, {180, 180, 180, 180}});
    const std::vector<uint8_t> small = downscaled(bytes.data(), 3, 1, 2, 1);
    EXPECT_EQ(texelAt(small, 2, 0, 0), (Texel{30, 30, 30, 30}));     // (0 + 0.5 x 90) / 1.5
    EXPECT_EQ(texelAt(small, 2, 1, 0), (Texel{150, 150, 150, 150})); // (0.5 x 90 + 180) / 1.5
}

TEST(Downscaled, ASideBySidePairKeepsEachHalfItsOwnColour)
{
    // 10 x 3 red beside blue into 8 x 2: the middle falls on a texel border of both extents.
    std::vector<Texel> texels;
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 10; ++x)
            texels.push_back(x < 5 ? Texel{255, 0, 0, 255} : Texel{0, 0, 255, 255});
    const std::vector<uint8_t> bytes = picture(10, 3, texels);
    // Each new texel spans 1.25 old columns. New column 3 covers 3.75 to 5 and column 4 covers 5
    // to 6.25, so neither reaches across the border at 5. Rows do blend, 1.5 into one, but within
    // a column they have the same colour.
    const std::vector<uint8_t> small = downscaled(bytes.data(), 10, 3, 8, 2);
    ASSERT_EQ(small.size(), 8u * 2 * 4);
    for (uint32_t y = 0; y < 2; ++y)
        for (uint32_t x = 0; x < 8; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(texelAt(small, 8, x, y), x < 4 ? (Texel{255, 0, 0, 255}) : (Texel{0, 0, 255, 255}));
        }
}

TEST(Downscaled, ATallPictureShrinksAlongItsHeight)
{
    // One column of 6 texels, two dark then four light, into 1 x 4: 1.5 old texels a new one.
    const std::vector<uint8_t> bytes = picture(1, 6,
                                               {{0, 0, 0, 255},
                                                {0, 0, 0, 255},
                                                {240, 240, 240, 255},
                                                {240, 240, 240, 255},
                                                {240, 240, 240, 255},
                                                {240, 240, 240, 255}});
    // The width stays at 1, so only the vertical weights matter. New row 0 covers old rows 0 to
    // 1.5, both dark, and row 1 covers 1.5 to 3, where dark and light meet.
    const std::vector<uint8_t> small = downscaled(bytes.data(), 1, 6, 1, 4);
    EXPECT_EQ(texelAt(small, 1, 0, 0), (Texel{0, 0, 0, 255}));
    EXPECT_EQ(texelAt(small, 1, 0, 1), (Texel{160, 160, 160, 255})); // half a dark, one light texel
    EXPECT_EQ(texelAt(small, 1, 0, 2), (Texel{240, 240, 240, 255}));
    EXPECT_EQ(texelAt(small, 1, 0, 3), (Texel{240, 240, 240, 255}));
}

} // namespace
