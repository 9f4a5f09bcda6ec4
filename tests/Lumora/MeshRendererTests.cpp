/*
 * Checks how a mesh renderer relays changes, locates vertex positions and measures the extent of
 * what it draws. The position lookup goes from the material's program to a shader input, then
 * through the mesh's vertex format to a buffer, an offset and a stride; its result is cached until
 * the renderer next announces a change. The extent reads that buffer through the indices and draw
 * commands, unless an explicit extent is set. Tests alter one link of this chain at a time and
 * compare the result, the number of announcements and the captured log.
 */
#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/Entity.h>
#include <Lumora/gui/Material.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/SpirVSourceShaderProgram.h>

#include "LogCapture.h"
#include "PositionRenderer.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>

using namespace Lumora;
using Info = MeshRenderer::TriangleParsingInfo;

namespace {

constexpr float Largest = std::numeric_limits<float>::max();

// Reads the bytes of a value of any trivially copyable type into a byte vector.
template <typename T> void append(OxUtils::ByteArray& bytes, const T& value)
{
    // Remembered before the resize, which may move the storage. The value can land at any byte
    // position, so it is copied in instead of assigned through a typed pointer.
    const size_t at = bytes.size();
    bytes.resize(at + sizeof(T));
    std::memcpy(bytes.data() + at, &value, sizeof(T));
}

// A file that cannot be opened gives an empty vector and no error here; the caller has to check
// that the program found attributes.
std::vector<uint32_t> loadSpirv(const std::string& name)
{
    std::ifstream file(std::string(LUMORA_TEST_SHADER_DIR) + "/" + name, std::ios::binary);
    std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    // The division drops up to three trailing bytes that do not fill a 32-bit word.
    std::vector<uint32_t> words(bytes.size() / 4);
    if (!words.empty())
        std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

class MeshRendererFixture : public ::testing::Test
{
protected:
    // Connected once the scene is complete, so changes made while building it are not counted and
    // each test starts from 0.
    void SetUp() override
    {
        scene.renderer.changed.connect([this](MeshRenderer* r) {
            EXPECT_EQ(r, &scene.renderer);
            ++changes;
        });
    }

    // Positions 0..5 along a diagonal with distinct coordinates per axis.
    PositionRenderer scene{{{0, 0, 0}, {1, -1, 10}, {2, -2, 20}, {3, -3, 30}, {4, -4, 40}, {5, -5, 50}},
                           {0, 1, 2, 3, 4, 0}};
    // Replaces the default logger for the whole test, so an expected empty text proves that no
    // warning was given.
    LogCapture log{true};
    int changes = 0;
};

} // namespace

TEST(MeshRenderer, Defaults)
{
    MeshRenderer renderer;
    EXPECT_EQ(renderer.mesh.get(), nullptr);
    EXPECT_EQ(renderer.material.get(), nullptr);
    EXPECT_TRUE(renderer.triangleParsingEnabled.get());
    EXPECT_TRUE(renderer.drawCommands.get().empty());
    EXPECT_TRUE(renderer.indirectDrawCommands.get().empty());
    EXPECT_EQ(renderer.geometryExtentMin.get(), glm::vec3(0.0f));
    EXPECT_EQ(renderer.geometryExtentMax.get(), glm::vec3(0.0f));
    EXPECT_EQ(renderer.renderStates.get(), RenderStateSet());
    EXPECT_FALSE(renderer.renderStates.get().primitiveRasterizerStateOverridden());
    // In order: format, vertex buffer index, offset, stride and whether the mesh is indexed. An
    // index of -1 means that no positions were found, and the other values are then placeholders.
    EXPECT_EQ(renderer.triangleParsingInfo(), (Info{OxGpu::Format::R32G32B32_SFLOAT, -1, 0, 0, false}));
    EXPECT_EQ(renderer.geometryExtent(), MathUtils::AABB{});

    // A command left at its defaults draws one instance of nothing, so setting the count alone is
    // enough for a plain draw.
    const MeshRenderer::DrawCommand command;
    EXPECT_EQ(command.instanceCount, 1u);
    EXPECT_EQ(command.count, 0u);
}

TEST_F(MeshRendererFixture, AnnouncesItsOwnChangesAndThoseOfWhatItUses)
{
    scene.renderer.drawCommands = std::vector<MeshRenderer::DrawCommand>{{3}};
    scene.renderer.indirectDrawCommands = {{nullptr, 0, 1, 20}};
    EXPECT_EQ(changes, 2);

    scene.mesh.indexBuffer.get()->data.set(OxUtils::ByteArray(12)); // forwarded by the mesh
    EXPECT_EQ(changes, 3);
    scene.material.changed.emit(&scene.material);
    EXPECT_EQ(changes, 4);

    Entity entity;
    std::unique_ptr<MeshRenderer> owned = std::make_unique<MeshRenderer>();
    int ownedChanges = 0;
    owned->changed.connect([&](MeshRenderer*) { ++ownedChanges; });
    // Joining an entity is itself announced as a change, even though no setting of the renderer
    // was touched.
    entity.addComponent(std::move(owned));
    EXPECT_EQ(ownedChanges, 1);

    // Settings the renderer reads only on demand are not announced.
    scene.renderer.geometryExtentMin = glm::vec3(1.0f);
    scene.renderer.triangleParsingEnabled = false;
    EXPECT_EQ(changes, 4);
}

TEST_F(MeshRendererFixture, ReplacedMeshAndMaterialNoLongerReachIt)
{
    Mesh otherMesh;
    Material otherMaterial;
    scene.renderer.mesh = &otherMesh;
    scene.renderer.material = &otherMaterial;
    EXPECT_EQ(changes, 2);

    // The former mesh and material still exist and still emit, but the renderer has dropped its
    // connections to them.
    scene.mesh.changed.emit(&scene.mesh);
    scene.material.changed.emit(&scene.material);
    EXPECT_EQ(changes, 2);
    otherMesh.changed.emit(&otherMesh);
    otherMaterial.changed.emit(&otherMaterial);
    EXPECT_EQ(changes, 4);

    scene.renderer.material = nullptr;
    otherMaterial.changed.emit(&otherMaterial);
    // The one extra change comes from writing null; the signal emitted after it adds nothing.
    EXPECT_EQ(changes, 5);
}

// get() returns a const reference, so the const_cast is what lets a state change inside the stored
// set without a write to the property. The test separates those inner changes from writes of the
// whole set.
TEST_F(MeshRendererFixture, RenderStateChangesAreAnnouncedOnceTheSetWasWritten)
{
    // Changes inside the default set go unannounced until the property is first written.
    const_cast<RenderStateSet&>(scene.renderer.renderStates.get()).primitiveRasterizerState().lineWidth =
        2.0f;
    EXPECT_EQ(changes, 0);

    RenderStateSetOptions lines;
    lines.primitiveRasterizerState.topology = OxGpu::PrimitiveTopology::LineList;
    scene.renderer.renderStates = RenderStateSet(lines);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(scene.renderer.renderStates.get().primitiveRasterizerStateOverridden());

    const_cast<RenderStateSet&>(scene.renderer.renderStates.get()).primitiveRasterizerState().lineWidth =
        3.0f;
    // The first write connected the renderer to the stored set, so from here on an inner change
    // counts as one.
    EXPECT_EQ(changes, 2);

    // A later write is announced once, although it changes the states inside the stored set.
    scene.renderer.renderStates = RenderStateSet();
    EXPECT_EQ(changes, 3);
    const_cast<RenderStateSet&>(scene.renderer.renderStates.get()).primitiveRasterizerState().lineWidth =
        4.0f;
    // Still one per change: the second write neither lost the connection to the stored set nor
    // doubled it.
    EXPECT_EQ(changes, 4);
}

TEST_F(MeshRendererFixture, FindsThePositionsOfAnIndexedMesh)
{
    EXPECT_EQ(scene.renderer.triangleParsingInfo(), (Info{OxGpu::Format::R32G32B32_SFLOAT, 0, 0, 12, true}));
    // Removing the index buffer is a mesh change, so the cached info is dropped and its last field
    // turns false.
    scene.mesh.indexBuffer = nullptr;
    EXPECT_EQ(scene.renderer.triangleParsingInfo(), (Info{OxGpu::Format::R32G32B32_SFLOAT, 0, 0, 12, false}));
    EXPECT_EQ(log.text(), "");
}

TEST_F(MeshRendererFixture, PositionsInASecondInterleavedBuffer)
{
    Buffer normals, interleaved;
    OxGpu::VertexOptions format;
    // Binding 0 has 12 bytes per vertex and binding 1 has 24. Location 0, the position, is listed
    // second and reads binding 1 at offset 8, so neither the first attribute nor the first buffer
    // may be assumed.
    format.buffers = {{0, 12}, {1, 24}};
    format.attributes = {{1, 0, OxGpu::Format::R32G32B32_SFLOAT, 0},
                         {0, 1, OxGpu::Format::R16G16B16_SINT, 8}};
    scene.mesh.vertexFormat = format;
    scene.mesh.vertexBuffers = {&normals, &interleaved};
    EXPECT_EQ(scene.renderer.triangleParsingInfo(), (Info{OxGpu::Format::R16G16B16_SINT, 1, 8, 24, true}));
}

TEST_F(MeshRendererFixture, WithoutParsingNoPositionsAndAZeroExtent)
{
    // Set before the first query, so there is no earlier result in the cache that could still be
    // returned.
    scene.renderer.triangleParsingEnabled = false;
    EXPECT_EQ(scene.renderer.triangleParsingInfo().vertexBufferIndex, -1);
    EXPECT_EQ(scene.renderer.geometryExtent(), MathUtils::AABB{});
}

TEST_F(MeshRendererFixture, DisablingParsingAfterAQueryKeepsTheCachedInfoUntilTheNextChange)
{
    EXPECT_EQ(scene.renderer.triangleParsingInfo().vertexBufferIndex, 0);
    // This flag is not announced, so the cached result stays in use. Code that needs the switch to
    // take effect at once has to cause a change as well.
    scene.renderer.triangleParsingEnabled = false;
    EXPECT_EQ(scene.renderer.triangleParsingInfo().vertexBufferIndex, 0);
    // Draw commands are announced, which drops the cache; the next query then sees that parsing is
    // off.
    scene.renderer.drawCommands = std::vector<MeshRenderer::DrawCommand>{{3}};
    EXPECT_EQ(scene.renderer.triangleParsingInfo().vertexBufferIndex, -1);
}

TEST_F(MeshRendererFixture, NoMaterialOrProgramMeansNoPositionsWithoutAWarning)
{
    // A renderer without a material or program counts as not set up yet, so the lookup gives up
    // silently, while a program without a position input is worth a warning.
    scene.material.shaderProgram = nullptr;
    EXPECT_EQ(scene.renderer.triangleParsingInfo().vertexBufferIndex, -1);
    scene.renderer.material = nullptr;
    EXPECT_EQ(scene.renderer.triangleParsingInfo().vertexBufferIndex, -1);
    EXPECT_EQ(log.text(), "");
}

// ---- Which shader input is the position

struct InputCase
{
    const char* label;
    std::vector<ShaderAttribute> inputs;
    bool found;
};

class PositionInput : public ::testing::TestWithParam<InputCase>
{
};

TEST_P(PositionInput, IsFoundBySemanticOrElseByName)
{
    LogCapture log(true);
    PositionRenderer scene({{0, 0, 0}});
    InputListProgram program(GetParam().inputs);
    scene.material.shaderProgram = &program;
    // When found, the input has location 0, which the scene's vertex format maps to buffer 0.
    EXPECT_EQ(scene.renderer.triangleParsingInfo().vertexBufferIndex, GetParam().found ? 0 : -1);
    EXPECT_EQ(log.text(),
              GetParam().found
                  ? ""
                  : "warning: Unable to find vertexPosition attribute to compute mesh local BV\n");
}

// A semantic, when present, decides alone: POSITION matches under any name, and another one rules
// out even vertexPosition. In FirstMatchWins the uv input is passed over and location 0 is taken
// before location 7 is reached. The location 0xFFFFFFFF is -1 as a signed number and counts as not
// found.
INSTANTIATE_TEST_SUITE_P(
    MeshRenderer, PositionInput,
    ::testing::Values(
        InputCase{"GlslName", {{0, 106, "vertexPosition", ""}}, true},
        InputCase{"HlslVariableName", {{0, 106, "in.var.POSITION", ""}}, true},
        InputCase{"SemanticDecidesOverName", {{0, 106, "anything", "POSITION"}}, true},
        InputCase{"NameWithAnotherSemantic", {{0, 106, "vertexPosition", "TEXCOORD0"}}, false},
        InputCase{"OtherName", {{0, 106, "position", ""}}, false},
        InputCase{"FirstMatchWins",
                  {{1, 106, "uv", "TEXCOORD0"}, {0, 106, "p", "POSITION"}, {7, 106, "vertexPosition", ""}},
                  true},
        InputCase{"NegativeLocation", {{0xFFFFFFFF, 106, "vertexPosition", ""}}, false},
        InputCase{"NoInputs", {}, false}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(MeshRenderer, ReflectedShadersOfBothLanguagesGiveThePosition)
{
    for (const char* file : {"entity.vert.spv", "semantics.vert.hlsl.spv"}) {
        SCOPED_TRACE(file);
        PositionRenderer scene({{0, 0, 0}});
        SpirVSourceShaderProgram program;
        program.vertexSource.set(loadSpirv(file));
        // Stops here if the shader file was missing or gave no inputs; otherwise the lookup below
        // would fail for a misleading reason.
        ASSERT_FALSE(program.attributes().empty());
        scene.material.shaderProgram = &program;
        // The scene is built without indices, hence the false at the end.
        EXPECT_EQ(scene.renderer.triangleParsingInfo(),
                  (Info{OxGpu::Format::R32G32B32_SFLOAT, 0, 0, 12, false}));
    }
}

// ---- Lookup failures

struct LookupFailureCase
{
    const char* label;
    OxGpu::VertexOptions format;
    // Number of vertex buffers given to the mesh, separate from the number of layouts in the
    // format.
    size_t bufferCount;
    const char* warning;
};

class PositionLookupFailure : public ::testing::TestWithParam<LookupFailureCase>
{
};

TEST_P(PositionLookupFailure, LogsOnceAndReportsNoPositions)
{
    LogCapture log(true);
    PositionRenderer scene({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    Buffer extra;
    std::vector<Buffer*> buffers = scene.mesh.vertexBuffers.get();
    // Keeps the scene's own buffer in front and fills up with the extra one, so a count of 1
    // leaves the list as it was.
    buffers.resize(GetParam().bufferCount, &extra);
    scene.mesh.vertexBuffers = buffers;
    scene.mesh.vertexFormat = GetParam().format;

    EXPECT_EQ(scene.renderer.triangleParsingInfo(), (Info{OxGpu::Format::R32G32B32_SFLOAT, -1, 0, 0, false}));
    EXPECT_EQ(scene.renderer.geometryExtent(), MathUtils::AABB{});
    // The comparison covers the entire log, so the extent query after the first lookup must not
    // have repeated the warning.
    EXPECT_EQ(log.text(), std::string("warning: ") + GetParam().warning + "\n");
}

// The attribute's binding selects a layout by its place in the list: binding 2 is past the end of
// a single entry, while binding 0 finds the layout whose own binding is 3. That 3 then selects the
// vertex buffer, and with two buffers there is none at index 3.
INSTANTIATE_TEST_SUITE_P(
    MeshRenderer, PositionLookupFailure,
    ::testing::Values(
        LookupFailureCase{"NoAttributeAtTheLocation",
                          {{{0, 12}}, {{5, 0, OxGpu::Format::R32G32B32_SFLOAT, 0}}},
                          1,
                          "Unable to find vertexPosition attribute in vertexFormat for location 0. Unable to "
                          "compute mesh local BV"},
        LookupFailureCase{"NoLayoutAtTheBinding",
                          {{{0, 12}}, {{0, 2, OxGpu::Format::R32G32B32_SFLOAT, 0}}},
                          1,
                          "Unable to find binding for vertexPosition attribute in vertexFormat for binding "
                          "idx 2. Unable to compute mesh local BV"},
        LookupFailureCase{"UnexpectedFormat",
                          {{{0, 12}}, {{0, 0, OxGpu::Format(37), 0}}},
                          1,
                          "VertexPosition attribute has unexpected Format type 37. Unable to compute mesh "
                          "local BV"},
        LookupFailureCase{"NoBufferForTheLayoutsBinding",
                          {{{3, 12}}, {{0, 0, OxGpu::Format::R32G32B32_SFLOAT, 0}}},
                          2,
                          "Unable to find vertex data for vertexPosition attribute with binding 3. Unable to "
                          "compute mesh local BV"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(MeshRendererFixture, AFailureIsLoggedOncePerRecomputation)
{
    scene.mesh.vertexFormat = OxGpu::VertexOptions{};
    // The failed result is cached like a good one, so the second query and the extent reuse it
    // without logging again.
    scene.renderer.triangleParsingInfo();
    scene.renderer.triangleParsingInfo();
    scene.renderer.geometryExtent();
    EXPECT_EQ(log.text(),
              "warning: Unable to find vertexPosition attribute in vertexFormat for location 0. Unable "
              "to compute mesh local BV\n");
}

// ---- Geometry extent

TEST_F(MeshRendererFixture, ExtentOfTheIndexedVertices)
{
    // Indices 0 1 2 3 4 0: vertex 5 is never drawn.
    EXPECT_EQ(scene.renderer.geometryExtent(), (MathUtils::AABB{{0, -4, 0}, {4, 0, 40}}));
    const MathUtils::Sphere sphere = scene.renderer.geometryBoundingSphere();
    EXPECT_EQ(sphere.center, glm::vec3(2, -2, 20));
    // The sphere encloses the box and not the vertices more tightly: its radius is half the
    // diagonal of a box sized 4 by 4 by 40, about 20.2.
    EXPECT_FLOAT_EQ(sphere.radius, std::sqrt(16.0f + 16.0f + 1600.0f) / 2.0f);
    const MeshRenderer::GeometryBounds bounds = scene.renderer.geometryBounds();
    EXPECT_EQ(bounds.box, scene.renderer.geometryBoundingBox());
    EXPECT_EQ(bounds.sphere, sphere);
}

TEST_F(MeshRendererFixture, DrawCommandsPickTheIndicesAndAddTheVertexOffset)
{
    // The fields are count, instance count, first index and vertex offset. The offset is added
    // after the index is read, so vertices 4, 5 and 1 are used and x runs from 1 to 5.
    scene.renderer.drawCommands = {{3, 1, 3, 1}}; // indices 3 4 0, plus 1
    EXPECT_EQ(scene.renderer.geometryExtent(), (MathUtils::AABB{{1, -5, 10}, {5, -1, 50}}));

    // The extent is the union over all commands, here vertices 0 and 2. The third command has
    // count 0 and contributes nothing, even with a start at the last index.
    scene.renderer.drawCommands = {{1, 1, 0}, {1, 1, 2}, {0, 1, 5}};
    EXPECT_EQ(scene.renderer.geometryExtent(), (MathUtils::AABB{{0, -2, 0}, {2, 0, 20}}));
}

TEST_F(MeshRendererFixture, NonIndexedDrawCommandsPickVerticesAndIgnoreTheVertexOffset)
{
    scene.mesh.indexBuffer = nullptr;
    // Without commands and indices the whole vertex buffer counts, so vertex 5, which the index
    // list left out, is now included.
    EXPECT_EQ(scene.renderer.geometryExtent(), (MathUtils::AABB{{0, -5, 0}, {5, 0, 50}}));
    // Takes vertices 1 and 2. If the offset 3 were applied, the box would cover vertices 4 and 5
    // instead.
    scene.renderer.drawCommands = {{2, 1, 1, 3}};
    EXPECT_EQ(scene.renderer.geometryExtent(), (MathUtils::AABB{{1, -2, 10}, {2, -1, 20}}));
}

TEST_F(MeshRendererFixture, OnlyEmptyDrawsGiveTheInvertedBox)
{
    scene.renderer.drawCommands = {{0, 1, 0}, {0, 1, 2}};
    // No vertex was visited, so min stays above max on each axis. This differs from the zero box
    // returned when no positions can be found, and a caller has to tell the two apart.
    EXPECT_EQ(scene.renderer.geometryExtent(), (MathUtils::AABB{glm::vec3(Largest), glm::vec3(-Largest)}));
}

TEST_F(MeshRendererFixture, AnExplicitExtentIsUsedAsSoonAsOneComponentIsSet)
{
    scene.renderer.geometryExtentMin = glm::vec3(0, 0, -1);
    // One non-zero component switches both corners to the explicit values, so the untouched max is
    // used as zero and the vertices are ignored. The change is not announced, yet the next query
    // sees it.
    EXPECT_EQ(scene.renderer.geometryExtent(), (MathUtils::AABB{{0, 0, -1}, {0, 0, 0}}));
    scene.renderer.geometryExtentMin = glm::vec3(0.0f);
    // NaN compares unequal to zero, so it counts as set and is passed through to the result.
    scene.renderer.geometryExtentMax = glm::vec3(std::nanf(""), 0, 0);
    EXPECT_TRUE(std::isnan(scene.renderer.geometryExtent().max.x));
}

TEST_F(MeshRendererFixture, ReadsStayInsideTheIndexAndVertexData)
{
    // The buffer's size says 16 indices, its data hold 6; index 9 and a negative vertex
    // number address no vertex.
    Buffer* indices = scene.mesh.indexBuffer.get();
    indices->size = 64;
    OxUtils::ByteArray bytes;
    for (uint32_t index : {1u, 9u, 2u, 0xFFFFFFFFu, 0u, 3u})
        append(bytes, index);
    indices->data = bytes;
    // The indices 1, 2, 0 and 3 remain, which gives x from 0 to 3; 0xFFFFFFFF is -1 as a signed
    // number.
    EXPECT_EQ(scene.renderer.geometryExtent(), (MathUtils::AABB{{0, -3, 0}, {3, 0, 30}}));

    // Index 0 - 1 is no vertex, 3 - 1 is vertex 2; the second command reaches far past the data.
    scene.renderer.drawCommands = {{4, 1, 4, -1}, {100, 1, 5, 1}};
    // The first command reads the indices 0 and 3 and then runs out of data, leaving vertex 2. The
    // second reads index 3 at position 5 and adds 1, which is vertex 4, and its other 99 positions
    // do not exist.
    EXPECT_EQ(scene.renderer.geometryExtent(), (MathUtils::AABB{{2, -4, 20}, {4, -2, 40}}));

    // First index plus count does not fit in 32 bits here. A sum that wrapped around could pass a
    // range check, so the expected result is that nothing is read.
    scene.renderer.drawCommands = {{0xFFFFFFFF, 1, 0xFFFFFFFF, 0x7FFFFFFF}};
    EXPECT_EQ(scene.renderer.geometryExtent(), (MathUtils::AABB{glm::vec3(Largest), glm::vec3(-Largest)}));
}

TEST_F(MeshRendererFixture, AZeroStrideStepsByThePackedPosition)
{
    OxGpu::VertexOptions format = scene.mesh.vertexFormat.get();
    // Zero then stands for tightly packed: three floats take 12 bytes, and all six vertices are
    // found as with an explicit stride of 12.
    format.buffers[0].stride = 0;
    scene.mesh.vertexFormat = format;
    scene.mesh.indexBuffer = nullptr;
    EXPECT_EQ(scene.renderer.geometryExtent(), (MathUtils::AABB{{0, -5, 0}, {5, 0, 50}}));
}

// ---- Position formats

struct FormatCase
{
    const char* label;
    OxGpu::Format format;
    OxUtils::ByteArray vertices; // two vertices, stride 8, position at offset 1
    MathUtils::AABB extent;
};

class ExtentFormat : public ::testing::TestWithParam<FormatCase>
{
};

template <typename T> OxUtils::ByteArray twoVertices(T a0, T a1, T a2, T b0, T b1, T b2)
{
    OxUtils::ByteArray bytes;
    for (const auto& v : {std::array<T, 3>{a0, a1, a2}, std::array<T, 3>{b0, b1, b2}}) {
        bytes.push_back(0xAB); // the position starts at offset 1
        for (T c : v)
            append(bytes, c);
        // Fills each vertex up to 16 bytes. With floats the first grows from 13 to 16 and the
        // second from 29 to 32; the leading byte and three components never exceed 13 bytes, so
        // the size test tells the vertices apart.
        bytes.resize(bytes.size() < 16 ? 16 : 32, 0xCD);
    }
    return bytes;
}

TEST_P(ExtentFormat, ConvertsComponentsByValue)
{
    PositionRenderer scene({});
    OxGpu::VertexOptions format;
    format.buffers = {{0, 16}};
    // Offset 1 leaves 16-bit and 32-bit components unaligned, so the reader has to copy them out
    // byte by byte or by memcpy.
    format.attributes = {{0, 0, GetParam().format, 1}};
    scene.mesh.vertexFormat = format;
    scene.mesh.vertexBuffers.get()[0]->data = GetParam().vertices;
    // Integers become floats of the same value and are not scaled to a 0 to 1 range: an 8-bit 200
    // stays 200. Min and max are taken per component, so in Uint8 the smallest y, 5, comes from
    // the second vertex and the largest, 200, from the first.
    EXPECT_EQ(scene.renderer.geometryExtent(), GetParam().extent);
}

INSTANTIATE_TEST_SUITE_P(MeshRenderer, ExtentFormat,
                         ::testing::Values(FormatCase{"Uint8",
                                                      OxGpu::Format::R8G8B8_UINT,
                                                      twoVertices<uint8_t>(1, 200, 3, 4, 5, 255),
                                                      {{1, 5, 3}, {4, 200, 255}}},
                                           FormatCase{"Sint8",
                                                      OxGpu::Format::R8G8B8_SINT,
                                                      twoVertices<int8_t>(-128, 5, 3, 127, -1, 0),
                                                      {{-128, -1, 0}, {127, 5, 3}}},
                                           FormatCase{"Uint16",
                                                      OxGpu::Format::R16G16B16_UINT,
                                                      twoVertices<uint16_t>(65535, 0, 7, 1, 2, 3),
                                                      {{1, 0, 3}, {65535, 2, 7}}},
                                           FormatCase{"Sint16",
                                                      OxGpu::Format::R16G16B16_SINT,
                                                      twoVertices<int16_t>(-32768, 0, 7, 1, -2, 3),
                                                      {{-32768, -2, 3}, {1, 0, 7}}},
                                           FormatCase{"Uint32",
                                                      OxGpu::Format::R32G32B32_UINT,
                                                      twoVertices<uint32_t>(100000, 0, 7, 1, 2, 3),
                                                      {{1, 0, 3}, {100000, 2, 7}}},
                                           FormatCase{"Sint32",
                                                      OxGpu::Format::R32G32B32_SINT,
                                                      twoVertices<int32_t>(-100000, 0, 7, 1, 2, 3),
                                                      {{-100000, 0, 3}, {1, 2, 7}}},
                                           FormatCase{"Float",
                                                      OxGpu::Format::R32G32B32_SFLOAT,
                                                      twoVertices<float>(-0.5f, 0, 7, 1, 2, 3.25f),
                                                      {{-0.5f, 0, 3.25f}, {1, 2, 7}}}),
                         [](const auto& info) { return std::string(info.param.label); });
