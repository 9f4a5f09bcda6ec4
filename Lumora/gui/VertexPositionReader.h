#pragma once

#include <OxGpu/Format.h>

#include <glm/vec3.hpp>

#include <cstdint>
#include <cstring>
#include <span>

namespace Lumora {

// Reads three-component positions out of a vertex buffer's CPU bytes, converting integers to
// float by value (not normalised). Mesh data come from files and users, so a vertex whose
// bytes do not lie wholly inside the data is never read.
class VertexPositionReader
{
public:
    // Vertex i starts at byte offset + i * step. An unsupported format or a zero step reads nothing.
    VertexPositionReader(OxGpu::Format format, std::span<const uint8_t> data, uint64_t offset, uint64_t step)
        : m_format(format), m_data(data), m_offset(offset), m_step(step)
    {
        const uint64_t positionBytes = 3 * uint64_t(componentSize(format));
        if (positionBytes == 0 || step == 0 || offset > data.size() || data.size() - offset < positionBytes)
            return;
        m_readableCount = (data.size() - offset - positionBytes) / step + 1;
    }

    // Bytes per component of the seven position formats, 0 for any other format.
    static uint32_t componentSize(OxGpu::Format format)
    {
        switch (format) {
        case OxGpu::Format::R8G8B8_UINT:
        case OxGpu::Format::R8G8B8_SINT:
            return 1;
        case OxGpu::Format::R16G16B16_UINT:
        case OxGpu::Format::R16G16B16_SINT:
            return 2;
        case OxGpu::Format::R32G32B32_UINT:
        case OxGpu::Format::R32G32B32_SINT:
        case OxGpu::Format::R32G32B32_SFLOAT:
            return 4;
        default:
            return 0;
        }
    }

    // Number of leading vertices that can be read.
    uint64_t readableCount() const { return m_readableCount; }

    // False, leaving `position` alone, when the vertex lies outside the data.
    bool read(uint64_t vertex, glm::vec3& position) const
    {
        if (vertex >= m_readableCount)
            return false;
        const uint8_t* bytes = m_data.data() + m_offset + vertex * m_step;
        switch (m_format) {
        case OxGpu::Format::R8G8B8_UINT:
            position = convert<uint8_t>(bytes);
            break;
        case OxGpu::Format::R8G8B8_SINT:
            position = convert<int8_t>(bytes);
            break;
        case OxGpu::Format::R16G16B16_UINT:
            position = convert<uint16_t>(bytes);
            break;
        case OxGpu::Format::R16G16B16_SINT:
            position = convert<int16_t>(bytes);
            break;
        case OxGpu::Format::R32G32B32_UINT:
            position = convert<uint32_t>(bytes);
            break;
        case OxGpu::Format::R32G32B32_SINT:
            position = convert<int32_t>(bytes);
            break;
        default: // only the float format is left: the constructor reads nothing of any other
            position = convert<float>(bytes);
            break;
        }
        return true;
    }

private:
    // Vertex data need not be aligned for the component type, hence memcpy.
    template <typename Component> static glm::vec3 convert(const uint8_t* bytes)
    {
        Component c[3];
        std::memcpy(c, bytes, sizeof(c));
        return glm::vec3(float(c[0]), float(c[1]), float(c[2]));
    }

    OxGpu::Format m_format;
    std::span<const uint8_t> m_data;
    uint64_t m_offset;
    uint64_t m_step;
    uint64_t m_readableCount = 0;
};

} // namespace Lumora
