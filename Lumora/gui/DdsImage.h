#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace Lumora {

// A decoded DDS file: its shape, its Vulkan format number and every pixel byte, laid out
// layer by layer, face by face, level by level, each level tightly packed.
class DdsImage
{
public:
    enum class Target { Texture1D, Texture1DArray, Texture2D, Texture2DArray, Texture3D, Cube, CubeArray };

    // Nothing when the bytes are no DDS file we can read or when they are shorter than the
    // header says; never reads past the span.
    static std::optional<DdsImage> decode(std::span<const std::byte> bytes);

    Target target() const { return m_target; }
    uint32_t format() const { return m_format; }
    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }
    uint32_t depth() const { return m_depth; }
    uint32_t levels() const { return m_levels; }
    uint32_t layers() const { return m_layers; }
    uint32_t faces() const { return m_faces; }

    const std::byte* data() const { return m_bytes.data(); }
    std::size_t size() const { return m_bytes.size(); }
    // Bytes of one mip level of one face of one layer.
    std::size_t levelSize(uint32_t level) const;

private:
    DdsImage() = default;

    Target m_target = Target::Texture2D;
    uint32_t m_format = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_depth = 0;
    uint32_t m_levels = 0;
    uint32_t m_layers = 0;
    uint32_t m_faces = 0;
    // Block edge in texels (1 for uncompressed formats) and bytes per block or texel.
    uint32_t m_blockEdge = 1;
    uint32_t m_blockBytes = 0;
    std::vector<std::byte> m_bytes;
};

} // namespace Lumora
