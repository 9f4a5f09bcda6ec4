/*
 * Exercises the model loader from a file on disk to the finished entities. A test writes OBJ and
 * MTL text, or describes a scene and has Assimp export it, loads the result through the fixture
 * and reads the meshes, materials, textures, bounding volumes and log back. Exported scenes serve
 * where the test needs node transforms, absent material keys, embedded pictures or broken
 * geometry. The small helpers decode raw buffer bytes, and the fixture holds the layers, the two
 * properties and the vertex count that the loader is given.
 */
#include "ModelFiles.h"
#include "WorkingDirectory.h"

#include <renderer/lumora/GlossyMaterial.h>
#include <renderer/lumora/MeshLoader.h>
#include <renderer/lumora/PhongMaterial.h>
#include <renderer/lumora/SkyboxMaterial.h>

#include <tests/Lumora/LogCapture.h>
#include <tests/OxUtils/HelperStartFailure.h>


#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/Entity.h>
#include <Lumora/gui/LayerManager.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/ShaderProgram.h>
#include <Lumora/gui/Texture2D.h>
#include <Lumora/gui/TriangleBoundingVolume.h>

#include <assimp/scene.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <system_error>
#include <thread>

#include <stb/stb_image_write.h>
#include <sys/stat.h>

using tvk::lumora::MeshLoader;
using tvk::lumora::PhongData;
using tvk::lumora::PhongMaterial;

namespace {

// Copies the bytes into properly typed storage instead of casting the pointer. The division drops
// an incomplete value at the end: 10 bytes read as 32-bit values give two.
template <typename T> std::vector<T> valuesOf(const OxUtils::ByteArray& bytes)
{
    std::vector<T> values(bytes.size() / sizeof(T));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(T));
    return values;
}

// Uses EXPECT because a fatal assertion needs a function that returns void. A block of the wrong
// size is therefore reported and the function carries on, and the smaller of the two sizes limits
// the copy so that neither side is overrun.
PhongData phongDataOf(const PhongMaterial& material)
{
    PhongData data;
    const OxUtils::ByteArray& bytes = material.uniformBuffer()->data.get();
    EXPECT_EQ(bytes.size(), sizeof(PhongData));
    std::memcpy(&data, bytes.data(), std::min(bytes.size(), sizeof(PhongData)));
    return data;
}

// Looks at the root's direct children only, which is where the loader hangs the mesh nodes. The
// result keeps the order of the children and, within one child, of its components; the tests rely
// on it when they pick a renderer by index.
std::vector<Lumora::MeshRenderer*> renderersOf(const Lumora::Entity& root)
{
    std::vector<Lumora::MeshRenderer*> result;
    for (const auto& child : root.childEntities()) {
        for (auto* renderer : child->components<Lumora::MeshRenderer>())
            result.push_back(renderer);
    }
    return result;
}

// Positions of the mesh's vertices, read from its interleaved buffer.
std::vector<glm::vec3> positionsOf(const Lumora::Mesh& mesh, size_t attribute = 0)
{
    const OxGpu::VertexOptions& format = mesh.vertexFormat.get();
    const uint32_t stride = format.buffers.at(0).stride;
    // `attribute` is an index into the format's list, not a shader location. Any attribute that
    // starts with three floats can be read this way: in the full layout 1 gives the normals and 2
    // the texture coordinates.
    const uint64_t offset = format.attributes.at(attribute).offset;
    const OxUtils::ByteArray& bytes = mesh.vertexBuffers.get().at(0)->data.get();
    // One entry per vertex. With a stride of 36 and an offset of 24, the value of vertex 1 is read
    // from byte 60.
    std::vector<glm::vec3> result(bytes.size() / stride);
    for (size_t v = 0; v < result.size(); ++v)
        std::memcpy(&result[v], bytes.data() + v * stride + offset, sizeof(glm::vec3));
    return result;
}

// Indices are read as 32-bit values, so a mesh that stored 16-bit ones would come out with half
// the count and wrong numbers.
std::vector<uint32_t> indicesOf(const Lumora::Mesh& mesh)
{
    return valuesOf<uint32_t>(mesh.indexBuffer.get()->data.get());
}

// Cube of edge 2 around the origin with normals and texture coordinates, one material "m".
constexpr const char* CubeObj = R"(mtllib cube.mtl
o cube
v -1 -1 -1
v 1 -1 -1
v 1 1 -1
v -1 1 -1
v -1 -1 1
v 1 -1 1
v 1 1 1
v -1 1 1
vt 0 0
vt 1 0
vt 1 1
vt 0 1
vn 0 0 -1
vn 0 0 1
vn 0 -1 0
vn 0 1 0
vn -1 0 0
vn 1 0 0
usemtl m
f 4/1/1 3/2/1 2/3/1 1/4/1
f 5/1/2 6/2/2 7/3/2 8/4/2
f 1/1/3 2/2/3 6/3/3 5/4/3
f 3/1/4 4/2/4 8/3/4 7/4/4
f 1/1/5 5/2/5 8/3/5 4/4/5
f 2/1/6 3/2/6 7/3/6 6/4/6
)";

// The opacity of 0.5 is what sends the cube to the "Alpha" layer in the format tests.
constexpr const char* CubeMtl = "newmtl m\nKa 0.2 0.4 0.6\nKd 0.1 0.2 0.3\nKs 0.5 0.5 0.5\nNs 10\nd 0.5\n";

// Every test runs in the presenter's run-time folder, where the shader pairs and preset
// textures lie, and writes its models to a folder of its own.
class MeshLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "-" + info->name();
        // Names of parameterised tests contain slashes, which would make nested folders.
        // "Obj/MeshLoaderLayout" followed by a test "X/AllFour" becomes
        // "Obj-MeshLoaderLayout-X-AllFour".
        std::replace(name.begin(), name.end(), '/', '-');
        folder = std::filesystem::temp_directory_path() / ("vistrel-mesh-loader-" + name);
        // A run that was cut short never reached TearDown, so its files may still lie here and
        // could be picked up by a test that expects them to be absent.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // A layer before the three, so that no mask is 1 by accident.
        for (const char* layer : {"Background", "Opaque", "Alpha", "Skybox"})
            layers.addLayer(layer);
    }

    void TearDown() override { std::filesystem::remove_all(folder); }

    std::filesystem::path write(const std::string& name, const std::string& text)
    {
        const std::filesystem::path file = folder / name;
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the caller loads it. Binary mode keeps the line ends as given.
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    // Hands the loader the fixture's own layers, properties and counter. A test keeps the returned
    // root in a local variable, so the model is destroyed before the members it was built with.
    std::unique_ptr<Lumora::Entity> load(const std::filesystem::path& file)
    {
        return MeshLoader::load(file, &layers, &evGain, &contrast, vertexCount);
    }

    // The mask of a single layer, looked up by name, so expectations do not depend on the order in
    // which SetUp added the layers.
    uint32_t mask(const char* layer) const { return layers.layerMask({layer}); }

    std::filesystem::path folder;
    Lumora::LayerManager layers;
    // The two start values differ from each other and from 0 and 1, so a test can tell which of
    // them reached which place in a uniform block.
    OxBindings::Property<float> evGain{0.25f};
    OxBindings::Property<float> contrast{0.75f};
    uint64_t vertexCount = 0;

private:
    // Constructed together with the fixture, so the folder is already switched when SetUp and the
    // test body run.
    WorkingDirectory m_runtimeDirectory{OX_RUNTIME_DIR};
};

struct Attribute
{
    uint32_t location;
    OxGpu::Format format;
    uint64_t offset;
};

// An OBJ text and the vertex layout it must produce. The stride is the sum of the attribute sizes,
// with no padding between them or at the end.
struct LayoutCase
{
    const char* name;
    const char* obj;
    uint32_t stride;
    std::vector<Attribute> attributes;
};

// The fixture already derives from the plain test class, so only the parameter interface is added;
// TestWithParam would bring in a second copy of that base.
class MeshLoaderLayout : public MeshLoaderTest, public ::testing::WithParamInterface<LayoutCase>
{
};

// Three floats take 12 bytes and four take 16. Position, normal, texture coordinate and colour
// therefore start at 0, 12, 24 and 36, and the full vertex is 52 bytes long.
constexpr auto Vec3 = OxGpu::Format::R32G32B32_SFLOAT;
constexpr auto Vec4 = OxGpu::Format::R32G32B32A32_SFLOAT;

} // namespace

TEST_P(MeshLoaderLayout, InterleavesThePresentAttributesInOrder)
{
    const LayoutCase& c = GetParam();
    const auto root = load(write("model.obj", c.obj));
    const auto renderers = renderersOf(*root);
    ASSERT_EQ(renderers.size(), 1u);
    const Lumora::Mesh& mesh = *renderers[0]->mesh.get();

    const OxGpu::VertexOptions& format = mesh.vertexFormat.get();
    ASSERT_EQ(format.buffers.size(), 1u);
    // All attributes share one buffer at slot 0 that advances once per vertex.
    EXPECT_EQ(format.buffers[0], (OxGpu::VertexBufferLayout{0, c.stride, OxGpu::VertexRate::Vertex}));
    ASSERT_EQ(format.attributes.size(), c.attributes.size());
    for (size_t i = 0; i < c.attributes.size(); ++i) {
        EXPECT_EQ(format.attributes[i],
                  (OxGpu::VertexAttribute{c.attributes[i].location, 0, c.attributes[i].format,
                                          c.attributes[i].offset}))
            << "attribute " << i;
    }
    ASSERT_EQ(mesh.vertexBuffers.get().size(), 1u);
    // Ties the loader's counter to the data: the three vertices of the case with all four
    // attributes need 3 * 52 = 156 bytes. The product is widened to 64 bits before it is formed.
    EXPECT_EQ(mesh.vertexBuffers.get()[0]->data.get().size(), uint64_t(c.stride) * vertexCount);
    EXPECT_EQ(mesh.vertexBuffers.get()[0]->size.get(), uint64_t(c.stride) * vertexCount);
    // The second vertex is (1, 0, 0) in each case of the table, so this shows that positions are
    // found with the stated stride.
    EXPECT_EQ(positionsOf(mesh).at(1), glm::vec3(1, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(
    Obj, MeshLoaderLayout,
    ::testing::Values(
        // Assimp generates no normals for lines: the only way to get positions alone.
        LayoutCase{"PositionsOnly", "v 0 0 0\nv 1 0 0\nl 1 2\n", 12, {{0, Vec3, 0}}},
        LayoutCase{
            "GeneratedNormals", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", 24, {{0, Vec3, 0}, {1, Vec3, 12}}},
        LayoutCase{"NormalsAndTexCoords",
                   "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\nf 1/1/1 2/2/1 3/3/1\n",
                   36,
                   {{0, Vec3, 0}, {1, Vec3, 12}, {2, Vec3, 24}}},
        LayoutCase{"AllFour",
                   "v 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 0 1 0 0 0 1\nvt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\n"
                   "f 1/1/1 2/2/1 3/3/1\n",
                   52,
                   {{0, Vec3, 0}, {1, Vec3, 12}, {2, Vec3, 24}, {3, Vec4, 36}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeshLoaderTest, InterleavedValuesAreStoredAsReadWithFlippedTexCoords)
{
    const auto root =
        load(write("model.obj", "v 0 0 0 1 0.5 0\nv 1 0 0 0 1 0\nv 0 1 0 0 0 1\n"
                                "vt 0.25 0.125\nvt 1 0\nvt 0 1\nvn 0 0 1\nf 1/1/1 2/2/1 3/3/1\n"));
    const Lumora::Mesh& mesh = *renderersOf(*root).at(0)->mesh.get();
    // One vertex is 13 floats, the 52 bytes of the full layout. The file gives v as 0.125, stored
    // as 1 - 0.125 = 0.875, and a colour of three numbers, to which an alpha of 1 is added.
    const std::vector<float> first = valuesOf<float>(mesh.vertexBuffers.get()[0]->data.get());
    // position, normal, (u, 1 - v, w), colour.
    EXPECT_THAT(std::vector<float>(first.begin(), first.begin() + 13),
                ::testing::ElementsAre(0, 0, 0, 0, 0, 1, 0.25f, 0.875f, 0, 1, 0.5f, 0, 1));
}

TEST_F(MeshLoaderTest, ShortFacesBecomeTrianglesWithoutAreaAndKeepTheOthersInPlace)
{
    // One mesh of a line and a triangle; the OBJ reader gives every face corner a vertex.
    const auto root =
        load(write("model.obj", "v 0 0 0\nv 1 0 0\nv 2 0 0\nv 0 1 0\nv 0 0 1\nl 1 2\nf 3 4 5\n"));
    const auto renderers = renderersOf(*root);
    ASSERT_EQ(renderers.size(), 1u);
    EXPECT_THAT(indicesOf(*renderers[0]->mesh.get()), ::testing::ElementsAre(0, 1, 1, 2, 3, 4));
}

namespace {

// The same cube in one file format. The exporter id is the name Assimp knows the format by, and
// the extension is what the converted file is given.
struct FormatCase
{
    const char* name;
    const char* exporterId; // null: the OBJ text itself
    const char* extension;
};

class MeshLoaderFormats : public MeshLoaderTest, public ::testing::WithParamInterface<FormatCase>
{
};

} // namespace

TEST_P(MeshLoaderFormats, CubeBecomesOneTransparentPhongMeshOf24Vertices)
{
    const FormatCase& c = GetParam();
    write("cube.mtl", CubeMtl);
    std::filesystem::path file = write("cube.obj", CubeObj);
    // Converted files are made from the OBJ by Assimp, so all cases start from the same geometry
    // and material. Without an exporter id the OBJ itself is loaded.
    if (c.exporterId) {
        const std::filesystem::path converted = folder / (std::string("cube.") + c.extension);
        ModelFiles::convert(file, converted, c.exporterId);
        file = converted;
    }
    // The capture has to exist before the load, since the text examined at the end is logged while
    // loading.
    LogCapture log(true);
    const auto root = load(file);

    // The cube has 8 corners, but a corner needs one vertex for each face normal it takes part in:
    // 6 faces * 4 corners = 24. Two triangles per face then give 6 * 2 * 3 = 36 indices.
    EXPECT_EQ(vertexCount, 24u);
    ASSERT_EQ(root->childEntities().size(), 1u);
    const Lumora::Entity& node = *root->childEntities()[0];
    EXPECT_EQ(node.layerMask.get(), mask("Alpha"));
    // Only the node that carries the mesh is put on a layer; the root stays on none.
    EXPECT_EQ(root->layerMask.get(), 0u);
    const auto renderers = node.components<Lumora::MeshRenderer>();
    ASSERT_EQ(renderers.size(), 1u);
    const Lumora::Mesh& mesh = *renderers[0]->mesh.get();
    EXPECT_EQ(mesh.vertexFormat.get().buffers.at(0).stride, 36u);
    const auto indices = indicesOf(mesh);
    EXPECT_EQ(indices.size(), 36u);
    EXPECT_THAT(indices, ::testing::Each(::testing::Lt(24u)));
    // Each corner (±1, ±1, ±1) lies sqrt(3) from the origin. Comparing the distance instead of
    // coordinates leaves the test independent of the order of the vertices, which a format may
    // change.
    for (const glm::vec3& p : positionsOf(mesh))
        EXPECT_NEAR(glm::length(p), std::sqrt(3.0f), 1e-5f);

    auto* phong = dynamic_cast<PhongMaterial*>(renderers[0]->material.get());
    ASSERT_NE(phong, nullptr);
    EXPECT_EQ(phong->shaderProgram.get()->vertexShader.get(), appShaderFile("multiview.phong", "vert"));
    // The colour's alpha stays 1 although the material's opacity is 0.5; opacity shows in the
    // choice of layer above.
    EXPECT_EQ(phongDataOf(*phong).diffuse, glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));

    const std::string text = log.text();
    EXPECT_THAT(text, ::testing::HasSubstr("warning: FileReading and assimp parsing took "));
    EXPECT_THAT(text, ::testing::HasSubstr(" vertices: 36\n"));
    EXPECT_THAT(text, ::testing::HasSubstr("warning: Filling vertex data took "));
    EXPECT_THAT(text, ::testing::HasSubstr("warning: Filling index data took "));
}

INSTANTIATE_TEST_SUITE_P(Exported, MeshLoaderFormats,
                         ::testing::Values(FormatCase{"Obj", nullptr, "obj"},
                                           FormatCase{"Glb", "glb2", "glb"},
                                           FormatCase{"Gltf", "gltf2", "gltf"},
                                           FormatCase{"FbxAscii", "fbxa", "fbx"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeshLoaderTest, WorldTransformsAreBakedAndEveryMeshNodeHangsFromTheRoot)
{
    ModelFiles::SceneShape scene;
    scene.materials = {{"paint", {}}};
    ModelFiles::MeshShape mesh = ModelFiles::triangle();
    // The third component of the second coordinate is not zero, so that losing it on the way would
    // be noticed.
    mesh.texCoords = {{0, 0, 0}, {1, 0, 0.5f}, {0, 1, 0}};
    scene.meshes = {mesh};
    aiMatrix4x4 translate, scale;
    aiMatrix4x4::Translation({10, 0, 0}, translate);
    aiMatrix4x4::Scaling({2, 1, 1}, scale);
    // root (no meshes) -> group (translate, no meshes) -> leaf (scale, the triangle)
    ModelFiles::NodeShape leaf{scale, {0}, {}};
    // The triangle hangs two levels below the root, so the loader has to combine both transforms.
    // Only one child of the root is expected afterwards, since nodes without meshes are not kept.
    ModelFiles::NodeShape group{translate, {}, {leaf}};
    scene.root.children = {group};
    const auto file = folder / "scene.assbin";
    ModelFiles::exportScene(scene, file, "assbin");

    const auto root = load(file);
    ASSERT_EQ(root->childEntities().size(), 1u);
    const Lumora::Mesh& baked = *renderersOf(*root).at(0)->mesh.get();
    // The scale is applied first and the shift second: x = 1 becomes 2 and then 12. The other
    // order would give 22.
    EXPECT_THAT(positionsOf(baked),
                ::testing::ElementsAre(glm::vec3(10, 0, 0), glm::vec3(12, 0, 0), glm::vec3(10, 1, 0)));
    // The normal matrix is the inverse transpose: a stretch along x shortens x normals.
    const glm::mat3 normalMatrix =
        glm::transpose(glm::inverse(glm::mat3(glm::scale(glm::mat4(1), {2, 1, 1}))));
    // The triangle's normal points along z, which a stretch along x leaves alone, so the stored
    // normal stays (0, 0, 1).
    EXPECT_EQ(positionsOf(baked, 1).at(0), normalMatrix * glm::vec3(0, 0, 1));
    // Texture coordinates keep w and are not transformed; v is flipped on import.
    EXPECT_EQ(positionsOf(baked, 2).at(1), glm::vec3(1, 1, 0.5f));
}

TEST_F(MeshLoaderTest, NodesSharingAMeshCountEveryUseAndKeepTheirOwnPlace)
{
    ModelFiles::SceneShape scene;
    scene.materials = {{"paint", {}}};
    scene.meshes = {ModelFiles::triangle()};
    aiMatrix4x4 shifted;
    aiMatrix4x4::Translation({0, 0, 5}, shifted);
    // Four nodes in place and a fifth moved.
    scene.root.children = {{{}, {0}, {}}, {{}, {0}, {}}, {{}, {0}, {}}, {{}, {0}, {}}, {shifted, {0}, {}}};
    const auto file = folder / "scene.assbin";
    ModelFiles::exportScene(scene, file, "assbin");

    const auto root = load(file);
    // Uses are counted, not distinct meshes: five nodes with three vertices each give 15, although
    // only two vertex buffers are needed.
    EXPECT_EQ(vertexCount, 15u);
    const auto renderers = renderersOf(*root);
    ASSERT_EQ(renderers.size(), 5u);
    // Transforms are baked into the vertices, so nodes can share a mesh object only if their
    // transforms agree. The first four do.
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(renderers[i]->mesh.get(), renderers[0]->mesh.get()) << "node " << i;
    // The moved node needs vertices of its own. If it shared the mesh, baking its shift would move
    // the other four as well, which the last position check rules out.
    ASSERT_NE(renderers[4]->mesh.get(), renderers[0]->mesh.get());
    EXPECT_EQ(positionsOf(*renderers[4]->mesh.get()).at(0), glm::vec3(0, 0, 5));
    EXPECT_EQ(positionsOf(*renderers[0]->mesh.get()).at(0), glm::vec3(0, 0, 0));
    // One material for all five.
    for (auto* renderer : renderers)
        EXPECT_EQ(renderer->material.get(), renderers[0]->material.get());
}

namespace {

enum class MaterialKind
{
    Phong,
    Glossy,
    Skybox
};

// One or two materials on a single object, with the material class and the layer that must result.
struct LayerCase
{
    const char* name;
    const char* objObject; // the object's usemtl and faces
    const char* mtl;
    MaterialKind kind;
    const char* layer;
};

class MeshLoaderLayers : public MeshLoaderTest, public ::testing::WithParamInterface<LayerCase>
{
};

} // namespace

TEST_P(MeshLoaderLayers, MaterialNameAndOpacityPickMaterialAndLayer)
{
    const LayerCase& c = GetParam();
    write("model.mtl", c.mtl);
    const auto root = load(write("model.obj", std::string("mtllib model.mtl\nv 10 0 0\nv 0 10 0\nv 0 0 10\n"
                                                          "v 10 10 0\nv 0 10 10\nv 10 0 10\n") +
                                                  c.objObject));
    // Faces with different materials become separate meshes, but they remain on one node, which
    // has a single layer mask.
    ASSERT_EQ(root->childEntities().size(), 1u);
    const Lumora::Entity& node = *root->childEntities()[0];
    EXPECT_EQ(node.layerMask.get(), mask(c.layer));

    const auto renderers = node.components<Lumora::MeshRenderer>();
    ASSERT_FALSE(renderers.empty());
    // The last renderer is the one that decides the layer when a node has several. In the case
    // with "solid" before "glass" the expected layer is that of "glass".
    Lumora::Material* material = renderers.back()->material.get();
    switch (c.kind) {
    case MaterialKind::Phong:
        EXPECT_NE(dynamic_cast<PhongMaterial*>(material), nullptr);
        break;
    case MaterialKind::Glossy:
        EXPECT_NE(dynamic_cast<tvk::lumora::GlossyMaterial*>(material), nullptr);
        break;
    case MaterialKind::Skybox:
        EXPECT_NE(dynamic_cast<tvk::lumora::SkyboxMaterial*>(material), nullptr);
        break;
    }

    const auto volumes = node.components<Lumora::TriangleBoundingVolume>();
    // Compared as a string because the field is a plain character pointer, for which == would
    // compare addresses.
    if (std::string(c.layer) == "Skybox") {
        // Not pickable, and shrunk around the origin whatever the node's place.
        EXPECT_TRUE(volumes.empty());
        // The file puts this vertex at x = 10 and it must arrive at x = 1, so a skybox is scaled
        // by a tenth.
        EXPECT_EQ(positionsOf(*renderers.back()->mesh.get()).at(0), glm::vec3(1, 0, 0));
        return;
    }
    // Volumes and renderers are matched by index below, so their numbers have to agree first.
    ASSERT_EQ(volumes.size(), renderers.size());
    for (size_t i = 0; i < volumes.size(); ++i) {
        EXPECT_EQ(volumes[i]->meshRenderer.get(), renderers[i]);
        EXPECT_TRUE(volumes[i]->cacheTriangles.get());
        // With culling off, a ray also hits triangles it meets from behind. The picking test at
        // the end depends on this.
        EXPECT_FALSE(volumes[i]->backFaceCulling.get());
    }
}

// The name works in two ways. A preset needs the exact name, so "chrome" gets a Phong material,
// while "skybox" anywhere in the name and in either case picks the layer, so "x_SKYBOX" is Phong
// on the "Skybox" layer. Otherwise opacity decides: 0.999 is already transparent, and 1 or more is
// opaque. With two materials on a node, the last one counts.
INSTANTIATE_TEST_SUITE_P(
    ObjMtl, MeshLoaderLayers,
    ::testing::Values(LayerCase{"LowerCaseChromeIsPhong", "usemtl chrome\nf 1 2 3\n", "newmtl chrome\n",
                                MaterialKind::Phong, "Opaque"},
                      LayerCase{"ChromeIsThePreset", "usemtl Chrome\nf 1 2 3\n", "newmtl Chrome\n",
                                MaterialKind::Glossy, "Opaque"},
                      LayerCase{"SkyboxInTheNameIsASkyboxWithPhong", "usemtl x_SKYBOX\nf 1 2 3\n",
                                "newmtl x_SKYBOX\n", MaterialKind::Phong, "Skybox"},
                      LayerCase{"SkyboxIsThePreset", "usemtl Skybox\nf 1 2 3\n", "newmtl Skybox\n",
                                MaterialKind::Skybox, "Skybox"},
                      LayerCase{"AlmostOpaqueIsAlpha", "usemtl glass\nf 1 2 3\n", "newmtl glass\nd 0.999\n",
                                MaterialKind::Phong, "Alpha"},
                      LayerCase{"OpaqueIsOpaque", "usemtl solid\nf 1 2 3\n", "newmtl solid\nd 1.0\n",
                                MaterialKind::Phong, "Opaque"},
                      LayerCase{"AboveOneIsOpaque", "usemtl odd\nf 1 2 3\n", "newmtl odd\nd 1.5\n",
                                MaterialKind::Phong, "Opaque"},
                      LayerCase{"TransparentLastMakesTheNodeAlpha",
                                "usemtl solid\nf 1 2 3\nusemtl glass\nf 4 5 6\n",
                                "newmtl solid\nnewmtl glass\nd 0.5\n", MaterialKind::Phong, "Alpha"},
                      LayerCase{"OpaqueLastMakesTheNodeOpaque",
                                "usemtl glass\nf 1 2 3\nusemtl solid\nf 4 5 6\n",
                                "newmtl solid\nnewmtl glass\nd 0.5\n", MaterialKind::Phong, "Opaque"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeshLoaderTest, NoOpacityKeyIsOpaque)
{
    ModelFiles::SceneShape scene;
    // The empty second value leaves the opacity key out of the material, which is not the same as
    // stating an opacity of 1.
    scene.materials = {{"plain", {}}, {"thin", 0.25f}};
    scene.meshes = {ModelFiles::triangle(0), ModelFiles::triangle(1)};
    // A node has one layer, so each mesh gets a node of its own to show both results.
    scene.root.children = {{{}, {0}, {}}, {{}, {1}, {}}};
    const auto file = folder / "scene.assbin";
    ModelFiles::exportScene(scene, file, "assbin");

    const auto root = load(file);
    ASSERT_EQ(root->childEntities().size(), 2u);
    EXPECT_EQ(root->childEntities()[0]->layerMask.get(), mask("Opaque"));
    EXPECT_EQ(root->childEntities()[1]->layerMask.get(), mask("Alpha"));
}

TEST_F(MeshLoaderTest, PhongBlockHoldsTheModelsColoursAndFollowsEvGainAndContrast)
{
    // The second material bears a preset's name, so the model holds both a block that follows the
    // properties and one that must not.
    write("model.mtl", "newmtl m\nKa 0.2 0.4 0.6\nKd 0.1 0.2 0.3\nKs 0.5 0.25 0.125\nNs 10\n"
                       "newmtl Chrome\n");
    const auto root = load(write("model.obj", "mtllib model.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                                              "o a\nusemtl m\nf 1 2 3\no b\nusemtl Chrome\nf 1 2 3\n"));
    const auto renderers = renderersOf(*root);
    ASSERT_EQ(renderers.size(), 2u);
    auto* phong = dynamic_cast<PhongMaterial*>(renderers[0]->material.get());
    ASSERT_NE(phong, nullptr);

    const PhongData data = phongDataOf(*phong);
    // The ambient colour is scaled by 0.05 when loaded, so 0.2 becomes about 0.01. The expectation
    // repeats the multiplication so that it rounds to the same float and can be compared exactly.
    EXPECT_EQ(data.ambient, glm::vec4(0.2f * 0.05f, 0.4f * 0.05f, 0.6f * 0.05f, 1.0f));
    EXPECT_EQ(data.diffuse, glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
    EXPECT_EQ(data.specular, glm::vec4(0.5f, 0.25f, 0.125f, 1.0f));
    EXPECT_EQ(data.shininess, 10.0f);
    EXPECT_EQ(data.hasTexture, 0u);
    EXPECT_EQ(data.evGain, 0.25f);
    EXPECT_EQ(data.contrast, 0.75f);
    ASSERT_EQ(phong->ubos.get().size(), 1u);
    EXPECT_EQ(phong->ubos.get()[0], (Lumora::Material::BindingAndUBO{3, 0, 0, phong->uniformBuffer()}));
    // Three colours of 16 bytes and four single values of 4 bytes make 48 + 16 = 64.
    EXPECT_EQ(phong->uniformBuffer()->size.get(), 64u);

    Lumora::Buffer* presetBlock = renderers[1]->material.get()->ubos.get().at(0).buffer;
    // The bytes are taken before the properties change, to be compared with the block's content
    // afterwards.
    const OxUtils::ByteArray presetBytes = presetBlock->data.get();

    // Setting a property is enough to rewrite the uniform data; the test calls nothing on the
    // material.
    evGain.set(-1.5f);
    contrast.set(0.5f);
    // Read as floats, the value at byte 56 has index 56 / 4 = 14 and the one at byte 60 has index
    // 15. Index 12 is the shininess, which must survive the update.
    const std::vector<float> floats = valuesOf<float>(phong->uniformBuffer()->data.get());
    EXPECT_EQ(floats[14], -1.5f); // byte 56
    EXPECT_EQ(floats[15], 0.5f);  // byte 60
    EXPECT_EQ(floats[12], 10.0f);
    EXPECT_EQ(presetBlock->data.get(), presetBytes);
}

TEST_F(MeshLoaderTest, MissingColoursTakeTheDefaultsWithAFaintAmbient)
{
    // glTF materials carry no ambient colour, specular or shininess.
    write("model.mtl", "newmtl m\nKd 0.1 0.2 0.3\n");
    // The OBJ serves only as the source for the conversion; the model that is loaded is the glTF.
    const auto obj = write("model.obj", "mtllib model.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl m\nf 1 2 3\n");
    const auto gltf = folder / "model.gltf";
    ModelFiles::convert(obj, gltf, "gltf2");

    const auto root = load(gltf);
    const PhongData data =
        phongDataOf(*dynamic_cast<PhongMaterial*>(renderersOf(*root).at(0)->material.get()));
    // The missing ambient colour defaults to 0.05 and then goes through the same scaling by 0.05
    // as a stated one, which gives about 0.0025 for each channel.
    const float faint = 0.05f * 0.05f;
    EXPECT_EQ(data.ambient, glm::vec4(faint, faint, faint, 1.0f));
    EXPECT_EQ(data.diffuse, glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
}

TEST_F(MeshLoaderTest, PhongMaterialLetsGoOfThePropertiesWithTheModel)
{
    write("model.mtl", "newmtl m\n");
    // The loaded material follows the fixture's two properties, and these live longer than the
    // model in this test. Destroying the model therefore has to end the connection.
    auto root = load(write("model.obj", "mtllib model.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl m\nf 1 2 3\n"));
    root.reset();
    // Would write into the destroyed material if it were still connected (caught by ASan).
    evGain.set(2.0f);
    contrast.set(0.1f);
    EXPECT_EQ(evGain.get(), 2.0f);
}

namespace {

// Overwriting is allowed so that a picture already lying at the target does not make the copy
// throw.
void copyTexture(const std::filesystem::path& to)
{
    std::filesystem::copy_file(std::filesystem::path(OX_RUNTIME_DIR) / "assets/white.png", to,
                               std::filesystem::copy_options::overwrite_existing);
}

} // namespace

TEST_F(MeshLoaderTest, QuotedDiffuseMapLoadsFromTheModelsFolderOncePerPath)
{
    // The space in the file name is deliberate: unless the quotes in the material file are
    // handled, the name is cut or keeps its quotes and the picture is not found.
    copyTexture(folder / "my tex.png");
    write("model.mtl", "newmtl a\nmap_Kd \"my tex.png\"\nnewmtl b\nmap_Kd \"my tex.png\"\n"
                       "newmtl missing\nmap_Kd nowhere.png\nnewmtl plain\n");
    const auto root = load(write("model.obj", "mtllib model.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                                              "o a\nusemtl a\nf 1 2 3\no b\nusemtl b\nf 1 2 3\n"
                                              "o c\nusemtl missing\nf 1 2 3\no d\nusemtl plain\nf 1 2 3\n"));
    const auto renderers = renderersOf(*root);
    ASSERT_EQ(renderers.size(), 4u);
    auto* a = dynamic_cast<PhongMaterial*>(renderers[0]->material.get());
    auto* b = dynamic_cast<PhongMaterial*>(renderers[1]->material.get());
    auto* missing = dynamic_cast<PhongMaterial*>(renderers[2]->material.get());
    auto* plain = dynamic_cast<PhongMaterial*>(renderers[3]->material.get());
    // A failed cast gives null, and all four pointers are dereferenced below.
    ASSERT_TRUE(a && b && missing && plain);

    ASSERT_EQ(a->textures.get().size(), 1u);
    const auto& bound = a->textures.get()[0];
    EXPECT_EQ(bound.set, 4u);
    EXPECT_EQ(bound.binding, 0u);
    EXPECT_EQ(bound.texture->path.get(), folder.string() + "/my tex.png");
    EXPECT_EQ(bound.texture->status.get(), Lumora::Texture::Status::Loaded);
    // Two materials that name the same picture get the same texture object, so it is read and held
    // once.
    EXPECT_EQ(b->textures.get().at(0).texture, bound.texture);
    EXPECT_EQ(a->shaderProgram.get()->fragmentShader.get(), appShaderFile("multiview.phong.texture", "frag"));
    // Programs are shared as well, one for textured and one for untextured materials. The choice
    // depends on whether a picture was really loaded, so "missing" and "plain" have the same one.
    EXPECT_EQ(b->shaderProgram.get(), a->shaderProgram.get());
    EXPECT_EQ(phongDataOf(*a).hasTexture, 1u);

    // A texture that does not load leaves the material untextured but still says it has one.
    EXPECT_TRUE(missing->textures.get().empty());
    // The flag in the block records that the model names a texture, while the list of textures
    // records that one was loaded. The two differ here.
    EXPECT_EQ(phongDataOf(*missing).hasTexture, 1u);
    EXPECT_EQ(missing->shaderProgram.get()->fragmentShader.get(), appShaderFile("multiview.phong", "frag"));
    EXPECT_EQ(plain->shaderProgram.get(), missing->shaderProgram.get());
    EXPECT_EQ(phongDataOf(*plain).hasTexture, 0u);
}

TEST_F(MeshLoaderTest, BareModelNameFindsItsTexturesInTheWorkingDirectory)
{
    copyTexture(folder / "tex.png");
    write("model.mtl", "newmtl a\nmap_Kd tex.png\n");
    write("model.obj", "mtllib model.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\n");
    // Replaces the run-time folder set by the fixture, and has to come after the files are written
    // and before the load, which is given a name without any folder.
    const WorkingDirectory modelFolder(folder);

    const auto root = load("model.obj");
    auto* material = renderersOf(*root).at(0)->material.get();
    ASSERT_EQ(material->textures.get().size(), 1u);
    // With no folder in the model's path, the texture path must stay a bare name. A separator put
    // in front of it would point at the root of the file system.
    EXPECT_EQ(material->textures.get()[0].texture->path.get(), "tex.png");
    EXPECT_EQ(material->textures.get()[0].texture->status.get(), Lumora::Texture::Status::Loaded);
}

namespace {

// A material of one textured triangle, written by Assimp's exporter in `format`, whose texture
// file does or does not lie beside the model. Neither states a diffuse colour.
std::filesystem::path writeTexturedWithoutColour(const std::filesystem::path& folder, const char* format,
                                                 bool textureFound)
{
    // The picture has to be in place before the caller loads the model, because the diffuse colour
    // depends on whether it can be read.
    if (textureFound)
        copyTexture(folder / "tex.png");
    ModelFiles::SceneShape scene;
    // The empty second value leaves opacity out, and the third is the texture's file name.
    scene.materials = {{"m", {}, "tex.png"}};
    ModelFiles::MeshShape mesh = ModelFiles::triangle();
    mesh.texCoords = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    scene.meshes = {mesh};
    scene.root.meshes = {0};
    const auto file = folder / (std::string("model.") + format);
    ModelFiles::exportScene(scene, file, format);
    return file;
}

struct DiffuseCase
{
    const char* name;
    // A function rather than a path, because the table is set up before any fixture exists and the
    // folder is known only once the test runs.
    std::function<std::filesystem::path(const std::filesystem::path& folder)> write;
    glm::vec4 diffuse;
    bool textured;
};

class MeshLoaderDiffuse : public MeshLoaderTest, public ::testing::WithParamInterface<DiffuseCase>
{
};

} // namespace

// The diffuse colour multiplies the texture: a texture without a stated colour shows as it is, and
// the default colour is for what shows no texture.
TEST_P(MeshLoaderDiffuse, TheDefaultColourTintsOnlyUntexturedSurfaces)
{
    const DiffuseCase& c = GetParam();
    const auto root = load(c.write(folder));
    auto* phong = dynamic_cast<PhongMaterial*>(renderersOf(*root).at(0)->material.get());
    ASSERT_NE(phong, nullptr);
    EXPECT_EQ(phongDataOf(*phong).diffuse, c.diffuse);
    // The number of textures shows which rule applied: a loaded picture is multiplied by white or
    // by the stated colour, and a surface without one takes the default colour.
    EXPECT_EQ(phong->textures.get().size(), c.textured ? 1u : 0u);
}

// White leaves a texture's colours unchanged, since multiplying by 1 does nothing. The picture
// that does not load gets the same default as a material that names none, so what counts is the
// loaded texture and not its mention. A stated colour is kept even with a texture.
INSTANTIATE_TEST_SUITE_P(
    Materials, MeshLoaderDiffuse,
    ::testing::Values(
        // glTF 1.0 names the texture in place of the diffuse colour. (Assimp reads a text glTF 1.0
        // file only when the path has no folder part, so the binary form stands in.)
        DiffuseCase{"Gltf1TextureWithoutColour",
                    [](const auto& folder) { return writeTexturedWithoutColour(folder, "glb", true); },
                    glm::vec4(1.0f), true},
        DiffuseCase{"TextureWithoutColour",
                    [](const auto& folder) { return writeTexturedWithoutColour(folder, "assbin", true); },
                    glm::vec4(1.0f), true},
        DiffuseCase{"TextureThatDoesNotLoad",
                    [](const auto& folder) { return writeTexturedWithoutColour(folder, "assbin", false); },
                    glm::vec4(0.45f, 0.45f, 0.85f, 1.0f), false},
        DiffuseCase{"NoTextureNoColour",
                    [](const auto& folder) {
                        ModelFiles::SceneShape scene;
                        scene.materials = {{"m", {}, {}}};
                        scene.meshes = {ModelFiles::triangle()};
                        scene.root.meshes = {0};
                        ModelFiles::exportScene(scene, folder / "model.assbin", "assbin");
                        return folder / "model.assbin";
                    },
                    glm::vec4(0.45f, 0.45f, 0.85f, 1.0f), false},
        DiffuseCase{"TextureWithAStatedColour",
                    [](const auto& folder) {
                        copyTexture(folder / "tex.png");
                        std::ofstream(folder / "model.mtl") << "newmtl m\nKd 0.1 0.2 0.3\nmap_Kd tex.png\n";
                        std::ofstream(folder / "model.obj") << "mtllib model.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                                                               "vt 0 0\nusemtl m\nf 1/1 2/1 3/1\n";
                        return folder / "model.obj";
                    },
                    glm::vec4(0.1f, 0.2f, 0.3f, 1.0f), true}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// A 2 x 2 picture of four different colours, top row first.
const std::vector<uint8_t> CheckerTexels = {255, 0, 0,   255, 0,   255, 0,   255,
                                            0,   0, 255, 255, 250, 200, 100, 255};

void writeChecker(const std::filesystem::path& file)
{
    // The last argument is the length of a row: 2 texels * 4 bytes = 8. A failed assertion leaves
    // only this helper, not the test that called it.
    ASSERT_TRUE(stbi_write_png(file.string().c_str(), 2, 2, 4, CheckerTexels.data(), 8));
}

// Binary mode matters because a picture may contain bytes that text mode would change. A file that
// cannot be opened gives an empty result.
std::vector<uint8_t> bytesOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<uint8_t> pixelsOf(const Lumora::Texture& texture)
{
    // Without pixel data the result is empty, so a comparison with the expected texels fails
    // cleanly instead of reading through a null pointer.
    if (!texture.data.get())
        return {};
    return {texture.data.get(), texture.data.get() + texture.dataSize.get()};
}

// The texture bound to a textured Phong material, checked to be drawn with it; null otherwise.
const Lumora::Texture* boundTexture(const Lumora::MeshRenderer& renderer)
{
    // The cast gives null for a preset material, so callers get null both for that and for a Phong
    // material without a texture.
    auto* material = dynamic_cast<PhongMaterial*>(renderer.material.get());
    if (!material || material->textures.get().empty())
        return nullptr;
    EXPECT_EQ(material->shaderProgram.get()->fragmentShader.get(),
              appShaderFile("multiview.phong.texture", "frag"));
    const auto& bound = material->textures.get()[0];
    EXPECT_EQ(bound.set, 4u);
    EXPECT_EQ(bound.binding, 0u);
    return bound.texture;
}

// Counts textures among the root's direct children, where the loader keeps them, so a picture used
// by several materials counts once.
size_t texturesOwnedBy(const Lumora::Entity& root)
{
    return size_t(std::count_if(root.children().begin(), root.children().end(), [](const auto& child) {
        return dynamic_cast<const Lumora::Texture2D*>(child.get()) != nullptr;
    }));
}

size_t occurrences(const std::string& text, const std::string& part)
{
    // The search resumes one character after the last match, so overlapping matches count too:
    // "aa" occurs twice in "aaa".
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace

TEST_F(MeshLoaderTest, AGltfWithItsPictureBesideAndAGlbWithItInsideShowTheSameTexels)
{
    writeChecker(folder / "tex.png");
    // One textured square, written with its picture named and with the picture inside.
    ModelFiles::MeshShape square;
    square.positions = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    square.normals.assign(4, {0, 0, 1});
    square.texCoords = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // Two triangles along the diagonal from corner 0 to corner 2, using four vertices in all.
    square.faces = {{0, 1, 2}, {0, 2, 3}};
    ModelFiles::SceneShape named;
    named.materials = {{"a", {}, "tex.png"}};
    named.meshes = {square};
    named.root.meshes = {0};
    ModelFiles::exportScene(named, folder / "model.gltf", "gltf2");
    // A copy of the first scene in which only the picture's reference and its storage change, so
    // any difference in the loaded vertices or texels comes from how the picture is carried.
    ModelFiles::SceneShape inside = named;
    // "*0" is Assimp's notation for the scene's first embedded picture.
    inside.materials = {{"a", {}, "*0"}};
    inside.textures = {{0, 0, bytesOf(folder / "tex.png"), "png"}};
    ModelFiles::exportScene(inside, folder / "model.glb", "glb2");

    // The picture is read during the load, so it may be deleted afterwards while the texture is
    // still examined.
    const auto gltf = load(folder / "model.gltf");
    // The glb must not find the picture beside it.
    std::filesystem::remove(folder / "tex.png");
    const auto glb = load(folder / "model.glb");

    const Lumora::Texture* beside = boundTexture(*renderersOf(*gltf).at(0));
    const Lumora::Texture* embedded = boundTexture(*renderersOf(*glb).at(0));
    ASSERT_TRUE(beside && embedded);
    EXPECT_EQ(beside->path.get(), folder.string() + "/tex.png");
    // An embedded picture has no file of its own, so its path is the model's path, a colon and the
    // reference. Pictures in different models cannot be confused that way.
    EXPECT_EQ(embedded->path.get(), (folder / "model.glb").string() + ":*0");
    for (const Lumora::Texture* texture : {beside, embedded}) {
        EXPECT_EQ(texture->width.get(), 2u);
        EXPECT_EQ(texture->height.get(), 2u);
        EXPECT_EQ(pixelsOf(*texture), CheckerTexels);
    }
    // The same texture coordinates reach the same texels.
    EXPECT_EQ(renderersOf(*gltf).at(0)->mesh.get()->vertexBuffers.get()[0]->data.get(),
              renderersOf(*glb).at(0)->mesh.get()->vertexBuffers.get()[0]->data.get());
}

TEST_F(MeshLoaderTest, EmbeddedPicturesAreReadOncePerModelAndIndex)
{
    writeChecker(folder / "tex.png");
    ModelFiles::SceneShape scene;
    // A file's bytes, texels given directly, and a reference past the last picture.
    scene.textures = {{0, 0, bytesOf(folder / "tex.png"), "png"},
                      {2, 1, {1, 2, 3, 4, 5, 6, 7, 8}, "rgba8888"}};
    scene.materials = {{"a", {}, "*0"}, {"b", {}, "*1"}, {"c", {}, "*0"}, {"d", {}, "*5"}};
    // Mesh m uses material m and sits on node m, so renderer m shows the result for the m-th
    // material.
    for (unsigned m = 0; m < 4; ++m) {
        ModelFiles::MeshShape mesh = ModelFiles::triangle(m);
        mesh.texCoords = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        scene.meshes.push_back(mesh);
        scene.root.children.push_back({{}, {m}, {}});
    }
    // The bytes are already in the scene, so from here on the picture can come only from inside
    // the model.
    std::filesystem::remove(folder / "tex.png");
    ModelFiles::exportScene(scene, folder / "model.assbin", "assbin");

    LogCapture log(true);
    const auto root = load(folder / "model.assbin");
    const auto renderers = renderersOf(*root);
    ASSERT_EQ(renderers.size(), 4u);
    const Lumora::Texture* compressed = boundTexture(*renderers[0]);
    const Lumora::Texture* texels = boundTexture(*renderers[1]);
    ASSERT_TRUE(compressed && texels);
    EXPECT_EQ(pixelsOf(*compressed), CheckerTexels);
    // A picture of 2 by 1 texels with four bytes each needs 8 bytes, and they must arrive in the
    // order in which they were given.
    EXPECT_EQ(pixelsOf(*texels), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(texels->width.get(), 2u);
    EXPECT_EQ(boundTexture(*renderers[2]), compressed);
    EXPECT_EQ(boundTexture(*renderers[3]), nullptr);
    // Four materials lead to two textures: "*0" is used twice, and "*5" has no picture behind it.
    EXPECT_EQ(texturesOwnedBy(*root), 2u);
    EXPECT_EQ(occurrences(log.text(), "Texture *5 of"), 1u) << log.text();
}

namespace {

struct TexturePathCase
{
    const char* name;
    // As the material writes it; "@" stands for the test's folder.
    std::string written;
    // Where the picture lies, under the test's folder.
    std::string lies;
    // The path the texture is read from; "@" stands for the test's folder.
    std::string read;

    // GoogleTest finds this function through the argument's type and uses it to print the
    // parameter, so a failure shows the case's name instead of the raw bytes of the object.
    friend void PrintTo(const TexturePathCase& c, std::ostream* out) { *out << c.name; }
};

class MeshLoaderTexturePaths : public MeshLoaderTest, public ::testing::WithParamInterface<TexturePathCase>
{
protected:
    // Only a leading "@" is replaced, so the sign may occur later in a path. With the folder
    // "/tmp/t", "@/maps/tex.png" becomes "/tmp/t/maps/tex.png".
    std::string inFolder(std::string text) const
    {
        if (!text.empty() && text.front() == '@')
            text.replace(0, 1, folder.string());
        return text;
    }
};

} // namespace

TEST_P(MeshLoaderTexturePaths, AreFoundWhereverTheyWereWritten)
{
    const TexturePathCase& c = GetParam();
    // For a picture directly beside the model this is the test's own folder, which exists already;
    // that is not an error.
    std::filesystem::create_directories((folder / c.lies).parent_path());
    writeChecker(folder / c.lies);
    write("model.mtl", "newmtl a\nmap_Kd " + inFolder(c.written) + "\n");
    const auto root =
        load(write("model.obj", "mtllib model.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl a\nf 1 2 3\n"));
    const Lumora::Texture* texture = boundTexture(*renderersOf(*root).at(0));
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->path.get(), inFolder(c.read));
    EXPECT_EQ(pixelsOf(*texture), CheckerTexels);
}

// Backslashes count as separators on any platform. A path that leads to the picture is used, and
// "./" is not tidied away, so it stays in the texture's path. An absolute path that leads nowhere,
// be it from another system or from this one, is reduced to its file name and looked for beside
// the model.
INSTANTIATE_TEST_SUITE_P(
    Written, MeshLoaderTexturePaths,
    ::testing::Values(TexturePathCase{"WindowsDotSlash", ".\\tex.png", "tex.png", "@/./tex.png"},
                      TexturePathCase{"WindowsSubfolder", "maps\\tex.png", "maps/tex.png", "@/maps/tex.png"},
                      TexturePathCase{"ForeignAbsolute", "C:\\work\\maps\\tex.png", "tex.png", "@/tex.png"},
                      TexturePathCase{"AbsoluteHere", "@/elsewhere/tex.png", "elsewhere/tex.png",
                                      "@/elsewhere/tex.png"},
                      TexturePathCase{"AbsoluteGone", "/nowhere/at/all/tex.png", "tex.png", "@/tex.png"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeshLoaderTest, PicturesFoundNowhereWarnOnceAndLeaveTheMaterialUntextured)
{
    // A device, a FIFO beside the model and a missing file: no picture is read from any.
    ASSERT_EQ(::mkfifo((folder / "pipe.png").c_str(), 0600), 0);
    // Eight steps up are meant to reach the root of the file system from the temporary folder;
    // extra ones do no harm, since ".." at the root stays there. Reading the device would never
    // end, and opening a FIFO without a writer blocks, so both must be recognised before they are
    // opened or the test hangs.
    write("model.mtl", "newmtl a\nmap_Kd ../../../../../../../../dev/zero\nnewmtl b\nmap_Kd pipe.png\n"
                       "newmtl c\nmap_Kd gone.png\nnewmtl d\nmap_Kd gone.png\n");
    LogCapture log(true);
    const auto root = load(write("model.obj", "mtllib model.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\n"
                                              "o a\nusemtl a\nf 1 2 3\no b\nusemtl b\nf 1 2 3\n"
                                              "o c\nusemtl c\nf 1 2 3\no d\nusemtl d\nf 1 2 3\n"));
    const auto renderers = renderersOf(*root);
    ASSERT_EQ(renderers.size(), 4u);
    for (const auto* renderer : renderers) {
        auto* material = dynamic_cast<PhongMaterial*>(renderer->material.get());
        ASSERT_NE(material, nullptr);
        EXPECT_TRUE(material->textures.get().empty());
        EXPECT_EQ(phongDataOf(*material).hasTexture, 1u);
        EXPECT_EQ(material->shaderProgram.get()->fragmentShader.get(),
                  appShaderFile("multiview.phong", "frag"));
    }
    EXPECT_EQ(texturesOwnedBy(*root), 0u);
    EXPECT_EQ(occurrences(log.text(), "Texture ../../../../../../../../dev/zero of"), 1u) << log.text();
    EXPECT_EQ(occurrences(log.text(), "Texture pipe.png of"), 1u) << log.text();
    // Two materials name this file, yet one warning is expected, so a failed lookup has to be
    // remembered like a successful one.
    EXPECT_EQ(occurrences(log.text(), "Texture gone.png of"), 1u) << log.text();
}

namespace {

// A way to make a bad model file and a piece of text that the error message must contain.
struct FailureCase
{
    const char* name;
    std::function<std::filesystem::path(const std::filesystem::path& folder)> make;
    const char* message;
};

class MeshLoaderFailures : public MeshLoaderTest, public ::testing::WithParamInterface<FailureCase>
{
};

} // namespace

TEST_P(MeshLoaderFailures, ThrowAndBuildNothing)
{
    const FailureCase& c = GetParam();
    const std::filesystem::path file = c.make(folder);
    // An arbitrary value other than 0, so that a loader which resets or raises the counter before
    // it fails is caught by the check at the end.
    vertexCount = 7;
    try {
        load(file);
        // Reached only if the load returns. It records the failure and leaves the test without
        // throwing, so the handler below does not swallow it.
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), ::testing::StartsWith("Failed to load mesh: "));
        EXPECT_THAT(error.what(), ::testing::HasSubstr(c.message));
    }
    EXPECT_EQ(vertexCount, 7u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, MeshLoaderFailures,
    ::testing::Values(FailureCase{"Missing", [](const auto& folder) { return folder / "missing.obj"; },
                                  "missing.obj"},
                      FailureCase{"Unreadable",
                                  [](const auto& folder) {
                                      std::ofstream(folder / "junk.glb") << "not a model";
                                      return folder / "junk.glb";
                                  },
                                  "No suitable reader"},
                      FailureCase{"Incomplete",
                                  [](const auto& folder) {
                                      ModelFiles::SceneShape scene;
                                      scene.materials = {{"m", {}}};
                                      scene.meshes = {ModelFiles::triangle()};
                                      scene.root.meshes = {0};
                                      // The triangle and its material are complete, so the scene
                                      // flag is the only reason for the loader to refuse this
                                      // model.
                                      scene.flags = AI_SCENE_FLAGS_INCOMPLETE;
                                      ModelFiles::exportScene(scene, folder / "part.assbin", "assbin");
                                      return folder / "part.assbin";
                                  },
                                  ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeshLoaderTest, MeshWhoseIndicesDoNotFitIsSkippedAndTheRestKept)
{
    ModelFiles::SceneShape scene;
    scene.materials = {{"m", {}}};
    ModelFiles::MeshShape outOfRange = ModelFiles::triangle();
    // Three vertices allow the indices 0 to 2, so the 3 in the second face is one too many. The
    // first face is good, which shows that one bad face costs the whole mesh.
    outOfRange.faces = {{0, 1, 2}, {0, 1, 3}};
    // Claims triangles, so nothing splits the quad before it is packed.
    ModelFiles::MeshShape quad = ModelFiles::triangle();
    quad.positions.push_back({1, 1, 0});
    quad.normals.push_back({0, 0, 1});
    quad.faces = {{0, 1, 3, 2}};
    scene.meshes = {ModelFiles::triangle(), outOfRange, quad};
    // The second node holds only refused meshes.
    scene.root.children = {{{}, {0, 1}, {}}, {{}, {2}, {}}};
    const auto file = folder / "scene.assbin";
    ModelFiles::exportScene(scene, file, "assbin");

    LogCapture log(true);
    const auto root = load(file);
    // Only the accepted triangle is counted; the vertices of the two refused meshes are not.
    EXPECT_EQ(vertexCount, 3u);
    // The first node stays because one of its two meshes is good. The second has nothing left to
    // show and is not created.
    ASSERT_EQ(root->childEntities().size(), 1u);
    const auto renderers = renderersOf(*root);
    ASSERT_EQ(renderers.size(), 1u);
    EXPECT_THAT(indicesOf(*renderers[0]->mesh.get()), ::testing::ElementsAre(0, 1, 2));
    EXPECT_THAT(log.text(),
                ::testing::HasSubstr("skipped: its indices do not fit (face 1 refers to vertex 3 of 3)"));
    EXPECT_THAT(log.text(), ::testing::HasSubstr("skipped: its indices do not fit (face 0 has 4 indices)"));
}

TEST_F(MeshLoaderTest, FacesWithACornerThatIsNotFiniteStayOutOfTheIndexBuffer)
{
    const float nan = std::nanf("");
    ModelFiles::SceneShape scene;
    scene.materials = {{"m", {}}};
    // A good triangle beside one with a NaN corner and one sharing a corner with it.
    ModelFiles::MeshShape mixed;
    mixed.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {nan, 0, 0}, {2, 0, 0}, {2, 1, 0}};
    mixed.normals.assign(6, {0, 0, 1});
    // Vertex 3 is the NaN one. The second face starts with it and the third shares it with two
    // good corners, so only the first face may be drawn.
    mixed.faces = {{0, 1, 2}, {3, 4, 5}, {1, 3, 2}};
    // No face of this one can be drawn: it is left out with a warning.
    ModelFiles::MeshShape none = ModelFiles::triangle();
    none.positions[1] = {std::numeric_limits<float>::infinity(), 0, 0};
    scene.meshes = {mixed, none};
    scene.root.children = {{{}, {0}, {}}, {{}, {1}, {}}};
    const auto file = folder / "scene.assbin";
    ModelFiles::exportScene(scene, file, "assbin");

    LogCapture log(true);
    const auto root = load(file);
    const auto renderers = renderersOf(*root);
    ASSERT_EQ(renderers.size(), 1u);
    EXPECT_THAT(indicesOf(*renderers[0]->mesh.get()), ::testing::ElementsAre(0, 1, 2));
    // All six vertices of the mixed mesh remain in the buffer, even the unusable one, so the kept
    // indices need no renumbering. The mesh without a drawable face adds nothing.
    EXPECT_EQ(vertexCount, 6u);
    EXPECT_THAT(log.text(), ::testing::HasSubstr("skipped: none of its faces has finite corners"));
    // The box holds what is drawn, not the corners of the faces left out.
    const auto* volume = root->childEntities().at(0)->component<Lumora::TriangleBoundingVolume>();
    // Vertices 4 and 5 are finite and lie at x = 2, but only a dropped face uses them, so the box
    // has to end at x = 1.
    EXPECT_EQ(volume->localAABB.get(), (Lumora::MathUtils::AABB{{0, 0, 0}, {1, 1, 0}}));
}

TEST_F(MeshLoaderTest, ALargeMeshConvertedInPartsKeepsItsFacesInOrder)
{
    // Enough faces and vertices for several parts, with corners that are not finite in several.
    constexpr unsigned Side = 400;
    ModelFiles::MeshShape grid;
    for (unsigned y = 0; y <= Side; ++y) {
        for (unsigned x = 0; x <= Side; ++x)
            grid.positions.push_back({float(x), float(y), 0.0f});
    }
    grid.normals.assign(grid.positions.size(), {0, 0, 1});
    for (unsigned y = 0; y < Side; ++y) {
        for (unsigned x = 0; x < Side; ++x) {
            // Vertices are numbered row by row, so `a` is one corner of a cell, a + 1 its
            // neighbour in the row, a + Side + 1 the vertex above it and a + Side + 2 the opposite
            // corner.
            const unsigned a = y * (Side + 1) + x;
            grid.faces.push_back({a, a + 1, a + Side + 2});
            grid.faces.push_back({a, a + Side + 2, a + Side + 1});
        }
    }
    for (const unsigned broken : {5u, 40000u, 77777u, 150000u})
        grid.positions[broken].x = std::nanf("");
    // The far corner, moved far out, is drawn by one kept face; its neighbour, not finite, drops
    // the other face that holds it.
    grid.positions.back() = {1000, 1000, 0};
    // The last cell has the corners 160398, 160399, 160799 and 160800. One triangle uses the first
    // two and the far corner and is kept; the other needs 160799, which is now infinite, and is
    // dropped. The box can reach 1000 only through the kept one.
    grid.positions[grid.positions.size() - 2].z = std::numeric_limits<float>::infinity();
    std::vector<uint32_t> expected;
    for (const auto& face : grid.faces) {
        // The expected list is built in a single pass over the faces, so it holds the order that
        // the conversion in parts must reproduce. Testing x and z is enough because no y was made
        // infinite or NaN.
        if (std::all_of(face.begin(), face.end(), [&](unsigned v) {
                return std::isfinite(grid.positions[v].x) && std::isfinite(grid.positions[v].z);
            }))
            expected.insert(expected.end(), face.begin(), face.end());
    }
    ModelFiles::SceneShape scene;
    scene.materials = {{"m", {}}};
    scene.meshes = {grid};
    scene.root.meshes = {0};
    ModelFiles::exportScene(scene, folder / "grid.assbin", "assbin");
    const auto root = load(folder / "grid.assbin");
    const auto renderers = renderersOf(*root);
    ASSERT_EQ(renderers.size(), 1u);
    EXPECT_EQ(indicesOf(*renderers[0]->mesh.get()), expected);
    const auto* volume = root->childEntities().at(0)->component<Lumora::TriangleBoundingVolume>();
    EXPECT_EQ(volume->localAABB.get(), (Lumora::MathUtils::AABB{{0, 0, 0}, {1000, 1000, 0}}));

    // A face far into the mesh that refers past its vertices refuses the whole mesh, naming it.
    scene.meshes[0].faces[300000][1] = unsigned(grid.positions.size());
    ModelFiles::exportScene(scene, folder / "broken.assbin", "assbin");
    LogCapture log(true);
    EXPECT_TRUE(load(folder / "broken.assbin")->childEntities().empty());
    EXPECT_THAT(log.text(), ::testing::HasSubstr("(face 300000 refers to vertex 160801 of 160801)"));
}

// A conversion part that fails (here: its thread cannot be started while another runs) fails the
// load, as an unreadable file does, rather than ending the program.
TEST_F(MeshLoaderTest, AConversionThatFailsOnAThreadFailsTheLoad)
{
    // Enough vertices for the conversion to run on three threads or more.
    ModelFiles::MeshShape mesh = ModelFiles::triangle();
    // 2^18 = 262144 vertices, four times the 65536 passed to partsFor below. The single triangle
    // stays as it was, so the size lies in the vertices alone.
    mesh.positions.resize(1u << 18, glm::vec3(0.5f));
    mesh.normals.resize(mesh.positions.size(), glm::vec3(0, 0, 1));
    // With fewer than three parts there is no second helper to start, the arranged failure would
    // not occur and the load would succeed.
    if (OxUtils::partsFor(mesh.positions.size(), 1u << 16) < 3)
        GTEST_SKIP() << "fewer than three hardware threads: the conversion starts at most one helper";
    ModelFiles::SceneShape scene;
    scene.materials = {{"m", {}, {}}};
    scene.meshes = {mesh};
    scene.root.meshes = {0};
    ModelFiles::exportScene(scene, folder / "large.assbin", "assbin");

    {
        // Limited to this block, so that threads can be started normally again for the load after
        // it.
        const OxUtilsTest::HelperStartFailure secondStartFails(2);
        vertexCount = 7;
        EXPECT_THROW(load(folder / "large.assbin"), std::system_error);
        // As with an unreadable file, a load that fails must leave the caller's counter alone.
        EXPECT_EQ(vertexCount, 7u);
    }
    // The same file loads once threads start again, so the failure came from the thread and left
    // nothing behind that spoils a later load.
    EXPECT_EQ(load(folder / "large.assbin")->childEntities().size(), 1u);
}

TEST_F(MeshLoaderTest, BothFacesOfTheModelCanBePicked)
{
    write("cube.mtl", CubeMtl);
    const auto root = load(write("cube.obj", CubeObj));
    auto* volume = root->childEntities().at(0)->component<Lumora::TriangleBoundingVolume>();
    ASSERT_NE(volume, nullptr);
    EXPECT_EQ(volume->localAABB.get().min, glm::vec3(-1));
    EXPECT_EQ(volume->localAABB.get().max, glm::vec3(1));
    // The octree is built in the background, once the model is asked for it.
    EXPECT_TRUE(volume->buildInBackground.get());
    EXPECT_EQ(volume->octree(), nullptr);
    // The ray starts in front of the cube and runs along z. The point (0.3, -0.5) lies on neither
    // diagonal of a face, so the ray crosses one triangle per face and not the edge shared by two.
    const Lumora::MathUtils::Ray ray{{0.3f, -0.5f, -5}, {0, 0, 1}, 10};
    // Until the octree is ready a hit test reports nothing, so an empty result at this point does
    // not mean that the ray misses.
    EXPECT_TRUE(volume->hitTest(ray).empty());
    // Completes the build begun in the background, so that the checks below do not depend on
    // timing.
    volume->finishBuilding();
    ASSERT_NE(volume->octree(), nullptr);

    // In through the front face and out through the back one: both count.
    const auto hits = volume->hitTest(ray);
    ASSERT_EQ(hits.size(), 2u);
    std::vector<float> z{hits[0].position.z, hits[1].position.z};
    // Sorted first, so the test does not rely on the order in which hits are returned.
    std::sort(z.begin(), z.end());
    EXPECT_NEAR(z[0], -1, 1e-5f);
    EXPECT_NEAR(z[1], 1, 1e-5f);
}
