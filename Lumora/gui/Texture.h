#pragma once

#include <OxFoundation/Object.h>
#include <OxGpu/Enums.h>
#include <OxGpu/Format.h>
#include <OxGpu/MemoryHandle.h>
#include <bindings/Property.h>
#include <bindings/Signal.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace spdlog {
class logger;
}

namespace Lumora {

class DdsImage;

// The scene-side description of one GPU texture: shape, format, sampler settings and the pixel
// bytes, with the file they came from. The render core rebuilds or re-uploads the GPU texture
// whenever `changed` fires.
class Texture : public OxFoundation::Object
{
public:
    enum class TextureType : uint32_t { Texture1D = 0, Texture2D = 1, Texture3D = 2, Cube = 3 };
    enum class Status : uint32_t { Reset = 0, Loading = 1, Loaded = 2, Failed = 3 };
    enum class AddressMode : uint32_t {
        Repeat = 0,
        MirroredRepeat = 1,
        ClampToEdge = 2,
        ClampToBorder = 3,
        MirrorClampToEdge = 4
    };

    ~Texture() override;

    OxBindings::Property<TextureType> textureType;
    OxBindings::Property<std::string> path;
    OxBindings::Property<Status> status{Status::Reset};
    // Who owns these bytes is recorded inside the texture; they stay valid until `data` changes.
    OxBindings::Property<std::uint8_t*> data{nullptr};
    // Bytes behind `data`, so an upload can refuse data shorter than the texture's size needs.
    // Whoever sets `data` from outside memory sets this too.
    OxBindings::Property<std::uint64_t> dataSize{0};
    OxBindings::Property<uint32_t> width{0};
    OxBindings::Property<uint32_t> height{0};
    OxBindings::Property<uint32_t> depth{0};
    OxBindings::Property<uint32_t> mipLevels{1};
    OxBindings::Property<uint32_t> arrayLayers{1};
    OxBindings::Property<OxGpu::Format> format{OxGpu::Format::UNDEFINED};
    OxBindings::Property<AddressMode> addressModeU{AddressMode::Repeat};
    OxBindings::Property<AddressMode> addressModeV{AddressMode::Repeat};
    OxBindings::Property<AddressMode> addressModeW{AddressMode::Repeat};
    // For the min and mag filters 1 and 2 mean nearest, anything else linear; for the mipmap
    // filter 1 means nearest, anything else linear.
    OxBindings::Property<uint32_t> mipmapFilter{0};
    OxBindings::Property<uint32_t> minificationFilter{0};
    OxBindings::Property<uint32_t> magnificationFilter{0};
    OxBindings::Property<OxGpu::Flags> usage{6};
    OxBindings::Property<bool> exportable{false};
    OxBindings::Property<OxGpu::MemoryHandle> externalMemoryHandle;

    OxBindings::Signal<Texture*> changed;
    OxBindings::Signal<Texture*> aboutToBeDestroyed;

    // Loads the file at once when the path differs from the current one; `status` ends at
    // Loaded or Failed. Setting `path` directly loads nothing.
    void setPath(std::string newPath);

    virtual bool loadTexture(const std::string& filePath) = 0;

    bool loadGLITexture(const std::string& filePath);
    bool loadStbTexture(const std::vector<std::uint8_t>& bytes);

protected:
    explicit Texture(TextureType type);

    // The DDS container held in bytes, logged under `name` when it is not one.
    bool decodeDds(const std::vector<std::uint8_t>& bytes, const std::string& name);

    enum class PixelOwner { None = 0, Stb = 1, Dds = 2, Vector = 3 };

    // Hands `data` bytes owned by this texture; releases what it pointed to before.
    void setOwnedData(std::uint8_t* bytes, std::uint64_t size, PixelOwner owner);
    void releasePixels();

    std::shared_ptr<spdlog::logger> m_logger;
    std::unique_ptr<DdsImage> m_decoded;
    PixelOwner m_pixelOwner = PixelOwner::None;
    std::vector<std::uint8_t> m_pixels;
};

} // namespace Lumora
