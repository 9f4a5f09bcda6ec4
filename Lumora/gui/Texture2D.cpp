/*
 * Fills a two-dimensional texture from a file, from an encoded image in memory or from raw RGBA
 * texels. Files come in through loadTexture and encoded images through setEncodedImage; both let
 * readerFor pick the decoder by suffix and end in the same decoding methods. Old pixels are
 * dropped by setting data to null before m_pixels or m_decoded is refilled, because a change of
 * data releases what the current owner holds. setEncodedImage and setTexels set the final status
 * themselves, while loadTexture returns its result for the caller to record.
 */
#include "Texture2D.h"

#include <Lumora/gui/DdsImage.h>
#include <OxUtils/File.h>
#include <OxUtils/Logging.h>

#include <tiffio.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

namespace Lumora {

namespace {

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string lowered(std::string text)
{
    // The unsigned char parameter matters: tolower is undefined for negative values, which a plain
    // char can hold for non-ASCII letters.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Larger pictures than this are refused before any allocation: 16384 x 16384 RGBA is 1 GiB.
constexpr std::uint64_t kMaxTiffBytes = std::uint64_t(1) << 30;

// Lets the unique_ptr in decodeTiff close the handle on every early return.
struct TiffCloser
{
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

// libtiff reads through these from bytes in memory, so that it never opens a path itself.
struct TiffBytes
{
    const std::uint8_t* bytes;
    toff_t size;
    toff_t position;
};

// Returns at most what is left: with size 100 and position 90, a request for 20 bytes copies 10
// and moves to 100, and the next request returns 0.
tmsize_t readTiffBytes(thandle_t handle, void* buffer, tmsize_t count)
{
    auto* source = static_cast<TiffBytes*>(handle);
    const toff_t left = source->position < source->size ? source->size - source->position : 0;
    const toff_t n = count > 0 ? std::min<toff_t>(left, toff_t(count)) : 0;
    if (n == 0)
        return 0;
    std::memcpy(buffer, source->bytes + source->position, std::size_t(n));
    source->position += n;
    return tmsize_t(n);
}

tmsize_t writeNoTiffBytes(thandle_t, void*, tmsize_t)
{
    return 0;
}

// Offsets wrap like libtiff's own unsigned arithmetic; a position past the end reads nothing.
toff_t seekTiffBytes(thandle_t handle, toff_t offset, int whence)
{
    auto* source = static_cast<TiffBytes*>(handle);
    const toff_t base = whence == SEEK_CUR ? source->position : whence == SEEK_END ? source->size : 0;
    source->position = base + offset;
    return source->position;
}

// The bytes belong to decodeTiff's caller, so there is nothing to release, and 0 reports success.
int closeTiffBytes(thandle_t)
{
    return 0;
}

toff_t sizeOfTiffBytes(thandle_t handle)
{
    return static_cast<TiffBytes*>(handle)->size;
}

// Returning 0 says that no mapping is available, so libtiff uses the read callback.
int mapNoTiffBytes(thandle_t, void**, toff_t*)
{
    return 0;
}

void unmapNoTiffBytes(thandle_t, void*, toff_t) {}

enum class Reader
{
    Dds,
    Tiff,
    Stb
};

// ".dds" exactly (an upper-case suffix goes to stb_image), ".tif" and ".tiff" in any case.
Reader readerFor(const std::string& name)
{
    if (name.size() >= 4 && endsWith(name, ".dds"))
        return Reader::Dds;
    const std::string lower = lowered(name);
    if (endsWith(lower, ".tiff") || endsWith(lower, ".tif"))
        return Reader::Tiff;
    return Reader::Stb;
}

} // namespace

Texture2D::Texture2D() : Texture(TextureType::Texture2D) {}

// The status is left at Loading here; setPath turns the result into Loaded or Failed.
bool Texture2D::loadTexture(const std::string& filePath)
{
    data.set(nullptr);
    status.set(Status::Loading);
    switch (readerFor(filePath)) {
    case Reader::Dds:
        if (!loadGLITexture(filePath)) {
            OX_WARN(m_logger, "Lumora::Texture2D::loadTexture", "Failed to load dds texture {}", filePath);
            return false;
        }
        return isTwoDimensionalDds();
    case Reader::Tiff:
        if (!loadTiffTexture(filePath)) {
            OX_WARN(m_logger, "Lumora::Texture2D::loadTexture", "Failed to load TIFF texture {}", filePath);
            return false;
        }
        return data.get() != nullptr;
    case Reader::Stb:
        break;
    }
    OxUtils::File file(filePath);
    if (!file.open(std::ios::in | std::ios::binary)) {
        OX_WARN(m_logger, "Lumora::Texture2D::loadTexture", "Failed to open texture file {}", filePath);
        return false;
    }
    return loadStbTexture(file.readAll());
}

// Call this only after decodeDds has succeeded, since it reads m_decoded without a null check.
bool Texture2D::isTwoDimensionalDds()
{
    if (m_decoded->target() != DdsImage::Target::Texture2D) {
        OX_WARN(m_logger, "Lumora::Texture2D::loadTexture",
                "Wrong Texture Target from GLI Texture for Texture2D");
        // A cube, volume or array would be mistaken for a plain picture later: drop it.
        data.set(nullptr);
        return false;
    }
    return data.get() != nullptr;
}

bool Texture2D::loadTiffTexture(const std::string& filePath)
{
    data.set(nullptr);
    OxUtils::File file(filePath);
    if (!file.open(std::ios::in | std::ios::binary)) {
        OX_WARN(m_logger, "Lumora::Texture2D::loadTiffTexture", "Failed to open TIFF file {}", filePath);
        return false;
    }
    return decodeTiff(file.readAll(), filePath);
}

bool Texture2D::decodeTiff(const std::vector<std::uint8_t>& bytes, const std::string& name)
{
    // With data already null, the setOwnedData call below finds no old owner to release.
    // Otherwise, after an earlier vector-owned picture, it would clear the m_pixels just filled.
    data.set(nullptr);
    // Declared before the handle so that it outlives it: closing the TIFF still goes through
    // callbacks that are given this object.
    TiffBytes source{bytes.data(), bytes.size(), 0};
    // In the mode, "r" opens for reading and "m" turns memory mapping off.
    std::unique_ptr<TIFF, TiffCloser> tiff(TIFFClientOpen(name.c_str(), "rm", &source, readTiffBytes,
                                                          writeNoTiffBytes, seekTiffBytes, closeTiffBytes,
                                                          sizeOfTiffBytes, mapNoTiffBytes, unmapNoTiffBytes));
    if (!tiff) {
        OX_WARN(m_logger, "Lumora::Texture2D::loadTiffTexture", "Failed to open TIFF file {}", name);
        return false;
    }
    uint32_t imageWidth = 0;
    uint32_t imageLength = 0;
    uint16_t samplesPerPixel = 0;
    uint16_t bitsPerSample = 0;
    uint16_t photometric = 0;
    // A missing tag leaves its variable untouched, so a file without a width keeps 0 and is
    // refused by the byte count check below.
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &imageWidth);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &imageLength);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    // Only a warning: decoding goes on, and libtiff converts what it can to RGBA.
    if (photometric != PHOTOMETRIC_RGB)
        OX_WARN(m_logger, "Lumora::Texture2D::loadTiffTexture",
                "Unsupported photometric interpretation in TIFF file {}, visual rendering might be incorrect",
                name);

    width.set(imageWidth);
    height.set(imageLength);
    depth.set(1);

    // Widened before multiplying: 65536 x 65536 x 4 is 17179869184, which does not fit in 32 bits.
    // At exactly 16384 x 16384 the count equals the limit and is accepted.
    const std::uint64_t byteCount = std::uint64_t(imageWidth) * imageLength * 4;
    bool allocated = byteCount > 0 && byteCount <= kMaxTiffBytes;
    if (allocated) {
        try {
            m_pixels.resize(std::size_t(byteCount));
        } catch (const std::bad_alloc&) {
            allocated = false;
        }
    }
    if (!allocated) {
        OX_WARN(m_logger, "Lumora::Texture2D::loadTiffTexture", "Failed to allocate memory for TIFF image");
        // Cleared by hand, because data is still null and releasePixels would skip the vector.
        m_pixels.clear();
        return false;
    }
    auto* raster = reinterpret_cast<uint32_t*>(m_pixels.data());
    // The orientation puts the top row first, and the final 0 asks libtiff to carry on after a
    // decoding error.
    if (!TIFFReadRGBAImageOriented(tiff.get(), imageWidth, imageLength, raster, ORIENTATION_TOPLEFT, 0)) {
        OX_WARN(m_logger, "Lumora::Texture2D::loadTiffTexture", "Failed to read TIFF image data");
        m_pixels.clear();
        return false;
    }
    // Unpacks in place: pixel i is read whole before its own four bytes are overwritten, so later
    // pixels are untouched. The value 0x80030201 becomes the bytes 01 02 03 80, in R, G, B, A
    // order on any byte order.
    for (std::size_t i = 0; i < std::size_t(imageWidth) * imageLength; ++i) {
        const uint32_t abgr = raster[i];
        m_pixels[i * 4 + 0] = std::uint8_t(TIFFGetR(abgr));
        m_pixels[i * 4 + 1] = std::uint8_t(TIFFGetG(abgr));
        m_pixels[i * 4 + 2] = std::uint8_t(TIFFGetB(abgr));
        m_pixels[i * 4 + 3] = std::uint8_t(TIFFGetA(abgr));
    }
    // From here data points into m_pixels, so resizing the vector would leave it dangling.
    setOwnedData(m_pixels.data(), byteCount, PixelOwner::Vector);
    format.set(OxGpu::Format::R8G8B8A8_UNORM);
    return true;
}

// Shared start of the in-memory loads. Setting path directly starts no file load, so the name
// serves only as a label.
void Texture2D::beginLoadOf(std::string name)
{
    path.set(std::move(name));
    status.set(Status::Reset);
    data.set(nullptr);
    status.set(Status::Loading);
}

void Texture2D::setEncodedImage(std::string name, const std::vector<std::uint8_t>& bytes,
                                const std::string& formatHint)
{
    // The name is copied, not moved, because the decoders and the warning below still use it.
    beginLoadOf(name);
    bool loaded = false;
    // The hint is lowered and given a dot to look like a suffix: "DDS" becomes ".dds" and picks
    // the DDS reader, although a file name ending in ".DDS" would not.
    switch (readerFor("." + lowered(formatHint))) {
    case Reader::Dds:
        // The short circuit keeps isTwoDimensionalDds from running without a decoded container.
        loaded = decodeDds(bytes, name) && isTwoDimensionalDds();
        break;
    case Reader::Tiff:
        loaded = decodeTiff(bytes, name);
        break;
    case Reader::Stb:
        loaded = loadStbTexture(bytes);
        break;
    }
    if (!loaded)
        OX_WARN(m_logger, "Lumora::Texture2D::setEncodedImage", "Failed to decode texture {}", name);
    status.set(loaded ? Status::Loaded : Status::Failed);
}

void Texture2D::setTexels(std::string name, uint32_t texelWidth, uint32_t texelHeight,
                          std::vector<std::uint8_t> rgba)
{
    beginLoadOf(std::move(name));
    const std::uint64_t byteCount = std::uint64_t(texelWidth) * texelHeight * 4;
    // The size must match exactly: 2 x 2 texels need 2 * 2 * 4 = 16 bytes, and 15 or 17 are
    // refused.
    if (byteCount == 0 || rgba.size() != byteCount) {
        OX_WARN(m_logger, "Lumora::Texture2D::setTexels", "{} x {} texels need {} bytes, not {}", texelWidth,
                texelHeight, byteCount, rgba.size());
        status.set(Status::Failed);
        return;
    }
    // This has to follow beginLoadOf, whose release of the old pixels could otherwise clear the
    // new ones. The move also avoids a second copy of the texels.
    m_pixels = std::move(rgba);
    setOwnedData(m_pixels.data(), byteCount, PixelOwner::Vector);
    width.set(texelWidth);
    height.set(texelHeight);
    depth.set(1);
    if (format.get() == OxGpu::Format::UNDEFINED)
        format.set(OxGpu::Format::R8G8B8A8_UNORM);
    status.set(Status::Loaded);
}

} // namespace Lumora
