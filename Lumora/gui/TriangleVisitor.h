#pragma once

#include <OxGpu/Enums.h>
#include <OxGpu/Format.h>
#include <OxUtils/ByteArray.h>

#include <glm/vec3.hpp>

#include <cstdint>
#include <span>

namespace Lumora {

class MeshRenderer;

// Walks the triangles of a mesh renderer's mesh straight from its CPU-side vertex and index
// bytes and hands each to onTriangle. Topologies: triangle list, strip (0xFFFFFFFF restarts,
// degenerate triangles skipped), fan (0xFFFFFFFF restarts with the next index as the centre)
// and list with adjacency; any other gives no triangle. Each triangle is reported with its
// vertices in reverse order. Indices or vertices that lie outside the data drop the triangles
// that use them; nothing is read outside the data.
class TriangleVisitor
{
public:
    explicit TriangleVisitor(OxGpu::PrimitiveTopology topology);
    virtual ~TriangleVisitor();

    TriangleVisitor(const TriangleVisitor&) = delete;
    TriangleVisitor& operator=(const TriangleVisitor&) = delete;

    // Vertex i's position starts at offset + i * step, where step is the stride rounded down to
    // whole components, or the packed position size for stride 0. Empty indices: not indexed.
    virtual void visitTriangles(OxGpu::Format positionFormat, std::span<const uint8_t> vertexData,
                                uint64_t stride, uint64_t offset, std::span<const uint32_t> indices);
    // The whole index buffer, or else the whole vertex buffer, of the renderer's mesh; its draw
    // commands play no part.
    virtual void visit(MeshRenderer* meshRenderer);
    // Bytes from one vertex's position to the next's: the stride rounded down to whole
    // components, or the packed position size for stride 0; 0 for a format that is not read.
    static uint64_t positionStep(OxGpu::Format positionFormat, uint64_t stride);
    // Called once per triangle, in walk order.
    virtual void onTriangle(uint64_t indexA, const glm::vec3& positionA, uint64_t indexB,
                            const glm::vec3& positionB, uint64_t indexC, const glm::vec3& positionC) = 0;

    OxGpu::PrimitiveTopology topology;
};

} // namespace Lumora
