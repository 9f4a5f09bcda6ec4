/*
 * Checks that DdsImage::decode reports the right format, shape and sizes for DDS files built in
 * memory, and yields a false result for malformed ones. The accepting tests fill in a DdsFile,
 * serialize it with bytes() and inspect the decoded image. The rejecting cases mostly share one
 * parameterized test, fed by BadDds entries that pair a header change with a number of bytes to
 * cut. The default file is a 4x4 BC1 image, so its pixels are one 8-byte block.
 */
#include "DdsFile.h"

#include <Lumora/gui/DdsImage.h>

#include <gtest/gtest.h>
#include <vulkan/vulkan_core.h>

#include <cstring>
#include <string>

using Lumora::DdsImage;


TEST(DdsImage, Bc1WithFullMipChain)
{
    DdsFile file;
    file.width = 8;
    file.height = 8;
    file.mipCount = 4;
    // BC1 stores 4x4 texels in 8 bytes. The 8x8 level needs four blocks, 32 bytes, while 4x4, 2x2
    // and 1x1 still need one whole block each.
    file.payload = 32 + 8 + 8 + 8;
    const auto bytes = file.bytes();
    const auto image = DdsImage::decode(bytes);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->target(), DdsImage::Target::Texture2D);
    EXPECT_EQ(image->format(), uint32_t(VK_FORMAT_BC1_RGB_UNORM_BLOCK));
    EXPECT_EQ(image->levels(), 4u);
    EXPECT_EQ(image->layers(), 1u);
    EXPECT_EQ(image->width(), 8u);
    EXPECT_EQ(image->depth(), 1u);
    EXPECT_EQ(image->size(), 56u);
    EXPECT_EQ(image->levelSize(0), 32u);
    EXPECT_EQ(image->levelSize(3), 8u);
    // The pixels are the file's bytes after the header, unchanged.
    EXPECT_EQ(std::memcmp(image->data(), bytes.data() + 128, 56), 0);
}

TEST(DdsImage, Rgba8ThroughTheDx10Header)
{
    DdsFile file;
    file.dx10 = true;
    file.dxgi = 28;
    file.width = 4;
    file.height = 2;
    file.mipCount = 3;
    // The levels are 4x2, 2x1 and 1x1 at four bytes a texel; the height stays at 1 once it gets
    // there.
    file.payload = 32 + 8 + 4;
    const auto image = DdsImage::decode(file.bytes());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->format(), uint32_t(VK_FORMAT_R8G8B8A8_UNORM));
    EXPECT_EQ(image->levels(), 3u);
    EXPECT_EQ(image->size(), 44u);
}

TEST(DdsImage, LegacyUncompressedMasks)
{
    DdsFile file;
    file.pfFlags = 0x41;
    file.bitCount = 32;
    // Red is the third byte of a little-endian pixel and blue the first, so the layout in memory
    // is B, G, R, A.
    file.masks[0] = 0xff0000;
    file.masks[1] = 0xff00;
    file.masks[2] = 0xff;
    file.masks[3] = 0xff000000;
    file.width = 2;
    file.height = 2;
    file.payload = 16;
    const auto image = DdsImage::decode(file.bytes());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->format(), uint32_t(VK_FORMAT_B8G8R8A8_UNORM));
}

TEST(DdsImage, ShapesOtherThanPlain2D)
{
    DdsFile cube;
    // The cube bit together with all six face bits; PartialCube below sets just one face and must
    // fail.
    cube.caps2 = 0x200 | 0xFC00;
    cube.payload = 6 * 8;
    auto image = DdsImage::decode(cube.bytes());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->target(), DdsImage::Target::Cube);
    EXPECT_EQ(image->faces(), 6u);
    EXPECT_EQ(image->size(), 48u);

    DdsFile volume;
    volume.caps2 = 0x200000;
    volume.depth = 4;
    volume.payload = 4 * 8;
    image = DdsImage::decode(volume.bytes());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->target(), DdsImage::Target::Texture3D);
    EXPECT_EQ(image->depth(), 4u);

    DdsFile array;
    array.dx10 = true;
    array.dxgi = 71;
    array.arraySize = 3;
    array.payload = 3 * 8;
    image = DdsImage::decode(array.bytes());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->target(), DdsImage::Target::Texture2DArray);
    EXPECT_EQ(image->layers(), 3u);
}

struct BadDds
{
    const char* name;
    DdsFile file;
    std::size_t cut; // bytes removed from the end
};

class DdsImageRejects : public ::testing::TestWithParam<BadDds>
{
};

TEST_P(DdsImageRejects, Malformed)
{
    auto bytes = GetParam().file.bytes();
    // The cut is capped at the file size, so 1000 on a 136-byte file leaves nothing instead of
    // wrapping the unsigned subtraction.
    bytes.resize(bytes.size() - std::min(bytes.size(), GetParam().cut));
    EXPECT_FALSE(DdsImage::decode(bytes));
}

namespace {

// Starts from a header and payload that agree, so a case fails for its own change or cut.
DdsFile with(void (*change)(DdsFile&))
{
    DdsFile file;
    file.payload = 8;
    change(file);
    return file;
}

} // namespace

// HeaderOnlyHalf keeps 56 of 136 bytes, which ends inside the header. TooManyMips asks for 9
// levels where a 4x4 image has only 3. The last argument names the tests, so names must be unique
// and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Cases, DdsImageRejects,
    ::testing::Values(
        BadDds{"TruncatedPixels", with([](DdsFile&) {}), 1}, BadDds{"HeaderOnlyHalf", with([](DdsFile&) {}), 80},
        BadDds{"Empty", with([](DdsFile&) {}), 1000},
        BadDds{"UnknownFourCC", with([](DdsFile& f) { f.fourCC = "ABCD"; }), 0},
        BadDds{"ZeroWidth", with([](DdsFile& f) { f.width = 0; }), 0},
        BadDds{"HugeDeclaredSize", with([](DdsFile& f) { f.width = f.height = 0xFFFFFFF0u; }), 0},
        BadDds{"LyingLargeButInRange", with([](DdsFile& f) { f.width = f.height = 65536; }), 0},
        BadDds{"TooManyMips", with([](DdsFile& f) { f.mipCount = 9; }), 0},
        BadDds{"PartialCube", with([](DdsFile& f) { f.caps2 = 0x200 | 0x400; }), 0},
        BadDds{"HugeArray", with([](DdsFile& f) { f.dx10 = true; f.dxgi = 71; f.arraySize = 0xFFFFFFFFu; }), 0},
        BadDds{"ZeroArray", with([](DdsFile& f) { f.dx10 = true; f.dxgi = 71; f.arraySize = 0; }), 0},
        BadDds{"UnknownDxgi", with([](DdsFile& f) { f.dx10 = true; f.dxgi = 9999; }), 0},
        BadDds{"BadDimension", with([](DdsFile& f) { f.dx10 = true; f.dxgi = 71; f.dimension = 7; }), 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DdsImage, WrongMagic)
{
    DdsFile file;
    file.payload = 8;
    auto bytes = file.bytes();
    bytes[0] = std::byte('X');
    EXPECT_FALSE(DdsImage::decode(bytes));
}
