/*
 * Builds the cross cursor from three long boxes, one along each axis, that meet at the origin. All
 * three go into one indexed mesh, made by scaling a single corner table, and take their colour
 * from m_colorBuffer.
 */
#include <renderer/lumora/CrossCursor.h>

#include <renderer/lumora/MarkerGeometry.h>
#include <renderer/lumora/ShaderPair.h>

#include <Lumora/gui/Material.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/SpirVShaderProgram.h>

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace tvk::lumora {

namespace {

// Corner signs of a box in x, y, z, and its twelve triangles in corner numbers.
constexpr std::array<glm::vec3, 8> Corners{
    {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}}};
// Two triangles for each face, in the order z = -1, z = +1, x = -1, x = +1, y = -1, y = +1. The
// numbers depend on the order of Corners.
constexpr std::array<uint32_t, 36> BoxTriangles{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4, 0, 4, 7, 7, 3, 0,
                                                1, 5, 6, 6, 2, 1, 0, 1, 5, 5, 4, 0, 2, 3, 7, 7, 6, 2};
// Half-extents of the bars along x, z and y, in that order.
constexpr std::array<glm::vec3, 3> Bars{{{3.0f, 0.1f, 0.1f}, {0.1f, 0.1f, 3.0f}, {0.1f, 3.0f, 0.1f}}};

} // namespace

void CrossCursor::createMesh(const Lumora::LayerManager& layerManager)
{
    auto* program = createShaderPair(*this, "color");
    m_mesh->objectName = "Cursor Cross Mesh";
    std::vector<glm::vec3> positions;
    std::vector<uint32_t> indices;
    for (uint32_t bar = 0; bar < Bars.size(); ++bar) {
        // Corner (1, -1, -1) of the first bar becomes (3, -0.1, -0.1), so a bar is 6 long and 0.2
        // thick.
        for (const glm::vec3& corner : Corners)
            positions.push_back(corner * Bars[bar]);
        // Each bar adds 8 vertices, so its indices are shifted by that many: corner 7 of bar 2 is
        // vertex 23, the last of 24.
        for (uint32_t corner : BoxTriangles)
            indices.push_back(bar * 8 + corner);
    }
    m_mesh->setVertexData({toBytes(positions)});
    m_mesh->setIndexData(indices);
    // Must agree with the vertex data above, which holds positions and nothing else.
    m_mesh->vertexFormat = positionVertexFormat();
    auto* material = createChild<Lumora::Material>();
    material->shaderProgram = program;
    material->setUBO(3, 0, m_colorBuffer, 0);
    attach(material, layerManager, "FocusPlaneAndCursor");
}

} // namespace tvk::lumora
