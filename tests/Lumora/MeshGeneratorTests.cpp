/*
 * Checks the generated plane and sphere geometry, from single vertices up to the buffers attached
 * to a mesh. Generators append to the Geometry they are given and return false, with a logged
 * warning, when the counts cannot form a shape. Finalizing adds the vertex layout that describes
 * the interleaved data, and the create functions turn the result into a vertex and an index buffer
 * owned by the mesh. Counts are derived from the grid sizes, and facing is tested through cross
 * products.
 */
#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/MeshGenerators.h>

#include "LogCapture.h"

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cstring>

using namespace Lumora;
using namespace Lumora::MeshGenerators;

namespace {

const glm::mat4 identity(1.0f);

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-6f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(MeshGenerators, UnitPlaneOfFourVertices)
{
    Geometry geometry;
    ASSERT_TRUE(generatePlane(geometry, 1.0f, 1.0f, { 2, 2 }, identity));
    ASSERT_EQ(geometry.vertices.size(), 4u);
    // Vertices run row by row with x changing fastest, starting at the corner with the smallest x
    // and z; the expected indices depend on this order.
    const glm::vec3 positions[] = { { -0.5f, 0, -0.5f }, { 0.5f, 0, -0.5f }, { -0.5f, 0, 0.5f }, { 0.5f, 0, 0.5f } };
    const glm::vec2 texCoords[] = { { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 } };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(geometry.vertices[i].position, positions[i]) << i;
        EXPECT_EQ(geometry.vertices[i].texCoord, texCoords[i]) << i;
        EXPECT_EQ(geometry.vertices[i].normal, glm::vec3(0, 1, 0)) << i;
    }
    // One quad split along the edge between vertices 1 and 2. For 0, 2, 1 the edges are +Z and +X,
    // whose cross product is +Y, matching the normals.
    EXPECT_EQ(geometry.indices, (std::vector<uint32_t>{ 0, 2, 1, 2, 3, 1 }));
}

TEST(MeshGenerators, PlaneCountsAndCounterClockwiseFromAbove)
{
    Geometry geometry;
    // The pair counts vertices, not quads: 4 by 3 vertices make 3 by 2 quads of six indices each,
    // 36 in all.
    ASSERT_TRUE(generatePlane(geometry, 12.0f, 6.0f, { 4, 3 }, identity));
    EXPECT_EQ(geometry.vertices.size(), 12u);
    EXPECT_EQ(geometry.indices.size(), 6u * 3u * 2u);
    for (size_t t = 0; t < geometry.indices.size(); t += 3) {
        const glm::vec3 a = geometry.vertices[geometry.indices[t]].position;
        const glm::vec3 b = geometry.vertices[geometry.indices[t + 1]].position;
        const glm::vec3 c = geometry.vertices[geometry.indices[t + 2]].position;
        // A positive y in the cross product means the corners run counter-clockwise when seen from
        // above.
        EXPECT_GT(glm::cross(b - a, c - a).y, 0.0f) << "triangle " << t / 3;
    }
}

TEST(MeshGenerators, BallCursorSphere)
{
    Geometry geometry;
    ASSERT_TRUE(generateSphere(geometry, 24, 24, 1.0f, identity));
    // 24 rings and 24 slices need 25 by 25 vertices, as each row repeats its first position at the
    // end for the texture seam and each pole has a whole row of its own.
    ASSERT_EQ(geometry.vertices.size(), 625u);
    // The rows at the two poles give one triangle per slice and the 22 rows between them two: (2 +
    // 22 * 2) * 24 = 1104 triangles, or 3312 indices.
    ASSERT_EQ(geometry.indices.size(), 3312u);
    expectNear(geometry.vertices[0].position, { 0, 1, 0 });
    EXPECT_EQ(geometry.vertices[0].texCoord, glm::vec2(0, 1));
    expectNear(geometry.vertices[624].position, { 0, -1, 0 });
    EXPECT_EQ(geometry.vertices[624].texCoord.y, 0.0f);
    // Vertex 25 opens the second row, so the first triangle joins the pole vertex 0 to two
    // neighbours on that row.
    EXPECT_EQ(geometry.indices[0], 25u);
    EXPECT_EQ(geometry.indices[1], 0u);
    EXPECT_EQ(geometry.indices[2], 26u);

    // Every triangle faces outwards (counter-clockwise seen from outside), except the degenerate
    // ones at the poles that share the pole vertex position.
    for (size_t t = 0; t < geometry.indices.size(); t += 3) {
        ASSERT_LT(geometry.indices[t + 2], 625u);
        const glm::vec3 a = geometry.vertices[geometry.indices[t]].position;
        const glm::vec3 b = geometry.vertices[geometry.indices[t + 1]].position;
        const glm::vec3 c = geometry.vertices[geometry.indices[t + 2]].position;
        // The sphere is centred on the origin, so a + b + c points outwards from the triangle and
        // must agree with its normal. Being strictly positive, the check also fails for a triangle
        // without area.
        EXPECT_GT(glm::dot(glm::cross(b - a, c - a), a + b + c), 0.0f) << "triangle " << t / 3;
    }
}

TEST(MeshGenerators, SphereOfTwoRingsIsTwoCaps)
{
    Geometry geometry;
    ASSERT_TRUE(generateSphere(geometry, 2, 3, 2.0f, identity));
    EXPECT_EQ(geometry.vertices.size(), 3u * 4u);
    // With two rings every triangle touches a pole: 3 slices on 2 caps make 6 triangles.
    EXPECT_EQ(geometry.indices.size(), 6u * 3u);
    for (uint32_t index : geometry.indices)
        EXPECT_LT(index, 12u);
}

TEST(MeshGenerators, TransformScalesPositionsAndNormalMatrixHalvesNormals)
{
    Geometry plain, scaled;
    ASSERT_TRUE(generateSphere(plain, 4, 4, 1.0f, identity));
    // Normals use the inverse transpose of the transform, which halves x when positions double it.
    // The expected values also show that they are not brought back to unit length.
    ASSERT_TRUE(generateSphere(scaled, 4, 4, 1.0f, glm::scale(identity, glm::vec3(2, 1, 1))));
    ASSERT_EQ(plain.vertices.size(), scaled.vertices.size());
    for (size_t i = 0; i < plain.vertices.size(); ++i) {
        const Vertex& p = plain.vertices[i];
        const Vertex& s = scaled.vertices[i];
        expectNear(s.position, { 2 * p.position.x, p.position.y, p.position.z });
        expectNear(s.normal, { p.normal.x / 2, p.normal.y, p.normal.z });
        EXPECT_EQ(s.texCoord, p.texCoord);
    }
}

TEST(MeshGenerators, AppendingOffsetsTheNewIndices)
{
    Geometry geometry;
    ASSERT_TRUE(generatePlane(geometry, 1, 1, { 2, 2 }, identity));
    ASSERT_TRUE(generatePlane(geometry, 1, 1, { 2, 2 }, glm::translate(identity, glm::vec3(0, 1, 0))));
    EXPECT_EQ(geometry.vertices.size(), 8u);
    // The second plane repeats the pattern with 4 added, the number of vertices already present;
    // without that it would draw the first plane again.
    EXPECT_EQ(geometry.indices, (std::vector<uint32_t>{ 0, 2, 1, 2, 3, 1, 4, 6, 5, 6, 7, 5 }));
    EXPECT_EQ(geometry.vertices[4].position.y, 1.0f);
}

struct RefusedCase {
    const char* name;
    // A plain function pointer is enough because the lambdas capture nothing; identity is a
    // namespace constant they can use directly.
    bool (*generate)(Geometry&);
};

class RefusedParameters : public ::testing::TestWithParam<RefusedCase>
{
};

TEST_P(RefusedParameters, WarnAndLeaveTheGeometryAlone)
{
    // Has to exist before the generator runs, since the warning goes to spdlog's default logger.
    LogCapture log(true);
    Geometry geometry;
    // Starts with a valid plane, so that a refusal which cleared the geometry or appended half a
    // shape would be noticed.
    ASSERT_TRUE(generatePlane(geometry, 1, 1, { 2, 2 }, identity));
    EXPECT_FALSE(GetParam().generate(geometry));
    EXPECT_EQ(geometry.vertices.size(), 4u);
    EXPECT_EQ(geometry.indices.size(), 6u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rest of the message open.
    EXPECT_EQ(log.text().rfind("warning: Refusing", 0), 0u) << log.text();
}

// 65535 by 65535 plane vertices still fit in 32 bits, but six indices for each of the 65534 *
// 65534 quads do not. The sphere adds one to both counts and reaches 2^32 vertices, one more than
// 32-bit indices can address.
INSTANTIATE_TEST_SUITE_P(
        MeshGenerators, RefusedParameters,
        ::testing::Values(
                RefusedCase{ "PlaneOneColumn", [](Geometry& g) { return generatePlane(g, 1, 1, { 1, 2 }, identity); } },
                RefusedCase{ "PlaneOneRow", [](Geometry& g) { return generatePlane(g, 1, 1, { 2, 1 }, identity); } },
                RefusedCase{ "PlaneNoVertices", [](Geometry& g) { return generatePlane(g, 1, 1, { 0, 0 }, identity); } },
                RefusedCase{ "PlaneTooLargeForIndices",
                             [](Geometry& g) { return generatePlane(g, 1, 1, { 65535, 65535 }, identity); } },
                RefusedCase{ "SphereOneRing", [](Geometry& g) { return generateSphere(g, 1, 8, 1, identity); } },
                RefusedCase{ "SphereNoRings", [](Geometry& g) { return generateSphere(g, 0, 8, 1, identity); } },
                RefusedCase{ "SphereNoSlices", [](Geometry& g) { return generateSphere(g, 8, 0, 1, identity); } },
                RefusedCase{ "SphereTooLargeForIndices",
                             [](Geometry& g) { return generateSphere(g, 65535, 65535, 1, identity); } }),
        [](const auto& info) { return std::string(info.param.name); });

TEST(MeshGenerators, FinalizeSetsTheVertexFormat)
{
    Geometry geometry;
    ASSERT_TRUE(generatePlane(geometry, 1, 1, { 2, 2 }, identity));
    const Geometry result = finalizeGeometry(geometry);
    ASSERT_EQ(result.vertexFormat.buffers.size(), 1u);
    EXPECT_EQ(result.vertexFormat.buffers[0].binding, 0u);
    // Position and normal take 12 bytes each and the texture coordinate 8, which gives the stride
    // of 32 and the offsets 0, 12 and 24.
    EXPECT_EQ(result.vertexFormat.buffers[0].stride, 32u);
    EXPECT_EQ(result.vertexFormat.buffers[0].inputRate, OxGpu::VertexRate::Vertex);
    ASSERT_EQ(result.vertexFormat.attributes.size(), 3u);
    const OxGpu::Format formats[] = { OxGpu::Format::R32G32B32_SFLOAT, OxGpu::Format::R32G32B32_SFLOAT,
                                      OxGpu::Format::R32G32_SFLOAT };
    const uint64_t offsets[] = { 0, 12, 24 };
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(result.vertexFormat.attributes[i].location, i);
        EXPECT_EQ(result.vertexFormat.attributes[i].binding, 0u);
        EXPECT_EQ(result.vertexFormat.attributes[i].format, formats[i]);
        EXPECT_EQ(result.vertexFormat.attributes[i].offset, offsets[i]);
    }
    EXPECT_EQ(result.vertices.size(), 4u);
    // The argument receives the format too, not just the returned geometry.
    EXPECT_EQ(geometry.vertexFormat.attributes.size(), 3u);

    geometry.clear();
    EXPECT_TRUE(geometry.vertices.empty());
    EXPECT_TRUE(geometry.indices.empty());
    EXPECT_TRUE(geometry.vertexFormat.attributes.empty());
}

TEST(MeshGenerators, PlaneMeshGetsTwoChildBuffers)
{
    Mesh mesh;
    ASSERT_TRUE(createPlaneMesh(&mesh, 12, 12, { 2, 2 }, identity));
    // The mesh is the parent of both buffers, so the test has nothing to delete.
    ASSERT_EQ(mesh.children().size(), 2u);
    ASSERT_EQ(mesh.vertexBuffers.get().size(), 1u);
    Buffer* vertices = mesh.vertexBuffers.get()[0];
    Buffer* indices = mesh.indexBuffer.get();
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(vertices->parent(), &mesh);
    EXPECT_EQ(indices->parent(), &mesh);
    EXPECT_EQ(vertices->usage.get(), 130u);
    EXPECT_EQ(vertices->memoryUsage.get(), OxGpu::MemoryUsage::GpuOnly);
    EXPECT_EQ(vertices->size.get(), 4u * 32u);
    EXPECT_EQ(indices->usage.get(), 66u);
    EXPECT_EQ(indices->size.get(), 6u * 4u);
    EXPECT_EQ(mesh.vertexFormat.get().attributes.size(), 3u);

    Vertex last;
    // Vertex 3 starts at byte 96. Copying the bytes out avoids relying on the alignment of the
    // byte array, and the corner of a plane of size 12 lies at 6.
    std::memcpy(&last, vertices->data.get().data() + 3 * 32, sizeof(Vertex));
    EXPECT_EQ(last.position, glm::vec3(6, 0, 6));
    uint32_t secondIndex = 0;
    // The index list begins 0, 2, 1 with four bytes each, so the second value is read at byte 4.
    std::memcpy(&secondIndex, indices->data.get().data() + 4, 4);
    EXPECT_EQ(secondIndex, 2u);
}

TEST(MeshGenerators, RefusedSphereLeavesTheMeshUntouched)
{
    LogCapture log(true);
    Mesh mesh;
    int changes = 0;
    mesh.changed.connect([&changes](Mesh*) { ++changes; });
    // No slices means a refusal before the mesh is touched: no child buffers are left behind and
    // no change is announced.
    EXPECT_FALSE(createSphereMesh(&mesh, 24, 0, 1, identity));
    EXPECT_TRUE(mesh.children().empty());
    EXPECT_EQ(changes, 0);

    // The refusal has no lasting effect, so the same mesh can be filled afterwards.
    EXPECT_TRUE(createSphereMesh(&mesh, 24, 24, 1, identity));
    EXPECT_EQ(mesh.indexBuffer.get()->size.get(), 3312u * 4u);
    EXPECT_EQ(mesh.vertexBuffers.get()[0]->size.get(), 625u * 32u);
}

} // namespace
