#pragma once

#include <OxGpu/GraphicsPipelineOptions.h>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

namespace Lumora {
class Mesh;
}

// Procedural shapes generated on the CPU into a mesh's vertex and index buffers.
namespace Lumora::MeshGenerators {

// 32 bytes, tightly packed: locations 0 (position), 1 (normal), 2 (texCoord) of binding 0.
struct Vertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 texCoord;
};
static_assert(sizeof(Vertex) == 32, "vertices are uploaded as they lie in memory");

struct Geometry {
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    OxGpu::VertexOptions vertexFormat;

    void clear();
};

// Vertices per axis of a plane grid.
struct Resolution {
    uint16_t columns{ 2 };
    uint16_t rows{ 2 };
};

// A grid in the local x-z plane centred on the origin, normal +y, triangles counter-clockwise
// seen from +y. Positions are transformed as points by `transform`, normals by its normal
// matrix (not renormalised). Refuses, with a warning and leaving the geometry untouched, fewer
// than 2 columns or rows and grids whose counts do not fit 32-bit indices.
bool generatePlane(Geometry& geometry, float width, float depth, Resolution resolution, const glm::mat4& transform);

// A latitude-longitude sphere: rings + 1 rings of slices + 1 vertices, north pole first,
// triangles counter-clockwise seen from outside. Refuses fewer than 2 rings, no slices and
// counts that do not fit 32-bit indices, like generatePlane.
bool generateSphere(Geometry& geometry, uint16_t rings, uint16_t slices, float radius, const glm::mat4& transform);

// Sets the vertex format of generated vertices and returns a copy of the geometry.
Geometry finalizeGeometry(Geometry& geometry);

// Gives the mesh the vertex format and two new child buffers (vertices, 32-bit indices).
void applyToMesh(const Geometry& geometry, Mesh* mesh);

// Fill `mesh` with the shape; false (mesh untouched) when the parameters are refused.
bool createPlaneMesh(Mesh* mesh, float width, float depth, Resolution resolution, const glm::mat4& transform);
bool createSphereMesh(Mesh* mesh, uint16_t rings, uint16_t slices, float radius, const glm::mat4& transform);

} // namespace Lumora::MeshGenerators
