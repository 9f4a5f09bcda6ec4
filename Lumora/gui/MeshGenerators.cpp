/*
 * Generates planes and spheres as vertex and index lists and moves them into a mesh. A generator
 * checks its arguments and the 32-bit limits, builds the shape in local lists and only then
 * appends it, so a refusal leaves the geometry as it was and several shapes can share one
 * geometry. finalizeGeometry describes the vertex layout and must run before applyToMesh, which
 * copies that layout and the bytes to the mesh. The create functions run this whole chain for a
 * single shape.
 */
#include <Lumora/gui/MeshGenerators.h>

#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/PresetBuffer.h>

#include <OxUtils/Logging.h>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/mat3x3.hpp>

#include <cstring>
#include <limits>

namespace Lumora::MeshGenerators {

namespace {

// The float values the shapes are defined with, so results match to the bit.
constexpr float Pi = 3.1415927f;
constexpr float HalfPi = 1.5707964f;
constexpr float TwoPi = 6.2831855f;

struct Transform {
    // The inverse transpose keeps normals perpendicular to the surface under uneven scaling. They
    // are not normalized again: a uniform scale of 2 leaves them with length 0.5. The matrix must
    // be invertible.
    explicit Transform(const glm::mat4& m) : matrix(m), normalMatrix(glm::inverseTranspose(glm::mat3(m))) {}

    Vertex vertex(const glm::vec3& position, const glm::vec3& normal, const glm::vec2& texCoord) const
    {
        return Vertex{ glm::vec3(matrix * glm::vec4(position, 1.0f)), normalMatrix * normal, texCoord };
    }

    glm::mat4 matrix;
    glm::mat3 normalMatrix;
};

// Indices are 32-bit and drawn with 32-bit counts: the whole geometry must stay addressable.
bool fitsIndices(const Geometry& geometry, uint64_t newVertices, uint64_t newIndices, const char* function)
{
    // Counts what the geometry already holds as well, since append shifts new indices past the
    // existing vertices. The sums are 64-bit and cannot wrap before the comparison.
    constexpr uint64_t limit = std::numeric_limits<uint32_t>::max();
    if (geometry.vertices.size() + newVertices <= limit && geometry.indices.size() + newIndices <= limit)
        return true;
    OX_WARN(spdlog::default_logger(), function,
            "Refusing to generate {} vertices and {} indices: 32-bit indices cannot address them", newVertices,
            newIndices);
    return false;
}

void append(Geometry& geometry, const std::vector<Vertex>& vertices, const std::vector<uint32_t>& indices)
{
    // Must be read before the insert. With 9 vertices already present, index 0 of the new shape
    // becomes 9.
    const auto base = static_cast<uint32_t>(geometry.vertices.size());
    geometry.vertices.insert(geometry.vertices.end(), vertices.begin(), vertices.end());
    geometry.indices.reserve(geometry.indices.size() + indices.size());
    for (uint32_t index : indices)
        geometry.indices.push_back(index + base);
}

template<typename T>
OxUtils::ByteArray toBytes(const std::vector<T>& values)
{
    OxUtils::ByteArray bytes(values.size() * sizeof(T));
    // Skipped for an empty list, whose data pointers may be null.
    if (!bytes.empty())
        std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

} // namespace

void Geometry::clear()
{
    vertices.clear();
    indices.clear();
    vertexFormat = {};
}

bool generatePlane(Geometry& geometry, float width, float depth, Resolution resolution, const glm::mat4& transform)
{
    // The resolution counts vertices, not cells, so one fewer than each count is a divisor below
    // and must not be zero.
    const uint32_t columns = resolution.columns;
    const uint32_t rows = resolution.rows;
    if (columns < 2 || rows < 2) {
        OX_WARN(spdlog::default_logger(), "Lumora::MeshGenerators::generatePlane",
                "Refusing a plane of {} x {} vertices: at least 2 per axis are needed", columns, rows);
        return false;
    }
    // Widened before multiplying, so that large resolutions reach the limit check unwrapped. A 3 x
    // 3 plane has 9 vertices and 6 * 2 * 2 = 24 indices.
    const uint64_t vertexCount = uint64_t(columns) * rows;
    const uint64_t indexCount = 6 * uint64_t(columns - 1) * (rows - 1);
    if (!fitsIndices(geometry, vertexCount, indexCount, "Lumora::MeshGenerators::generatePlane"))
        return false;

    const Transform m(transform);
    std::vector<Vertex> vertices;
    vertices.reserve(vertexCount);
    for (uint32_t i = 0; i < rows; ++i) {
        for (uint32_t j = 0; j < columns; ++j) {
            // Runs from -width / 2 at the first column to +width / 2 at the last, which centres
            // the plane on the origin.
            const float x = float(j) * width / float(columns - 1) - width / 2.0f;
            const float z = float(i) * depth / float(rows - 1) - depth / 2.0f;
            const glm::vec2 uv(float(j) / float(columns - 1), float(i) / float(rows - 1));
            vertices.push_back(m.vertex({ x, 0.0f, z }, { 0.0f, 1.0f, 0.0f }, uv));
        }
    }

    std::vector<uint32_t> indices;
    indices.reserve(indexCount);
    for (uint32_t i = 0; i + 1 < rows; ++i) {
        for (uint32_t j = 0; j + 1 < columns; ++j) {
            const uint32_t a = i * columns + j;
            const uint32_t b = a + 1;
            const uint32_t c = a + columns;
            const uint32_t d = c + 1;
            // Both triangles wind counterclockwise seen from +Y, matching the normal. With 3
            // columns, the first cell gives 0, 3, 1 and 3, 4, 1.
            indices.insert(indices.end(), { a, c, b, c, d, b });
        }
    }
    append(geometry, vertices, indices);
    return true;
}

bool generateSphere(Geometry& geometry, uint16_t rings, uint16_t slices, float radius, const glm::mat4& transform)
{
    if (rings < 2 || slices < 1) {
        OX_WARN(spdlog::default_logger(), "Lumora::MeshGenerators::generateSphere",
                "Refusing a sphere of {} rings and {} slices: at least 2 rings and 1 slice are needed", rings,
                slices);
        return false;
    }
    const uint32_t ringCount = rings;
    // One extra column repeats the first position at the seam, because the same point needs u = 0
    // on one side and u = 1 on the other.
    const uint32_t S = uint32_t(slices) + 1;
    const uint64_t vertexCount = uint64_t(ringCount + 1) * S;
    // The two caps use 3 indices per slice each, and the ringCount - 2 bands between them use 6.
    // With 2 rings and 4 slices that is 24 indices and no bands.
    const uint64_t indexCount = 6 * uint64_t(slices) * (ringCount - 1);
    if (!fitsIndices(geometry, vertexCount, indexCount, "Lumora::MeshGenerators::generateSphere"))
        return false;

    const Transform m(transform);
    std::vector<Vertex> vertices;
    vertices.reserve(vertexCount);
    for (uint32_t i = 0; i <= ringCount; ++i) {
        // Latitude falls from +90 degrees in row 0 to -90 degrees in the last row, while v falls
        // from 1 to 0.
        const float phi = HalfPi - float(i) * Pi / float(ringCount);
        for (uint32_t j = 0; j <= slices; ++j) {
            const float theta = float(j) * TwoPi / float(slices);
            const glm::vec3 n(std::cos(theta) * std::cos(phi), std::sin(phi), std::sin(theta) * std::cos(phi));
            const glm::vec2 uv(float(j) / float(slices), 1.0f - float(i) / float(ringCount));
            vertices.push_back(m.vertex(radius * n, n, uv));
        }
    }

    std::vector<uint32_t> indices;
    indices.reserve(indexCount);
    for (uint32_t k = 0; k < slices; ++k)
        indices.insert(indices.end(), { S + k, 0u, S + k + 1 });
    // Joins row j to row j + 1, leaving out both pole rows; with 2 rings the loop does not run.
    for (uint32_t j = 1; j + 2 <= ringCount; ++j) {
        for (uint32_t k = 0; k < slices; ++k) {
            const uint32_t mIndex = j * S + k;
            const uint32_t o = (j + 1) * S + k;
            indices.insert(indices.end(), { mIndex, mIndex + 1, o, o, mIndex + 1, o + 1 });
        }
    }
    // First vertex of the last row; the south cap shares it across its slices.
    const uint32_t southPole = ringCount * S;
    for (uint32_t k = 0; k < slices; ++k) {
        const uint32_t q = (ringCount - 1) * S + k;
        indices.insert(indices.end(), { q + 1, southPole, q });
    }
    append(geometry, vertices, indices);
    return true;
}

Geometry finalizeGeometry(Geometry& geometry)
{
    // Position, normal and texCoord are interleaved in one buffer. Offsets and stride follow
    // Vertex by themselves, but changing a field's type also requires changing its format here.
    geometry.vertexFormat.buffers = { OxGpu::VertexBufferLayout{ 0, sizeof(Vertex), OxGpu::VertexRate::Vertex } };
    geometry.vertexFormat.attributes = {
        OxGpu::VertexAttribute{ 0, 0, OxGpu::Format::R32G32B32_SFLOAT, offsetof(Vertex, position) },
        OxGpu::VertexAttribute{ 1, 0, OxGpu::Format::R32G32B32_SFLOAT, offsetof(Vertex, normal) },
        OxGpu::VertexAttribute{ 2, 0, OxGpu::Format::R32G32_SFLOAT, offsetof(Vertex, texCoord) },
    };
    // Updates the caller's geometry and also returns a copy of it.
    return geometry;
}

void applyToMesh(const Geometry& geometry, Mesh* mesh)
{
    // Each of these sets can emit changed, so listeners may see the new format while the old
    // buffers are still in place; the mesh is complete only after vertexBuffers is set.
    mesh->vertexFormat.set(geometry.vertexFormat);
    Buffer* vertexBuffer = mesh->createChild<VertexPresetBuffer>(toBytes(geometry.vertices));
    Buffer* indexBuffer = mesh->createChild<IndexPresetBuffer>(toBytes(geometry.indices));
    mesh->indexBuffer.set(indexBuffer);
    mesh->vertexBuffers.set({ vertexBuffer });
}

bool createPlaneMesh(Mesh* mesh, float width, float depth, Resolution resolution, const glm::mat4& transform)
{
    Geometry geometry;
    geometry.clear();
    // The mesh is not touched until generation has succeeded, so a refused plane leaves its former
    // contents in use.
    if (!generatePlane(geometry, width, depth, resolution, transform))
        return false;
    applyToMesh(finalizeGeometry(geometry), mesh);
    return true;
}

bool createSphereMesh(Mesh* mesh, uint16_t rings, uint16_t slices, float radius, const glm::mat4& transform)
{
    Geometry geometry;
    geometry.clear();
    if (!generateSphere(geometry, rings, slices, radius, transform))
        return false;
    applyToMesh(finalizeGeometry(geometry), mesh);
    return true;
}

} // namespace Lumora::MeshGenerators
