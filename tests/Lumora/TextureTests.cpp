/*
 * Feeds Texture2D from files, encoded bytes in memory, raw texels and a caller's own pointer, then
 * checks the status, size, format and pixels it publishes. The fixture writes small pictures whose
 * bytes follow a simple formula, so expected values can be worked out by hand. A load starts with
 * setPath, setEncodedImage or setTexels, and its result is read straight after the call, with no
 * waiting. Good input must end in Loaded. Refused input must end in Failed with null data, even
 * when the texture held pixels before.
 */
#include "DdsFile.h"

#include <Lumora/gui/Texture2D.h>

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>
#include <tiffio.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

using Lumora::Texture;
using Lumora::Texture2D;

namespace {

// Test pictures are written here, one folder per test.
class TextureFiles : public ::testing::Test
{
protected:
    // The folder is named after the running test, so different tests can run side by side without
    // touching each other's files. An existing folder of that name is no error for
    // create_directories.
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path() /
                ("lumora-texture-" +
                 std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(m_dir);
    }
    // Removal takes along whatever a test left behind, including the FIFOs, which are unlinked
    // without being opened.
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string file(const std::string& name) const { return (m_dir / name).string(); }

    // Writes an RGBA picture and returns its full path, ready for setPath. PNG is lossless, so the
    // decoded bytes must equal the ones made here.
    std::string png(const std::string& name, int w, int h)
    {
        std::vector<unsigned char> pixels(std::size_t(w) * h * 4);
        // Byte i holds i * 7 modulo 256: byte 5 is 35, and byte 37 is 259 - 256 = 3. Alpha follows
        // the same formula, so pixels are not opaque in general.
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<unsigned char>(i * 7);
        EXPECT_TRUE(stbi_write_png(file(name).c_str(), w, h, 4, pixels.data(), w * 4));
        return file(name);
    }

    // Writes an uncompressed 8-bit TIFF and returns its path. The photometric value and the sample
    // count must agree: the callers here pair RGB with 3 and MINISBLACK with 1.
    std::string tiff(const std::string& name, uint32_t w, uint32_t h, uint16_t photometric, uint16_t samples)
    {
        TIFF* out = TIFFOpen(file(name).c_str(), "w");
        EXPECT_NE(out, nullptr);
        TIFFSetField(out, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(out, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, samples);
        TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(out, TIFFTAG_PHOTOMETRIC, photometric);
        TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // One strip holds the whole picture.
        TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, h);
        std::vector<unsigned char> row(std::size_t(w) * samples);
        for (uint32_t y = 0; y < h; ++y) {
            // Sample i of row y is 10 * y + i, so with three samples row 0 starts 0, 1, 2 and row
            // 1 starts 10, 11, 12. Rows can therefore be told apart when the orientation is
            // checked.
            for (std::size_t i = 0; i < row.size(); ++i)
                row[i] = static_cast<unsigned char>(10 * y + i);
            TIFFWriteScanline(out, row.data(), y, 0);
        }
        // Closing writes the directory out; before that the file is not a complete TIFF for a
        // reader.
        TIFFClose(out);
        return file(name);
    }

    std::string bytes(const std::string& name, const std::vector<std::byte>& content)
    {
        // The stream is a temporary, destroyed at the end of this statement. The file is thus
        // flushed and closed before its path is handed to a reader. Empty content still creates an
        // empty file.
        std::ofstream(file(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
        return file(name);
    }

    std::filesystem::path m_dir;
};

} // namespace

TEST(Texture2D, Defaults)
{
    Texture2D texture;
    // A fresh texture describes one level and one layer but no pixels: the format is undefined and
    // data is null until something is loaded or set.
    EXPECT_EQ(texture.textureType.get(), Texture::TextureType::Texture2D);
    EXPECT_EQ(texture.mipLevels.get(), 1u);
    EXPECT_EQ(texture.arrayLayers.get(), 1u);
    EXPECT_EQ(texture.usage.get(), 6u);
    EXPECT_EQ(texture.format.get(), OxGpu::Format::UNDEFINED);
    EXPECT_EQ(texture.status.get(), Texture::Status::Reset);
    EXPECT_EQ(texture.data.get(), nullptr);
}

TEST_F(TextureFiles, PngLoadsAsRgba)
{
    const std::string path = png("picture.png", 3, 2);
    Texture2D texture;
    texture.setPath(path);
    EXPECT_EQ(texture.status.get(), Texture::Status::Loaded);
    EXPECT_EQ(texture.width.get(), 3u);
    EXPECT_EQ(texture.height.get(), 2u);
    EXPECT_EQ(texture.format.get(), OxGpu::Format::R8G8B8A8_UNORM);
    ASSERT_NE(texture.data.get(), nullptr);
    // 3 * 2 pixels of 4 bytes make 24.
    EXPECT_EQ(texture.dataSize.get(), 24u);
    // Byte 5 is the green of the second pixel, 5 * 7 = 35, which shows that the channels arrive in
    // order and unscaled.
    EXPECT_EQ(texture.data.get()[5], 35);

    // The counter is connected after the first load, so it sees just the second setPath. Setting
    // the path already held must not announce a change.
    int changes = 0;
    texture.changed.connect([&](Texture*) { ++changes; });
    texture.setPath(path);
    EXPECT_EQ(changes, 0);
}

TEST_F(TextureFiles, ChosenFormatSurvivesStbButNotTiff)
{
    // The format is chosen before the path because setPath loads at once. The PNG route keeps that
    // choice, while the TIFF route overwrites it with UNORM.
    Texture2D picture;
    picture.format.set(OxGpu::Format::R8G8B8A8_SRGB);
    picture.setPath(png("srgb.png", 2, 2));
    EXPECT_EQ(picture.format.get(), OxGpu::Format::R8G8B8A8_SRGB);

    Texture2D scan;
    scan.format.set(OxGpu::Format::R8G8B8A8_SRGB);
    scan.setPath(tiff("scan.tif", 2, 2, PHOTOMETRIC_RGB, 3));
    EXPECT_EQ(scan.status.get(), Texture::Status::Loaded);
    EXPECT_EQ(scan.format.get(), OxGpu::Format::R8G8B8A8_UNORM);
}

TEST_F(TextureFiles, RoutingByExtension)
{
    // Upper and mixed case still reach the TIFF reader.
    for (const char* name : {"a.TIF", "b.Tiff"}) {
        Texture2D texture;
        texture.setPath(tiff(name, 2, 3, PHOTOMETRIC_RGB, 3));
        EXPECT_EQ(texture.status.get(), Texture::Status::Loaded) << name;
        EXPECT_EQ(texture.height.get(), 3u);
        EXPECT_EQ(texture.depth.get(), 1u);
        // The file stores three samples per pixel, yet 2 * 3 pixels take 24 bytes, because the
        // reader expands them to four channels.
        EXPECT_EQ(texture.dataSize.get(), 24u);
        // The first pixel is the first three samples of the top row, opaque.
        EXPECT_EQ(texture.data.get()[0], 0);
        // The bottom row starts 20, 21, 22, so a picture delivered upside down would fail here.
        EXPECT_EQ(texture.data.get()[1], 1);
        EXPECT_EQ(texture.data.get()[2], 2);
        EXPECT_EQ(texture.data.get()[3], 255);
    }
    // Only the exact lower-case ".dds" goes to the DDS reader; ".DDS" reaches stb_image and fails.
    DdsFile dds;
    // The same content loads under a lower-case extension in
    // ReplacingThePathReleasesThePreviousPixels, so here the name alone causes the failure.
    dds.payload = 8;
    Texture2D upper;
    upper.setPath(bytes("c.DDS", dds.bytes()));
    EXPECT_EQ(upper.status.get(), Texture::Status::Failed);
    EXPECT_EQ(upper.data.get(), nullptr);
}

TEST_F(TextureFiles, GreyscaleTiffStillLoadsAsRgba)
{
    Texture2D texture;
    texture.setPath(tiff("grey.tif", 2, 2, PHOTOMETRIC_MINISBLACK, 1));
    EXPECT_EQ(texture.status.get(), Texture::Status::Loaded);
    ASSERT_NE(texture.data.get(), nullptr);
    // Byte 4 starts the second pixel. Equal red and green show that the single grey sample was
    // copied across the channels, and byte 7 is the alpha that was filled in.
    EXPECT_EQ(texture.data.get()[4], texture.data.get()[5]);
    EXPECT_EQ(texture.data.get()[7], 255);
}

TEST_F(TextureFiles, DdsShapes)
{
    DdsFile plain;
    plain.width = 8;
    plain.height = 8;
    plain.mipCount = 4;
    // At 8 bytes per 4x4 block, the 8x8 level takes 4 blocks or 32 bytes. The 4x4, 2x2 and 1x1
    // levels take one block each, so the chain is 32 + 8 + 8 + 8 = 56.
    plain.payload = 56;
    Texture2D texture;
    texture.setPath(bytes("bc1.dds", plain.bytes()));
    EXPECT_EQ(texture.status.get(), Texture::Status::Loaded);
    EXPECT_EQ(texture.mipLevels.get(), 4u);
    EXPECT_EQ(texture.arrayLayers.get(), 1u);
    EXPECT_EQ(uint32_t(texture.format.get()), 131u);
    EXPECT_EQ(texture.dataSize.get(), 56u);

    DdsFile cube;
    cube.caps2 = 0x200 | 0xFC00;
    // The payloads are six times and twice the 8 bytes that are enough for a default DdsFile, so
    // it is the shape that gets refused and not a lack of data.
    cube.payload = 48;
    DdsFile volume;
    volume.caps2 = 0x200000;
    volume.depth = 2;
    volume.payload = 16;
    // The loop variable hides the fixture's file() inside this body. The call to bytes() still
    // works because it looks up file() in its own scope.
    for (auto [name, file] : {std::pair{"cube.dds", cube}, std::pair{"volume.dds", volume}}) {
        Texture2D wrong;
        wrong.setPath(bytes(name, file.bytes()));
        EXPECT_EQ(wrong.status.get(), Texture::Status::Failed) << name;
        EXPECT_EQ(wrong.data.get(), nullptr) << name;
    }
}

TEST_F(TextureFiles, BadInputFailsCleanly)
{
    std::vector<std::byte> truncatedPng;
    {
        const std::string good = png("good.png", 16, 16);
        std::ifstream in(good, std::ios::binary);
        std::vector<char> all((std::istreambuf_iterator<char>(in)), {});
        // Keeping the first half leaves the PNG signature intact, so the decoder starts on the
        // picture and runs out of data later.
        for (std::size_t i = 0; i < all.size() / 2; ++i)
            truncatedPng.push_back(std::byte(all[i]));
    }
    DdsFile lyingDds;
    // Even at half a byte per texel, 4096 * 4096 texels need 8 MiB, and the payload has 64 bytes.
    // The reader has to compare the declared size with what is there.
    lyingDds.width = lyingDds.height = 4096;
    lyingDds.payload = 64;
    // A TIFF header whose first directory lies far past the end of the file.
    const std::vector<std::byte> lyingTiff = {std::byte('I'),  std::byte('I'),  std::byte(42),
                                              std::byte(0),    std::byte(0xff), std::byte(0xff),
                                              std::byte(0xff), std::byte(0x7f)};
    // The same bytes are used under .jpg and .dds, so two different readers have to reject them.
    const std::vector<std::byte> garbage(100, std::byte(0x5a));

    const std::pair<std::string, std::vector<std::byte>> cases[] = {
        {"truncated.png", truncatedPng}, {"garbage.jpg", garbage}, {"lying.dds", lyingDds.bytes()},
        {"garbage.dds", garbage},        {"lying.tif", lyingTiff}, {"empty.tiff", {}},
    };
    const std::string loadable = png("loadable.png", 2, 2);
    // Each fails over a texture that held pixels: the size of those goes with them.
    const auto expectFailure = [&](const std::string& path) {
        // Loading a good 2x2 picture first gives 16 bytes to lose; on an empty texture the zero
        // size would prove nothing. A failed ASSERT leaves just this lambda, so the remaining
        // cases still run.
        Texture2D texture;
        texture.setPath(loadable);
        ASSERT_EQ(texture.dataSize.get(), 16u);
        texture.setPath(path);
        EXPECT_EQ(texture.status.get(), Texture::Status::Failed) << path;
        EXPECT_EQ(texture.data.get(), nullptr) << path;
        EXPECT_EQ(texture.dataSize.get(), 0u) << path;
    };
    for (const auto& [name, content] : cases)
        expectFailure(bytes(name, content));
    // No file of this name was written, and a missing file must end in the same state as a damaged
    // one.
    expectFailure(file("missing.png"));
}

TEST_F(TextureFiles, HugeDeclaredTiffIsRefusedWithoutAllocating)
{
    TIFF* out = TIFFOpen(file("huge.tif").c_str(), "w");
    ASSERT_NE(out, nullptr);
    // As RGBA this would take 60000 * 60000 * 4 = 14,400,000,000 bytes, which does not fit in 32
    // bits either. A size computed in 32-bit arithmetic would wrap to a smaller number.
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, 60000u);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, 60000u);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, 1u);
    std::vector<unsigned char> row(60000, 1);
    // With one row per strip, writing a single row keeps the file small while its header still
    // declares 60000 rows.
    TIFFWriteScanline(out, row.data(), 0, 0);
    TIFFClose(out);

    Texture2D texture;
    texture.setPath(file("huge.tif"));
    EXPECT_EQ(texture.status.get(), Texture::Status::Failed);
    EXPECT_EQ(texture.data.get(), nullptr);
}

TEST_F(TextureFiles, PixelsStayValidUntilTheListenersKnowOfTheEnd)
{
    auto texture = std::make_unique<Texture2D>();
    texture->setPath(png("kept.png", 2, 1));
    std::uint8_t seen = 0;
    // The listener reads through the pointer during destruction. Were the pixels freed before the
    // signal, this would touch released memory.
    texture->aboutToBeDestroyed.connect([&](Texture* t) { seen = t->data.get()[1]; });
    // The expected byte is 1 * 7 = 7, which differs from the initial 0 of seen, so a listener that
    // was never called fails the test too.
    const std::uint8_t expected = texture->data.get()[1];
    texture.reset();
    EXPECT_EQ(seen, expected);
}

TEST_F(TextureFiles, ReplacingThePathReleasesThePreviousPixels)
{
    Texture2D texture;
    texture.setPath(png("first.png", 2, 2));
    // Together the four loads go from PNG to TIFF to DDS and back to PNG, so pixels from each
    // reader are replaced once by those of another.
    texture.setPath(tiff("second.tif", 2, 2, PHOTOMETRIC_RGB, 3));
    EXPECT_EQ(texture.status.get(), Texture::Status::Loaded);
    DdsFile dds;
    dds.payload = 8;
    texture.setPath(bytes("third.dds", dds.bytes()));
    EXPECT_EQ(texture.status.get(), Texture::Status::Loaded);
    texture.setPath(png("fourth.png", 1, 1));
    EXPECT_EQ(texture.dataSize.get(), 4u);
    // The sanitizer build checks that each owner's bytes were released its own way.
}

TEST_F(TextureFiles, DevicesAndFifosFailAtOnce)
{
    // Each reader would otherwise wait for a writer to the FIFO or read the device without end.
    std::vector<std::string> paths = {"/dev/zero"};
    // The names carry the extensions of the three readers, so a check made in just one of them
    // would not be enough.
    for (const char* name : {"pipe.png", "pipe.tif", "pipe.dds"}) {
        ASSERT_EQ(::mkfifo(file(name).c_str(), 0600), 0);
        paths.push_back(file(name));
    }
    for (const std::string& path : paths) {
        Texture2D texture;
        texture.setPath(path);
        EXPECT_EQ(texture.status.get(), Texture::Status::Failed) << path;
        EXPECT_EQ(texture.data.get(), nullptr) << path;
    }
}

namespace {

std::vector<std::uint8_t> contentOf(const std::string& path)
{
    // Binary mode and stream buffer iterators keep the bytes as they are, white space included. A
    // file that cannot be opened gives an empty vector.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::uint8_t> pixelsOf(const Texture& texture)
{
    // Copies dataSize bytes, so data and dataSize must belong together when this is called.
    return {texture.data.get(), texture.data.get() + texture.dataSize.get()};
}

} // namespace

TEST_F(TextureFiles, EncodedImagesInMemoryDecodeAsTheirFilesDo)
{
    DdsFile dds;
    dds.payload = 8;
    const std::vector<std::byte> ddsBytes = dds.bytes();
    const std::string ddsFile = bytes("d.dds", ddsBytes);
    // The hint picks the reader whatever its case; the name becomes the path.
    const std::pair<std::string, std::string> cases[] = {
        {png("p.png", 3, 2), "png"}, {tiff("t.tif", 2, 3, PHOTOMETRIC_RGB, 3), "TIF"}, {ddsFile, "dds"}};
    for (const auto& [path, hint] : cases) {
        Texture2D fromFile;
        fromFile.setPath(path);
        ASSERT_EQ(fromFile.status.get(), Texture::Status::Loaded) << path;

        Texture2D embedded;
        // The name refers to no file on disk, so the pixels can come just from the bytes passed
        // in.
        embedded.setEncodedImage("model.glb:*0", contentOf(path), hint);
        EXPECT_EQ(embedded.status.get(), Texture::Status::Loaded) << hint;
        EXPECT_EQ(embedded.path.get(), "model.glb:*0");
        EXPECT_EQ(embedded.width.get(), fromFile.width.get()) << hint;
        EXPECT_EQ(embedded.height.get(), fromFile.height.get()) << hint;
        EXPECT_EQ(embedded.format.get(), fromFile.format.get()) << hint;
        EXPECT_EQ(pixelsOf(embedded), pixelsOf(fromFile)) << hint;
    }

    Texture2D garbage;
    garbage.setEncodedImage("model.glb:*1", std::vector<std::uint8_t>(64, 0x5a), "jpg");
    EXPECT_EQ(garbage.status.get(), Texture::Status::Failed);
    EXPECT_EQ(garbage.data.get(), nullptr);
}

TEST(Texture2D, TexelsAreTakenAsTheyAre)
{
    // Two RGBA pixels, 2 * 1 * 4 = 8 bytes, which is exactly what the first call needs.
    const std::vector<std::uint8_t> rgba = {1, 2, 3, 4, 5, 6, 7, 8};
    Texture2D texture;
    texture.setTexels("model.fbx:*0", 2, 1, rgba);
    EXPECT_EQ(texture.status.get(), Texture::Status::Loaded);
    EXPECT_EQ(texture.width.get(), 2u);
    EXPECT_EQ(texture.height.get(), 1u);
    EXPECT_EQ(texture.format.get(), OxGpu::Format::R8G8B8A8_UNORM);
    EXPECT_EQ(pixelsOf(texture), rgba);

    // Too few bytes for the size: nothing is read past them.
    texture.setTexels("model.fbx:*1", 2, 2, rgba);
    // A 2x2 picture needs 16 bytes and 8 were given. The pixels of the earlier, successful call
    // must be gone as well.
    EXPECT_EQ(texture.status.get(), Texture::Status::Failed);
    EXPECT_EQ(texture.data.get(), nullptr);
}

TEST(Texture2D, OutsideMemoryIsNeverFreed)
{
    // The array lives on the stack, so any attempt to free it would be an error. It is declared
    // before the texture and thus outlives it, which covers the texture's destructor as well as
    // the switches to null and back.
    std::uint8_t pixels[16] = {};
    Texture2D texture;
    texture.data.set(pixels);
    texture.data.set(nullptr);
    texture.data.set(pixels);
    EXPECT_EQ(texture.data.get(), pixels);
}
