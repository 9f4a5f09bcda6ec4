/*
 * Manages a texture's pixel bytes and their owner, and decodes DDS containers and stb_image
 * formats into them. Decoders hand their result to setOwnedData, which changes data; that change
 * first releases the old bytes through the handler connected in the constructor. setPath drives a
 * file load through the virtual loadTexture and records the outcome in status. Most property
 * changes are passed on as the changed signal.
 */
#include "Texture.h"

#include <Lumora/gui/DdsImage.h>
#include <OxUtils/File.h>
#include <OxUtils/Logger.h>
#include <OxUtils/Logging.h>

#include <stb/stb_image.h>

#include <cstdlib>

namespace Lumora {

Texture::Texture(TextureType type) : textureType(type)
{
    m_logger = OxUtils::createLogger("texture", spdlog::level::debug);
    // This runs while data still holds the old pointer, which releasePixels needs in order to free
    // it.
    data.valueAboutToChange().connect(
        [this](std::uint8_t* const&, std::uint8_t* const&) { releasePixels(); });
    // No bytes, no size: a failed load must not leave the size of the pixels it dropped.
    data.valueChanged().connect([this](std::uint8_t* const& bytes) {
        if (!bytes)
            dataSize.set(0);
    });
    // Neither status nor dataSize is connected, while one load can emit changed several times as
    // it sets size, format and data.
    const auto announce = [this](const auto&) { changed.emit(this); };
    path.valueChanged().connect(announce);
    data.valueChanged().connect(announce);
    width.valueChanged().connect(announce);
    height.valueChanged().connect(announce);
    depth.valueChanged().connect(announce);
    mipLevels.valueChanged().connect(announce);
    arrayLayers.valueChanged().connect(announce);
    format.valueChanged().connect(announce);
    addressModeU.valueChanged().connect(announce);
    addressModeV.valueChanged().connect(announce);
    addressModeW.valueChanged().connect(announce);
    exportable.valueChanged().connect(announce);
    usage.valueChanged().connect(announce);
}

Texture::~Texture()
{
    // Listeners may still read the pixels while they learn of the end, so they go afterwards.
    aboutToBeDestroyed.emit(this);
    releasePixels();
}

void Texture::setPath(std::string newPath)
{
    // The same path is not loaded again, even if its last load failed.
    if (newPath == path.get())
        return;
    path.set(newPath);
    status.set(Status::Reset);
    const bool loaded = loadTexture(newPath);
    status.set(loaded ? Status::Loaded : Status::Failed);
}

void Texture::releasePixels()
{
    if (m_pixelOwner != PixelOwner::None && data.get() != nullptr) {
        switch (m_pixelOwner) {
        case PixelOwner::Dds:
            m_decoded.reset();
            break;
        case PixelOwner::Vector:
            m_pixels.clear();
            break;
        case PixelOwner::Stb:
            // stb_image allocates with malloc by default, so its pixels go back through free.
            std::free(data.get());
            break;
        case PixelOwner::None:
            break;
        }
    }
    // With no owner recorded, a second call does nothing, and bytes set from outside are not freed
    // here.
    m_pixelOwner = PixelOwner::None;
}

void Texture::setOwnedData(std::uint8_t* bytes, std::uint64_t size, PixelOwner owner)
{
    // The order matters: setting data releases the old bytes under the old owner. If the new owner
    // were recorded first, malloc'ed pixels replaced by DDS ones would be released as a DDS
    // container.
    data.set(bytes);
    m_pixelOwner = bytes ? owner : PixelOwner::None;
    dataSize.set(bytes ? size : 0);
}

bool Texture::loadGLITexture(const std::string& filePath)
{
    OxUtils::File file(filePath);
    if (!file.open(std::ios::in | std::ios::binary)) {
        OX_WARN(m_logger, "Lumora::Texture::loadGLITexture", "Failed to open texture file {}", filePath);
        data.set(nullptr);
        return false;
    }
    return decodeDds(file.readAll(), filePath);
}

bool Texture::decodeDds(const std::vector<std::uint8_t>& bytes, const std::string& name)
{
    auto decoded = DdsImage::decode(std::as_bytes(std::span(bytes.data(), bytes.size())));
    if (!decoded) {
        OX_WARN(m_logger, "Lumora::Texture::loadGLITexture", "Failed to load gli texture {}", name);
        data.set(nullptr);
        return false;
    }
    // Release the previous pixels before the new container takes their place.
    data.set(nullptr);
    m_decoded = std::make_unique<DdsImage>(std::move(*decoded));
    format.set(static_cast<OxGpu::Format>(m_decoded->format()));
    // The pixels stay inside m_decoded and data only points into it, so the container must live as
    // long as data refers to it.
    setOwnedData(const_cast<std::uint8_t*>(reinterpret_cast<const std::uint8_t*>(m_decoded->data())),
                 m_decoded->size(), PixelOwner::Dds);
    arrayLayers.set(m_decoded->layers());
    mipLevels.set(m_decoded->levels());
    width.set(m_decoded->width());
    height.set(m_decoded->height());
    depth.set(m_decoded->depth());
    return true;
}

bool Texture::loadStbTexture(const std::vector<std::uint8_t>& bytes)
{
    status.set(Status::Loading);
    int w = 0;
    int h = 0;
    int channels = 0;
    // Rows stay in the file's order: the process-wide vertical-flip switch is never touched.
    std::uint8_t* pixels = bytes.size() > std::size_t(std::numeric_limits<int>::max())
                               ? nullptr
                               : stbi_load_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels, 4);
    // Four channels were requested whatever the file holds, so a 640 x 480 picture takes 640 * 480
    // * 4 = 1228800 bytes.
    setOwnedData(pixels, pixels ? std::uint64_t(w) * std::uint64_t(h) * 4 : 0, PixelOwner::Stb);
    width.set(pixels ? uint32_t(w) : 0);
    height.set(pixels ? uint32_t(h) : 0);
    // A format chosen before the load is kept; only an undefined one is filled in.
    if (format.get() == OxGpu::Format::UNDEFINED)
        format.set(OxGpu::Format::R8G8B8A8_UNORM);
    return data.get() != nullptr;
}

} // namespace Lumora
