/*
 * Decodes a DDS file from memory into an image description and a copy of its texel bytes.
 * DdsImage::decode reads the fixed header in file order through a bounds-checked Reader, maps the
 * pixel format to a Vulkan format and settles the target, layers and faces. It then checks extents
 * and mip count, and adds up the level sizes to learn how much payload is needed. Unsupported or
 * inconsistent input yields an empty optional, and nothing is copied until the payload is known to
 * fit.
 */
#include "DdsImage.h"

#include <vulkan/vulkan_core.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace Lumora {

namespace {

constexpr uint32_t kMagic = 0x20534444; // "DDS "
constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kPixelFormatSize = 32;
constexpr std::size_t kDx10HeaderSize = 20;

constexpr uint32_t kFlagMipMapCount = 0x20000;
constexpr uint32_t kFlagDepth = 0x800000;
constexpr uint32_t kPixelAlpha = 0x1;
constexpr uint32_t kPixelFourCC = 0x4;
constexpr uint32_t kPixelRgb = 0x40;
constexpr uint32_t kPixelLuminance = 0x20000;
constexpr uint32_t kPixelAlphaOnly = 0x2;
constexpr uint32_t kCaps2Cubemap = 0x200;
// Six bits, one for each cube face.
constexpr uint32_t kCaps2AllFaces = 0xFC00;
constexpr uint32_t kCaps2Volume = 0x200000;
constexpr uint32_t kDx10MiscCube = 0x4;

// Far beyond any texture a GPU takes; keeps every size computation inside 64 bits.
constexpr uint32_t kMaxExtent = 1u << 16;
// Together with kMaxExtent this limits the header values before they enter the size arithmetic.
constexpr uint32_t kMaxLayers = 2048;

// The first character lands in the lowest byte, matching a little-endian read of the file:
// 'D','X','T','1' gives 0x31545844. The uint8_t casts keep negative chars from spreading sign
// bits.
constexpr uint32_t fourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

struct PixelFormat
{
    uint32_t flags;
    uint32_t fourCC;
    uint32_t bitCount;
    uint32_t masks[4]; // red, green, blue, alpha
};

// Describes storage in square blocks; an uncompressed texel is a block with edge 1. The default
// blockBytes of 0 marks an unsupported format, which decode rejects.
struct FormatInfo
{
    uint32_t format = 0;
    uint32_t blockEdge = 1;
    uint32_t blockBytes = 0;
};

// A forward cursor over borrowed bytes, which must outlive it. m_offset never exceeds the size, so
// the subtractions below cannot wrap.
class Reader
{
public:
    explicit Reader(std::span<const std::byte> bytes) : m_bytes(bytes) {}

    bool u32(uint32_t& value)
    {
        if (m_bytes.size() - m_offset < 4)
            return false;
        // memcpy copes with unaligned data. The value is taken in host byte order, so the
        // little-endian file fields need a little-endian host.
        std::memcpy(&value, m_bytes.data() + m_offset, 4);
        m_offset += 4;
        return true;
    }
    bool skip(std::size_t count)
    {
        if (m_bytes.size() - m_offset < count)
            return false;
        m_offset += count;
        return true;
    }
    std::size_t remaining() const { return m_bytes.size() - m_offset; }
    const std::byte* position() const { return m_bytes.data() + m_offset; }

private:
    std::span<const std::byte> m_bytes;
    std::size_t m_offset = 0;
};

FormatInfo compressed(uint32_t format, uint32_t blockBytes)
{
    return {format, 4, blockBytes};
}

FormatInfo plain(uint32_t format, uint32_t bytesPerTexel)
{
    return {format, 1, bytesPerTexel};
}

// Maps the DXGI number of the extended header to a Vulkan format and its block size, keeping sRGB
// and linear variants apart: 71 is linear BC1 with 8 bytes per 4x4 block, 72 its sRGB twin.
FormatInfo formatFromDxgi(uint32_t dxgi)
{
    switch (dxgi) {
    case 2: return plain(VK_FORMAT_R32G32B32A32_SFLOAT, 16);
    case 10: return plain(VK_FORMAT_R16G16B16A16_SFLOAT, 8);
    case 11: return plain(VK_FORMAT_R16G16B16A16_UNORM, 8);
    case 16: return plain(VK_FORMAT_R32G32_SFLOAT, 8);
    case 24: return plain(VK_FORMAT_A2B10G10R10_UNORM_PACK32, 4);
    case 28: return plain(VK_FORMAT_R8G8B8A8_UNORM, 4);
    case 29: return plain(VK_FORMAT_R8G8B8A8_SRGB, 4);
    case 34: return plain(VK_FORMAT_R16G16_SFLOAT, 4);
    case 35: return plain(VK_FORMAT_R16G16_UNORM, 4);
    case 41: return plain(VK_FORMAT_R32_SFLOAT, 4);
    case 49: return plain(VK_FORMAT_R8G8_UNORM, 2);
    case 54: return plain(VK_FORMAT_R16_SFLOAT, 2);
    case 56: return plain(VK_FORMAT_R16_UNORM, 2);
    case 61: return plain(VK_FORMAT_R8_UNORM, 1);
    case 71: return compressed(VK_FORMAT_BC1_RGBA_UNORM_BLOCK, 8);
    case 72: return compressed(VK_FORMAT_BC1_RGBA_SRGB_BLOCK, 8);
    case 74: return compressed(VK_FORMAT_BC2_UNORM_BLOCK, 16);
    case 75: return compressed(VK_FORMAT_BC2_SRGB_BLOCK, 16);
    case 77: return compressed(VK_FORMAT_BC3_UNORM_BLOCK, 16);
    case 78: return compressed(VK_FORMAT_BC3_SRGB_BLOCK, 16);
    case 80: return compressed(VK_FORMAT_BC4_UNORM_BLOCK, 8);
    case 81: return compressed(VK_FORMAT_BC4_SNORM_BLOCK, 8);
    case 83: return compressed(VK_FORMAT_BC5_UNORM_BLOCK, 16);
    case 84: return compressed(VK_FORMAT_BC5_SNORM_BLOCK, 16);
    case 85: return plain(VK_FORMAT_R5G6B5_UNORM_PACK16, 2);
    case 87: return plain(VK_FORMAT_B8G8R8A8_UNORM, 4);
    case 91: return plain(VK_FORMAT_B8G8R8A8_SRGB, 4);
    case 95: return compressed(VK_FORMAT_BC6H_UFLOAT_BLOCK, 16);
    case 96: return compressed(VK_FORMAT_BC6H_SFLOAT_BLOCK, 16);
    case 98: return compressed(VK_FORMAT_BC7_UNORM_BLOCK, 16);
    case 99: return compressed(VK_FORMAT_BC7_SRGB_BLOCK, 16);
    default: return {};
    }
}

bool masksAre(const PixelFormat& pf, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return pf.masks[0] == r && pf.masks[1] == g && pf.masks[2] == b && pf.masks[3] == a;
}

// Identifies formats of files without the extended header. A four-character code takes precedence,
// then RGB masks, luminance and alpha-only. The old header cannot express sRGB, so no sRGB format
// is returned from here.
FormatInfo formatFromLegacy(const PixelFormat& pf)
{
    if (pf.flags & kPixelFourCC) {
        switch (pf.fourCC) {
        case fourCC('D', 'X', 'T', '1'):
            return compressed((pf.flags & kPixelAlpha) ? VK_FORMAT_BC1_RGBA_UNORM_BLOCK : VK_FORMAT_BC1_RGB_UNORM_BLOCK, 8);
        // DXT2 and DXT4 differ from DXT3 and DXT5 in having premultiplied alpha; the block layout
        // is the same, and the distinction is not passed on.
        case fourCC('D', 'X', 'T', '2'):
        case fourCC('D', 'X', 'T', '3'): return compressed(VK_FORMAT_BC2_UNORM_BLOCK, 16);
        case fourCC('D', 'X', 'T', '4'):
        case fourCC('D', 'X', 'T', '5'): return compressed(VK_FORMAT_BC3_UNORM_BLOCK, 16);
        case fourCC('A', 'T', 'I', '1'):
        case fourCC('B', 'C', '4', 'U'): return compressed(VK_FORMAT_BC4_UNORM_BLOCK, 8);
        case fourCC('B', 'C', '4', 'S'): return compressed(VK_FORMAT_BC4_SNORM_BLOCK, 8);
        case fourCC('A', 'T', 'I', '2'):
        case fourCC('B', 'C', '5', 'U'): return compressed(VK_FORMAT_BC5_UNORM_BLOCK, 16);
        case fourCC('B', 'C', '5', 'S'): return compressed(VK_FORMAT_BC5_SNORM_BLOCK, 16);
        // Direct3D format numbers stored in the four-character code.
        case 36: return plain(VK_FORMAT_R16G16B16A16_UNORM, 8);
        case 111: return plain(VK_FORMAT_R16_SFLOAT, 2);
        case 112: return plain(VK_FORMAT_R16G16_SFLOAT, 4);
        case 113: return plain(VK_FORMAT_R16G16B16A16_SFLOAT, 8);
        case 114: return plain(VK_FORMAT_R32_SFLOAT, 4);
        case 115: return plain(VK_FORMAT_R32G32_SFLOAT, 8);
        case 116: return plain(VK_FORMAT_R32G32B32A32_SFLOAT, 16);
        default: return {};
        }
    }
    // Zero when the alpha flag is absent. masksAre still compares the stored alpha mask, so in the
    // RGB cases a nonzero mask without the flag matches nothing.
    const uint32_t alpha = (pf.flags & kPixelAlpha) ? pf.masks[3] : 0;
    if (pf.flags & kPixelRgb) {
        switch (pf.bitCount) {
        case 32:
            // Masks apply to the little-endian word, so red in 0xff is the first byte in memory,
            // giving R8G8B8A8. With red in 0xff0000 blue comes first, giving B8G8R8A8.
            if (masksAre(pf, 0xff, 0xff00, 0xff0000, alpha) && (alpha == 0 || alpha == 0xff000000))
                return plain(VK_FORMAT_R8G8B8A8_UNORM, 4);
            if (masksAre(pf, 0xff0000, 0xff00, 0xff, alpha) && (alpha == 0 || alpha == 0xff000000))
                return plain(VK_FORMAT_B8G8R8A8_UNORM, 4);
            if (masksAre(pf, 0x3ff, 0xffc00, 0x3ff00000, alpha) && (alpha == 0 || alpha == 0xc0000000))
                return plain(VK_FORMAT_A2B10G10R10_UNORM_PACK32, 4);
            if (masksAre(pf, 0xffff, 0xffff0000, 0, 0))
                return plain(VK_FORMAT_R16G16_UNORM, 4);
            return {};
        case 24:
            if (masksAre(pf, 0xff0000, 0xff00, 0xff, 0))
                return plain(VK_FORMAT_B8G8R8_UNORM, 3);
            if (masksAre(pf, 0xff, 0xff00, 0xff0000, 0))
                return plain(VK_FORMAT_R8G8B8_UNORM, 3);
            return {};
        case 16:
            if (masksAre(pf, 0xf800, 0x7e0, 0x1f, 0))
                return plain(VK_FORMAT_R5G6B5_UNORM_PACK16, 2);
            if (masksAre(pf, 0x7c00, 0x3e0, 0x1f, alpha) && (alpha == 0 || alpha == 0x8000))
                return plain(VK_FORMAT_A1R5G5B5_UNORM_PACK16, 2);
            return {};
        default: return {};
        }
    }
    if (pf.flags & kPixelLuminance) {
        // Luminance is stored in the red channel, and in the two-channel case alpha goes to green.
        if (pf.bitCount == 8 && pf.masks[0] == 0xff)
            return plain(VK_FORMAT_R8_UNORM, 1);
        if (pf.bitCount == 16 && pf.masks[0] == 0xffff)
            return plain(VK_FORMAT_R16_UNORM, 2);
        if (pf.bitCount == 16 && pf.masks[0] == 0xff && alpha == 0xff00)
            return plain(VK_FORMAT_R8G8_UNORM, 2);
        return {};
    }
    if ((pf.flags & kPixelAlphaOnly) && pf.bitCount == 8)
        return plain(VK_FORMAT_R8_UNORM, 1);
    return {};
}

// Halves per level but stops at 1: an extent of 5 gives 5, 2, 1, 1. The level must stay below 32
// for the shift to be defined; decode limits it to the full chain.
uint32_t mipExtent(uint32_t extent, uint32_t level)
{
    return std::max<uint32_t>(1, extent >> level);
}

} // namespace

// Rounds width and height up to whole blocks, while depth counts single slices. A 10x6 BC1 image
// takes 3x2 blocks, 48 bytes, at level 0; level 1 is 5x3 and takes 2x1 blocks, 16 bytes.
std::size_t DdsImage::levelSize(uint32_t level) const
{
    const uint64_t w = (uint64_t(mipExtent(m_width, level)) + m_blockEdge - 1) / m_blockEdge;
    const uint64_t h = (uint64_t(mipExtent(m_height, level)) + m_blockEdge - 1) / m_blockEdge;
    return std::size_t(w * h * mipExtent(m_depth, level) * m_blockBytes);
}

std::optional<DdsImage> DdsImage::decode(std::span<const std::byte> bytes)
{
    Reader reader(bytes);
    uint32_t magic = 0;
    uint32_t headerSize = 0;
    uint32_t flags = 0;
    DdsImage image;
    uint32_t pitch = 0;
    uint32_t mipCount = 0;
    // The reads must keep this order, as each one advances the cursor; height precedes width in
    // the file. The skip passes over the eleven reserved words.
    if (!reader.u32(magic) || magic != kMagic || !reader.u32(headerSize) || headerSize != kHeaderSize ||
        !reader.u32(flags) || !reader.u32(image.m_height) || !reader.u32(image.m_width) || !reader.u32(pitch) ||
        !reader.u32(image.m_depth) || !reader.u32(mipCount) || !reader.skip(11 * 4))
        return std::nullopt;

    PixelFormat pf{};
    uint32_t pfSize = 0;
    if (!reader.u32(pfSize) || pfSize != kPixelFormatSize || !reader.u32(pf.flags) || !reader.u32(pf.fourCC) ||
        !reader.u32(pf.bitCount))
        return std::nullopt;
    for (uint32_t& mask : pf.masks) {
        if (!reader.u32(mask))
            return std::nullopt;
    }
    uint32_t caps = 0;
    uint32_t caps2 = 0;
    // With the last three words skipped the cursor stands at byte 128, where the extended header
    // or the texels begin.
    if (!reader.u32(caps) || !reader.u32(caps2) || !reader.skip(3 * 4))
        return std::nullopt;

    FormatInfo format;
    image.m_layers = 1;
    image.m_faces = 1;
    if ((pf.flags & kPixelFourCC) && pf.fourCC == fourCC('D', 'X', '1', '0')) {
        uint32_t dxgi = 0;
        uint32_t dimension = 0;
        uint32_t misc = 0;
        uint32_t arraySize = 0;
        if (!reader.u32(dxgi) || !reader.u32(dimension) || !reader.u32(misc) || !reader.u32(arraySize) ||
            !reader.skip(4))
            return std::nullopt;
        format = formatFromDxgi(dxgi);
        // For cubes this counts whole cubes: an array size of 2 with 6 faces means 12 images in
        // the payload.
        image.m_layers = arraySize;
        switch (dimension) {
        case 2:
            image.m_target = arraySize > 1 ? Target::Texture1DArray : Target::Texture1D;
            // Height and depth are overwritten for 1D images, so whatever the header holds there
            // cannot enlarge the sizes.
            image.m_height = 1;
            image.m_depth = 1;
            break;
        case 3:
            if (misc & kDx10MiscCube) {
                image.m_target = arraySize > 1 ? Target::CubeArray : Target::Cube;
                image.m_faces = 6;
            } else {
                image.m_target = arraySize > 1 ? Target::Texture2DArray : Target::Texture2D;
            }
            image.m_depth = 1;
            break;
        case 4:
            image.m_target = Target::Texture3D;
            // Volumes have no array form here, so any other count is refused.
            if (arraySize != 1)
                return std::nullopt;
            break;
        default: return std::nullopt;
        }
    } else {
        format = formatFromLegacy(pf);
        if (caps2 & kCaps2Cubemap) {
            // Only complete cube maps: a partial one has no sensible layout.
            if ((caps2 & kCaps2AllFaces) != kCaps2AllFaces)
                return std::nullopt;
            image.m_target = Target::Cube;
            image.m_faces = 6;
            image.m_depth = 1;
        } else if ((caps2 & kCaps2Volume) && (flags & kFlagDepth) && image.m_depth > 1) {
            // Reached only if the volume bit, the depth flag and a depth above 1 agree; otherwise
            // the image is treated as 2D and its depth field is ignored.
            image.m_target = Target::Texture3D;
        } else {
            image.m_target = Target::Texture2D;
            image.m_depth = 1;
        }
    }
    if (format.blockBytes == 0)
        return std::nullopt;
    image.m_format = format.format;
    image.m_blockEdge = format.blockEdge;
    image.m_blockBytes = format.blockBytes;

    // Only a volume from the extended header can still have depth 0 here; it counts as one slice.
    if (image.m_depth == 0)
        image.m_depth = 1;
    if (image.m_width == 0 || image.m_height == 0 || image.m_width > kMaxExtent || image.m_height > kMaxExtent ||
        image.m_depth > kMaxExtent || image.m_layers == 0 || image.m_layers > kMaxLayers)
        return std::nullopt;
    if (image.m_target == Target::Cube || image.m_target == Target::CubeArray) {
        if (image.m_width != image.m_height)
            return std::nullopt;
    }

    const uint32_t largest = std::max({image.m_width, image.m_height, image.m_depth});
    // The number of halvings down to 1, including the base: 256 has bit width 9, for levels 256 to
    // 1. A longer chain is refused.
    const uint32_t fullChain = uint32_t(std::bit_width(largest));
    // A mip count without its flag, or a count of 0, means the base level alone.
    image.m_levels = ((flags & kFlagMipMapCount) && mipCount > 0) ? mipCount : 1;
    if (image.m_levels > fullChain)
        return std::nullopt;

    // Every size below is bounded by kMaxExtent^3 * 16 bytes per level, far inside 64 bits;
    // the sum is checked against what the file really holds before anything is copied.
    uint64_t perFace = 0;
    for (uint32_t level = 0; level < image.m_levels; ++level)
        perFace += image.levelSize(level);
    const uint64_t faces = uint64_t(image.m_layers) * image.m_faces;
    // Dividing instead of multiplying keeps the test free of overflow. With 48 bytes per face and
    // 100 left, 100 / 48 = 2, so six faces are refused. The perFace == 0 test must come before the
    // division.
    if (perFace == 0 || perFace > reader.remaining() || faces > reader.remaining() / perFace)
        return std::nullopt;
    const std::size_t total = std::size_t(perFace * faces);
    // Copies the payload in file order, so the image does not depend on the input span. Bytes
    // after the total are ignored.
    image.m_bytes.assign(reader.position(), reader.position() + total);
    return image;
}

} // namespace Lumora
