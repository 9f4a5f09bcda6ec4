#include "Texture2D.h"

#include <Lumora/gui/DdsImage.h>
#include <OxUtils/File.h>
#include <OxUtils/Logging.h>

#include <tiffio.h>

#include <algorithm>
#include <cctype>
#include <new>

namespace Lumora {

namespace {

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// Larger pictures than this are refused before any allocation: 16384 x 16384 RGBA is 1 GiB.
constexpr std::uint64_t kMaxTiffBytes = std::uint64_t(1) << 30;

struct TiffCloser
{
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};

} // namespace

Texture2D::Texture2D() : Texture(TextureType::Texture2D) {}

bool Texture2D::loadTexture(const std::string& filePath)
{
    data.set(nullptr);
    status.set(Status::Loading);
    if (filePath.size() >= 4 && endsWith(filePath, ".dds")) {
        if (!loadGLITexture(filePath)) {
            OX_WARN(m_logger, "Lumora::Texture2D::loadTexture", "Failed to load dds texture {}", filePath);
            return false;
        }
        if (m_decoded->target() != DdsImage::Target::Texture2D) {
            OX_WARN(m_logger, "Lumora::Texture2D::loadTexture", "Wrong Texture Target from GLI Texture for Texture2D");
            // A cube, volume or array would be mistaken for a plain picture later: drop it.
            data.set(nullptr);
            return false;
        }
        return data.get() != nullptr;
    }
    const std::string lower = lowered(filePath);
    if (endsWith(lower, ".tiff") || endsWith(lower, ".tif")) {
        if (!loadTiffTexture(filePath)) {
            OX_WARN(m_logger, "Lumora::Texture2D::loadTexture", "Failed to load TIFF texture {}", filePath);
            return false;
        }
        return data.get() != nullptr;
    }
    OxUtils::File file(filePath);
    if (!file.open(std::ios::in | std::ios::binary)) {
        OX_WARN(m_logger, "Lumora::Texture2D::loadTexture", "Failed to open texture file {}", filePath);
        return false;
    }
    return loadStbTexture(file.readAll());
}

bool Texture2D::loadTiffTexture(const std::string& filePath)
{
    data.set(nullptr);
    std::unique_ptr<TIFF, TiffCloser> tiff(TIFFOpen(filePath.c_str(), "r"));
    if (!tiff) {
        OX_WARN(m_logger, "Lumora::Texture2D::loadTiffTexture", "Failed to open TIFF file {}", filePath);
        return false;
    }
    uint32_t imageWidth = 0;
    uint32_t imageLength = 0;
    uint16_t samplesPerPixel = 0;
    uint16_t bitsPerSample = 0;
    uint16_t photometric = 0;
    TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &imageWidth);
    TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &imageLength);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samplesPerPixel);
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    if (photometric != PHOTOMETRIC_RGB)
        OX_WARN(m_logger, "Lumora::Texture2D::loadTiffTexture",
                "Unsupported photometric interpretation in TIFF file {}, visual rendering might be incorrect",
                filePath);

    width.set(imageWidth);
    height.set(imageLength);
    depth.set(1);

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
        m_pixels.clear();
        return false;
    }
    auto* raster = reinterpret_cast<uint32_t*>(m_pixels.data());
    if (!TIFFReadRGBAImageOriented(tiff.get(), imageWidth, imageLength, raster, ORIENTATION_TOPLEFT, 0)) {
        OX_WARN(m_logger, "Lumora::Texture2D::loadTiffTexture", "Failed to read TIFF image data");
        m_pixels.clear();
        return false;
    }
    for (std::size_t i = 0; i < std::size_t(imageWidth) * imageLength; ++i) {
        const uint32_t abgr = raster[i];
        m_pixels[i * 4 + 0] = std::uint8_t(TIFFGetR(abgr));
        m_pixels[i * 4 + 1] = std::uint8_t(TIFFGetG(abgr));
        m_pixels[i * 4 + 2] = std::uint8_t(TIFFGetB(abgr));
        m_pixels[i * 4 + 3] = std::uint8_t(TIFFGetA(abgr));
    }
    setOwnedData(m_pixels.data(), byteCount, PixelOwner::Vector);
    format.set(OxGpu::Format::R8G8B8A8_UNORM);
    return true;
}

} // namespace Lumora
