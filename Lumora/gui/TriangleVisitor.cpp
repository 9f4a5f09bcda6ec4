#include <Lumora/gui/TriangleVisitor.h>

#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/VertexPositionReader.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace Lumora {

namespace {

constexpr uint32_t RestartIndex = 0xFFFFFFFF;

// Hands a triangle given in topology order to the visitor in reverse order, provided that
// all three of its vertices can be read.
class TriangleReporter
{
public:
    TriangleReporter(TriangleVisitor& visitor, const VertexPositionReader& reader)
        : m_visitor(visitor), m_reader(reader)
    {
    }

    void operator()(uint64_t a, uint64_t b, uint64_t c) const
    {
        glm::vec3 pa, pb, pc;
        if (m_reader.read(a, pa) && m_reader.read(b, pb) && m_reader.read(c, pc))
            m_visitor.onTriangle(c, pc, b, pb, a, pa);
    }

private:
    TriangleVisitor& m_visitor;
    const VertexPositionReader& m_reader;
};

// Incomplete last primitives (a list not a multiple of 3, an adjacency list not a multiple of
// 6) are not drawn, so they are not walked either.
void walkIndexed(OxGpu::PrimitiveTopology topology, std::span<const uint32_t> idx,
                 const TriangleReporter& report)
{
    const size_t n = idx.size();
    switch (topology) {
    case OxGpu::PrimitiveTopology::TriangleList:
        for (size_t j = 0; j + 2 < n; j += 3)
            report(idx[j], idx[j + 1], idx[j + 2]);
        break;
    case OxGpu::PrimitiveTopology::TriangleStrip:
        for (size_t k = 0; k + 2 < n;) {
            if (idx[k + 2] == RestartIndex) {
                k += 3;
                continue;
            }
            const bool degenerate = idx[k] == idx[k + 1] || idx[k + 1] == idx[k + 2] || idx[k] == idx[k + 2];
            if (!degenerate)
                report(idx[k], idx[k + 1], idx[k + 2]);
            ++k;
        }
        break;
    case OxGpu::PrimitiveTopology::TriangleFan: {
        if (n == 0)
            break;
        uint32_t centre = idx[0];
        for (size_t k = 1; k + 1 < n;) {
            if (idx[k + 1] == RestartIndex) {
                if (k + 2 >= n)
                    break; // a restart in the last position ends the fan
                centre = idx[k + 2];
                k += 3;
                continue;
            }
            report(centre, idx[k], idx[k + 1]);
            ++k;
        }
        break;
    }
    case OxGpu::PrimitiveTopology::TriangleListWithAdjacency:
        for (size_t j = 0; j + 5 < n; j += 6)
            report(idx[j], idx[j + 2], idx[j + 4]);
        break;
    default:
        break;
    }
}

void walkVertices(OxGpu::PrimitiveTopology topology, uint64_t m, const TriangleReporter& report)
{
    switch (topology) {
    case OxGpu::PrimitiveTopology::TriangleList:
        for (uint64_t j = 0; j + 2 < m; j += 3)
            report(j, j + 1, j + 2);
        break;
    case OxGpu::PrimitiveTopology::TriangleStrip:
        for (uint64_t k = 0; k + 2 < m; ++k)
            report(k, k + 1, k + 2);
        break;
    case OxGpu::PrimitiveTopology::TriangleFan:
        for (uint64_t k = 1; k + 1 < m; ++k)
            report(0, k, k + 1);
        break;
    case OxGpu::PrimitiveTopology::TriangleListWithAdjacency:
        for (uint64_t j = 0; j + 5 < m; j += 6)
            report(j, j + 2, j + 4);
        break;
    default:
        break;
    }
}

} // namespace

TriangleVisitor::TriangleVisitor(OxGpu::PrimitiveTopology topology) : topology(topology) {}

TriangleVisitor::~TriangleVisitor() = default;

void TriangleVisitor::visitTriangles(OxGpu::Format positionFormat, std::span<const uint8_t> vertexData,
                                     uint64_t stride, uint64_t offset, std::span<const uint32_t> indices)
{
    const uint64_t step = positionStep(positionFormat, stride);
    if (step == 0)
        return; // a format that is not read, or a stride shorter than one component
    const VertexPositionReader reader(positionFormat, vertexData, offset, step);
    const TriangleReporter report(*this, reader);
    if (indices.empty())
        walkVertices(topology, vertexData.size() / step, report);
    else
        walkIndexed(topology, indices, report);
}

uint64_t TriangleVisitor::positionStep(OxGpu::Format positionFormat, uint64_t stride)
{
    const uint64_t componentSize = VertexPositionReader::componentSize(positionFormat);
    if (componentSize == 0)
        return 0;
    return stride != 0 ? stride / componentSize * componentSize : 3 * componentSize;
}

void TriangleVisitor::visit(MeshRenderer* meshRenderer)
{
    if (!meshRenderer)
        return;
    const MeshRenderer::TriangleParsingInfo info = meshRenderer->triangleParsingInfo();
    const Mesh* const mesh = meshRenderer->mesh.get();
    if (info.vertexBufferIndex < 0 || !mesh)
        return;
    const std::vector<Buffer*>& buffers = mesh->vertexBuffers.get();
    if (size_t(info.vertexBufferIndex) >= buffers.size() || !buffers[info.vertexBufferIndex])
        return;
    const OxUtils::ByteArray& vertexData = buffers[info.vertexBufferIndex]->data.get();

    // Copied out of the byte vector: reading its bytes as u32 in place is not allowed. An index
    // buffer of size 0 leaves the mesh walked as a non-indexed one.
    std::vector<uint32_t> indices;
    if (const Buffer* indexBuffer = mesh->indexBuffer.get();
        indexBuffer && indexBuffer->size.get() >= sizeof(uint32_t)) {
        // The size can exceed the CPU data (data uploaded elsewhere); only the data can be read.
        const OxUtils::ByteArray& indexData = indexBuffer->data.get();
        const uint64_t count =
            std::min<uint64_t>(indexBuffer->size.get(), indexData.size()) / sizeof(uint32_t);
        if (count == 0)
            return; // an indexed draw whose indices are not on the CPU: its triangles are unknown
        indices.resize(count);
        std::memcpy(indices.data(), indexData.data(), count * sizeof(uint32_t));
    }
    visitTriangles(info.positionFormat, vertexData, info.stride, info.offset, indices);
}

} // namespace Lumora
