#pragma once

#include <OxFoundation/Object.h>
#include <OxGpu/Format.h>
#include <OxGpu/GraphicsPipelineOptions.h>
#include <OxUtils/ByteArray.h>
#include <bindings/ConnectionHandle.h>
#include <bindings/Property.h>
#include <bindings/Signal.h>

#include <cstdint>
#include <variant>
#include <vector>

namespace Lumora {

class Buffer;

// Geometry for the GPU: vertex buffers bound at binding i from position i of `vertexBuffers`,
// an optional index buffer of 32-bit indices, and the vertex format. The mesh forwards every
// change of a buffer it refers to through its own `changed`.
class Mesh : public OxFoundation::Object
{
public:
    // Input for a triangle acceleration structure.
    struct TriangleData {
        Buffer* vertexBuffer{ nullptr };
        Buffer* indexBuffer{ nullptr }; // may be null
        OxGpu::Format positionFormat{ OxGpu::Format::UNDEFINED };
        uint32_t vertexStride{ 0 };
        uint32_t maxVertexIndex{ 0 };

        bool operator==(const TriangleData&) const = default;
    };

    // Input for a box acceleration structure: minimum x, y, z, then maximum x, y, z per box.
    struct AABBData {
        struct Box {
            float minX{ 0 }, minY{ 0 }, minZ{ 0 };
            float maxX{ 0 }, maxY{ 0 }, maxZ{ 0 };
            bool operator==(const Box&) const = default;
        };
        std::vector<Box> boxes;

        bool operator==(const AABBData&) const = default;
    };

    using AccelerationStructureGeometry = std::variant<std::monostate, TriangleData, AABBData>;

    Mesh();
    ~Mesh() override;

    OxBindings::Signal<Mesh*> changed;
    OxBindings::Signal<Mesh*> aboutToBeDestroyed;

    // Not owned through this property; each buffer must outlive its presence here.
    OxBindings::Property<std::vector<Buffer*>> vertexBuffers;
    // Byte offset of the first vertex per vertex buffer; 0 where the list is shorter.
    OxBindings::Property<std::vector<uint64_t>> vertexBufferOffsets;
    OxBindings::Property<Buffer*> indexBuffer;
    OxBindings::Property<OxGpu::VertexOptions> vertexFormat;
    OxBindings::Property<AccelerationStructureGeometry> accelerationStructureGeometry;

    // Creates an index buffer holding the indices as a child of the mesh and uses it.
    void setIndexData(const std::vector<uint32_t>& indices);
    // Creates one vertex buffer per byte vector as children of the mesh and uses them, in order.
    void setVertexData(const std::vector<OxUtils::ByteArray>& buffers);

private:
    void onVertexBuffersChanged(const std::vector<Buffer*>& buffers);
    void onIndexBufferChanged(Buffer* buffer);

    std::vector<OxBindings::ConnectionHandle> m_vertexBufferConnections;
    OxBindings::ConnectionHandle m_indexBufferConnection;
};

} // namespace Lumora
