/*
 * Checks which triangles a TriangleVisitor reports, in what order, and with which vertex
 * positions. Tables of small cases feed hand-built vertex bytes and index lists to visitTriangles;
 * RecordingVisitor collects the callbacks, and the tests compare them with the expected corner
 * indices. Positions are computed from the vertex number, so a wrong address shows up as a wrong
 * value and not just as a wrong count. The later tests enter through visit with a
 * PositionRenderer, where format, stride and indices come from the renderer instead of from
 * arguments.
 */
#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/TriangleVisitor.h>

#include "PositionRenderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <ostream>

using namespace Lumora;

namespace {

using Topology = OxGpu::PrimitiveTopology;
using Indices = std::array<uint64_t, 3>;
// Strips and fans start anew at this index. In a plain list it is an ordinary index that fills its
// slot: {0, 1, 2, R, 1, 3} still splits into threes, and the second triangle is dropped because no
// such vertex exists.
constexpr uint32_t R = 0xFFFFFFFF; // primitive restart

// Vertex i lies at (i, 2i + 1, -i): a reported position shows which vertex was read.
glm::vec3 positionOf(uint64_t vertex)
{
    // Small whole numbers are exact in a float, so the tests can compare positions with EXPECT_EQ
    // and need no tolerance.
    const float i = float(vertex);
    return {i, 2.0f * i + 1.0f, -i};
}

std::vector<glm::vec3> positions(size_t count)
{
    std::vector<glm::vec3> result;
    for (size_t i = 0; i < count; ++i)
        result.push_back(positionOf(i));
    return result;
}

// Entry t of both vectors describes the same triangle. Nothing clears them, so several walks with
// one visitor add up; a test that needs a fresh result must make a new visitor.
class RecordingVisitor : public TriangleVisitor
{
public:
    using TriangleVisitor::TriangleVisitor;

    void onTriangle(uint64_t a, const glm::vec3& pa, uint64_t b, const glm::vec3& pb, uint64_t c,
                    const glm::vec3& pc) override
    {
        // Corners are kept in the order they arrive, without sorting, because that order is part
        // of what the tables check.
        triangles.push_back({a, b, c});
        corners.push_back({pa, pb, pc});
    }

    // Every reported position belongs to its reported index.
    void expectPositionsPaired() const
    {
        // Holds only for vertices made by positionOf. The addressing tests store other coordinates
        // and compare their corners themselves.
        for (size_t t = 0; t < triangles.size(); ++t) {
            for (size_t k = 0; k < 3; ++k)
                EXPECT_EQ(corners[t][k], positionOf(triangles[t][k])) << "triangle " << t << " corner " << k;
        }
    }

    std::vector<Indices> triangles;
    std::vector<std::array<glm::vec3, 3>> corners;
};

// An empty index list asks for a non-indexed walk, in which the vertex count follows from the size
// of the bytes.
std::vector<Indices> walk(Topology topology, const std::vector<glm::vec3>& vertices,
                          const std::vector<uint32_t>& indices)
{
    RecordingVisitor visitor(topology);
    const OxUtils::ByteArray bytes = toBytes(vertices);
    // The stride of 12 is three floats of four bytes, with the first vertex at offset 0.
    visitor.visitTriangles(OxGpu::Format::R32G32B32_SFLOAT, bytes, 12, 0, indices);
    visitor.expectPositionsPaired();
    return visitor.triangles;
}

struct WalkCase
{
    // Becomes the test's name, so it must be unique within the table and made of characters
    // GoogleTest accepts.
    const char* label;
    Topology topology;
    size_t vertexCount;
    std::vector<uint32_t> indices; // empty: not indexed
    // Triangles stand in drawing order, but the corners inside each are reversed: indices 0, 1, 2
    // are expected as {2, 1, 0}.
    std::vector<Indices> expected;
};

class TriangleWalk : public ::testing::TestWithParam<WalkCase>
{
};

} // namespace

TEST_P(TriangleWalk, ReportsTrianglesInReverseOrder)
{
    const WalkCase& c = GetParam();
    EXPECT_EQ(walk(c.topology, positions(c.vertexCount), c.indices), c.expected);
}

// Strip triangles are not flipped alternately: vertices 0 to 3 give {2, 1, 0} and {3, 2, 1}. In
// the strip joined by degenerates, the windows 122, 223, 233 and 334 repeat a vertex and vanish,
// leaving 012 and 345. A fan keeps its first vertex as the last corner reported, and takes a new
// one after a restart. Adjacency primitives use six entries, of which the first, third and fifth
// are corners, so 11 vertices make one triangle.
INSTANTIATE_TEST_SUITE_P(
    TriangleVisitor, TriangleWalk,
    ::testing::Values(
        // Indexed.
        WalkCase{"IndexedList", Topology::TriangleList, 4, {0, 1, 2, 2, 1, 3}, {{2, 1, 0}, {3, 1, 2}}},
        WalkCase{"IndexedListDropsTheIncompleteLastTriangle",
                 Topology::TriangleList,
                 4,
                 {0, 1, 2, 2, 1},
                 {{2, 1, 0}}},
        WalkCase{"IndexedListHasNoRestart", Topology::TriangleList, 4, {0, 1, 2, R, 1, 3}, {{2, 1, 0}}},
        WalkCase{"IndexedStripWithRestart",
                 Topology::TriangleStrip,
                 7,
                 {0, 1, 2, 3, R, 4, 5, 6},
                 {{2, 1, 0}, {3, 2, 1}, {6, 5, 4}}},
        WalkCase{"IndexedStripSkipsDegenerates", Topology::TriangleStrip, 3, {0, 1, 1, 2}, {}},
        WalkCase{"IndexedStripJoinedByDegenerates",
                 Topology::TriangleStrip,
                 6,
                 {0, 1, 2, 2, 3, 3, 4, 5},
                 {{2, 1, 0}, {5, 4, 3}}},
        WalkCase{"IndexedStripTooShort", Topology::TriangleStrip, 3, {0, 1}, {}},
        WalkCase{"IndexedStripLeadingRestart", Topology::TriangleStrip, 4, {R, 0, 1, 2}, {{2, 1, 0}}},
        WalkCase{"IndexedFanWithRestart",
                 Topology::TriangleFan,
                 7,
                 {0, 1, 2, 3, R, 4, 5, 6},
                 {{2, 1, 0}, {3, 2, 0}, {6, 5, 4}}},
        WalkCase{"IndexedFanRestartLastEndsIt", Topology::TriangleFan, 4, {0, 1, 2, R}, {{2, 1, 0}}},
        WalkCase{"IndexedFanLeadingRestartHasNoCentre", Topology::TriangleFan, 4, {R, 1, 2, 3}, {}},
        WalkCase{"IndexedAdjacency", Topology::TriangleListWithAdjacency, 6, {0, 1, 2, 3, 4, 5}, {{4, 2, 0}}},
        WalkCase{"IndexedAdjacencyDropsTheIncompleteLastPrimitive",
                 Topology::TriangleListWithAdjacency,
                 6,
                 {5, 4, 3, 2, 1, 0, 0, 1, 2, 3, 4},
                 {{1, 3, 5}}},
        WalkCase{"IndexBeyondTheVerticesDropsItsTriangle",
                 Topology::TriangleList,
                 3,
                 {0, 1, 2, 1, 2, 3},
                 {{2, 1, 0}}},
        WalkCase{"IndexedPointList", Topology::PointList, 3, {0, 1, 2}, {}},
        WalkCase{"IndexedLineStrip", Topology::LineStrip, 3, {0, 1, 2}, {}},
        // Not indexed.
        WalkCase{"List", Topology::TriangleList, 7, {}, {{2, 1, 0}, {5, 4, 3}}},
        WalkCase{"Strip", Topology::TriangleStrip, 4, {}, {{2, 1, 0}, {3, 2, 1}}},
        WalkCase{"StripTooShort", Topology::TriangleStrip, 2, {}, {}},
        WalkCase{"Fan", Topology::TriangleFan, 5, {}, {{2, 1, 0}, {3, 2, 0}, {4, 3, 0}}},
        WalkCase{"Adjacency", Topology::TriangleListWithAdjacency, 11, {}, {{4, 2, 0}}},
        WalkCase{"PointList", Topology::PointList, 3, {}, {}}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- Position formats and addressing

namespace {

struct AddressingCase
{
    const char* label;
    OxGpu::Format format;
    uint32_t componentSize;
    // Zero means tightly packed: the step is then three components.
    uint64_t stride;
    uint64_t offset;
    // A stride that is no multiple of the component size is rounded down to one: 9 becomes 8 for
    // two-byte components, 14 becomes 12 for floats. The offset is added as given.
    uint64_t step; // where vertex i is expected: offset + i * step
};

class TriangleWalkAddressing : public ::testing::TestWithParam<AddressingCase>
{
};

// Writes component value v of vertex i at offset + i * step + k * size, as the format stores it.
void writeComponent(OxUtils::ByteArray& bytes, size_t at, OxGpu::Format format, float value)
{
    // The type of the argument decides how many bytes are written, hence the explicit casts below.
    // There is no bounds check, so the caller must have sized the array.
    const auto put = [&](auto typed) { std::memcpy(bytes.data() + at, &typed, sizeof(typed)); };
    switch (format) {
    case OxGpu::Format::R8G8B8_UINT:
        put(uint8_t(value));
        break;
    case OxGpu::Format::R8G8B8_SINT:
        put(int8_t(value));
        break;
    case OxGpu::Format::R16G16B16_UINT:
        put(uint16_t(value));
        break;
    case OxGpu::Format::R16G16B16_SINT:
        put(int16_t(value));
        break;
    case OxGpu::Format::R32G32B32_UINT:
        put(uint32_t(value));
        break;
    case OxGpu::Format::R32G32B32_SINT:
        put(int32_t(value));
        break;
    default:
        put(value);
        break;
    }
}

// Converting a negative float to an unsigned integer is undefined, so the test must know which
// formats need a positive third coordinate.
bool isUnsigned(OxGpu::Format format)
{
    return format == OxGpu::Format::R8G8B8_UINT || format == OxGpu::Format::R16G16B16_UINT ||
           format == OxGpu::Format::R32G32B32_UINT;
}

} // namespace

TEST_P(TriangleWalkAddressing, ReadsEachVertexAtItsStep)
{
    const AddressingCase& c = GetParam();
    // Four vertices; signed formats get a negative coordinate to show the sign is kept.
    const auto expectedPosition = [&](uint64_t i) {
        // Vertex 3 is (3, 4, 5) in an unsigned format and (3, 4, -5) in a signed one.
        return glm::vec3(float(i), float(i + 1), isUnsigned(c.format) ? float(i + 2) : -float(i + 2));
    };
    // The filler keeps padding from looking like a valid coordinate, so a read at the wrong place
    // fails. Four steps after the offset leave room for four vertices.
    OxUtils::ByteArray bytes(c.offset + 4 * c.step, 0xEE);
    for (uint64_t i = 0; i < 4; ++i) {
        for (int k = 0; k < 3; ++k)
            writeComponent(bytes, c.offset + i * c.step + k * c.componentSize, c.format,
                           expectedPosition(i)[k]);
    }

    RecordingVisitor visitor(Topology::TriangleStrip);
    visitor.visitTriangles(c.format, bytes, c.stride, c.offset, {});
    // Must stop the test on a mismatch, since the lines below index the corners of two triangles.
    ASSERT_EQ(visitor.triangles, (std::vector<Indices>{{2, 1, 0}, {3, 2, 1}}));
    // Reversed corners put the newest strip vertex first. Together with vertex 0 from the first
    // triangle, the four checks cover every vertex written.
    EXPECT_EQ(visitor.corners[1][0], expectedPosition(3));
    EXPECT_EQ(visitor.corners[1][1], expectedPosition(2));
    EXPECT_EQ(visitor.corners[1][2], expectedPosition(1));
    EXPECT_EQ(visitor.corners[0][2], expectedPosition(0));
}

INSTANTIATE_TEST_SUITE_P(
    TriangleVisitor, TriangleWalkAddressing,
    ::testing::Values(AddressingCase{"Uint8Packed", OxGpu::Format::R8G8B8_UINT, 1, 0, 0, 3},
                      AddressingCase{"Sint8Stride4Offset1", OxGpu::Format::R8G8B8_SINT, 1, 4, 1, 4},
                      AddressingCase{"Uint16Stride8", OxGpu::Format::R16G16B16_UINT, 2, 8, 0, 8},
                      AddressingCase{"Sint16StrideRoundedDown", OxGpu::Format::R16G16B16_SINT, 2, 9, 2, 8},
                      AddressingCase{"Uint32Packed", OxGpu::Format::R32G32B32_UINT, 4, 0, 0, 12},
                      AddressingCase{"Sint32Stride16Offset4", OxGpu::Format::R32G32B32_SINT, 4, 16, 4, 16},
                      AddressingCase{"FloatStride0", OxGpu::Format::R32G32B32_SFLOAT, 4, 0, 0, 12},
                      AddressingCase{"FloatStride32Offset12", OxGpu::Format::R32G32B32_SFLOAT, 4, 32, 12, 32},
                      AddressingCase{"FloatStrideRoundedDown", OxGpu::Format::R32G32B32_SFLOAT, 4, 14, 0,
                                     12}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(TriangleVisitor, ANonIndexedWalkCountsSizeOverTheStep)
{
    // 40 bytes at stride 0: three whole float vertices and four stray bytes.
    OxUtils::ByteArray bytes = toBytes(positions(3));
    // 40 / 12 gives 3, so the four extra bytes must not count as a fourth vertex.
    bytes.resize(40, 0);
    RecordingVisitor visitor(Topology::TriangleFan);
    visitor.visitTriangles(OxGpu::Format::R32G32B32_SFLOAT, bytes, 0, 0, {});
    EXPECT_EQ(visitor.triangles, (std::vector<Indices>{{2, 1, 0}}));
}

TEST(TriangleVisitor, NeverReadsPastTheVertexData)
{
    // An offset that pushes the last vertex past the end: its triangles are dropped (ASan
    // would report any read outside the data).
    const OxUtils::ByteArray bytes = toBytes(positions(4));
    // The 48 bytes count as four vertices, but with offset 4 vertex 3 would span bytes 40 to 52.
    // Vertex 2 ends at 40 and still fits, so the first triangle stays.
    RecordingVisitor visitor(Topology::TriangleStrip);
    visitor.visitTriangles(OxGpu::Format::R32G32B32_SFLOAT, bytes, 12, 4, {});
    EXPECT_EQ(visitor.triangles, (std::vector<Indices>{{2, 1, 0}}));

    // One visitor serves all three walks, so a triangle from any of them fails the final check.
    RecordingVisitor beyond(Topology::TriangleList);
    beyond.visitTriangles(OxGpu::Format::R32G32B32_SFLOAT, bytes, 12, 1000, std::vector<uint32_t>{0, 1, 2});
    beyond.visitTriangles(OxGpu::Format::R32G32B32_SFLOAT, {}, 12, 0, std::vector<uint32_t>{0, 1, 2});
    // A stride of 2 rounds down to 0 for floats, yet it must not be taken for the packed layout
    // that a given 0 means.
    beyond.visitTriangles(OxGpu::Format::R32G32B32_SFLOAT, bytes, 2, 0, {}); // stride below one component
    EXPECT_TRUE(beyond.triangles.empty());
}

TEST(TriangleVisitor, OtherPositionFormatsGiveNoTriangle)
{
    const OxUtils::ByteArray bytes = toBytes(positions(6));
    // The bytes would make two triangles as three-float positions, so an empty result comes from
    // the format alone.
    for (const OxGpu::Format format : {OxGpu::Format(103) /* two floats */,
                                       OxGpu::Format(109) /* four floats */, OxGpu::Format::UNDEFINED}) {
        RecordingVisitor visitor(Topology::TriangleList);
        visitor.visitTriangles(format, bytes, 12, 0, {});
        EXPECT_TRUE(visitor.triangles.empty()) << static_cast<uint32_t>(format);
    }
}

// ---- Walking a mesh renderer

TEST(TriangleVisitor, VisitWalksTheWholeIndexBufferIgnoringDrawCommands)
{
    PositionRenderer scene(positions(4), {0, 1, 2, 2, 1, 3});
    // The command is there to be ignored: both triangles of the index buffer are still expected.
    scene.renderer.drawCommands = {{3, 1, 3}};
    RecordingVisitor visitor(Topology::TriangleList);
    visitor.visit(&scene.renderer);
    EXPECT_EQ(visitor.triangles, (std::vector<Indices>{{2, 1, 0}, {3, 1, 2}}));
    visitor.expectPositionsPaired();
}

TEST(TriangleVisitor, VisitWithoutIndicesWalksTheVertexBuffer)
{
    PositionRenderer scene(positions(4));
    RecordingVisitor visitor(Topology::TriangleStrip);
    visitor.visit(&scene.renderer);
    EXPECT_EQ(visitor.triangles, (std::vector<Indices>{{2, 1, 0}, {3, 2, 1}}));
}

TEST(TriangleVisitor, AnEmptyIndexBufferIsWalkedAsNonIndexed)
{
    PositionRenderer scene(positions(3));
    Buffer empty;
    scene.mesh.indexBuffer = &empty;
    // The renderer still calls itself indexed here, so the walk has to look at the buffer itself
    // to fall back to the vertices.
    ASSERT_TRUE(scene.renderer.triangleParsingInfo().indexed);
    RecordingVisitor visitor(Topology::TriangleList);
    visitor.visit(&scene.renderer);
    EXPECT_EQ(visitor.triangles, (std::vector<Indices>{{2, 1, 0}}));
}

TEST(TriangleVisitor, IndicesAreReadFromTheDataOnlyWhateverTheBufferSize)
{
    PositionRenderer scene(positions(4), {0, 1, 2, 2, 1, 3});
    Buffer* indices = scene.mesh.indexBuffer.get();
    // Six indices exist in the data, so a walk that went by this size would run past them.
    indices->size = 4096; // the GPU buffer is larger than its CPU data
    RecordingVisitor visitor(Topology::TriangleList);
    visitor.visit(&scene.renderer);
    EXPECT_EQ(visitor.triangles, (std::vector<Indices>{{2, 1, 0}, {3, 1, 2}}));

    // Indices that exist only on the GPU: the triangles drawn are unknown, so none is reported
    // (walking the vertices instead would invent triangles).
    indices->data = OxUtils::ByteArray{};
    // The size is still 4096 here, which sets this case apart from the empty buffer above that
    // falls back to the vertices. A new visitor is needed because the first already holds two
    // triangles.
    RecordingVisitor noData(Topology::TriangleList);
    noData.visit(&scene.renderer);
    EXPECT_TRUE(noData.triangles.empty());
}

TEST(TriangleVisitor, NoTrianglesWithoutReadablePositions)
{
    PositionRenderer scene(positions(3));
    scene.renderer.triangleParsingEnabled = false;
    RecordingVisitor visitor(Topology::TriangleList);
    visitor.visit(&scene.renderer);
    // A null renderer is accepted and adds nothing; the check below covers both calls.
    visitor.visit(nullptr);
    EXPECT_TRUE(visitor.triangles.empty());
}
