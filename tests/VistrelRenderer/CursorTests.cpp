/*
 * These tests check the 3D cursor, which is made of a ball, a cross and a billboard with a
 * picture. Its type decides which parts are shown and which picture is loaded, its colour goes
 * into the buffers of all three parts, and its scale follows from the camera, the window height
 * and the scale factor. The fixture builds a cursor with its window, layers and asset folder; the
 * scale tests first attach and place the camera. Results are read back from the parts' renderers,
 * buffers and transform, without drawing anything.
 */
#include "MarkerTestSupport.h"

#include <renderer/lumora/BallCursor.h>
#include <renderer/lumora/BillboardCursor.h>
#include <renderer/lumora/CrossCursor.h>
#include <renderer/lumora/Cursor.h>
#include <renderer/lumora/PhongMaterial.h>

#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/Material.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/SrtTransform.h>
#include <Lumora/gui/StereoCamera.h>
#include <Lumora/gui/Texture2D.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tvk::CursorType;
using tvk::lumora::BillboardCursor;
using tvk::lumora::ColorData;
using tvk::lumora::Cursor;
using tvk::lumora::CursorBase;
using tvk::lumora::PhongData;

namespace {

constexpr const char* DefaultPicture = "assets/cursor_billboard.png";
constexpr const char* CrossHairPicture = "assets/cursor_billboard_crosshair.png";
constexpr const char* DotPicture = "assets/cursor_billboard_dot.png";

// A part is hidden by taking the mesh out of its renderer while the part itself keeps it.
// Comparing the two pointers therefore tells whether it is shown.
bool shown(const CursorBase* part)
{
    return part->meshRenderer()->mesh.get() == part->mesh();
}

class CursorTest : public ::testing::Test
{
protected:
    // The camera 10 units from the origin, where the cursor is put.
    void watchFromTen()
    {
        camera.lens()->setPerspectiveProjection(25.0f, 1.0f, 0.1f, 100.0f);
        // Attaching the camera does not scale the cursor by itself; a later move of the camera or
        // the cursor does.
        cursor.camera = &camera;
        placeCamera(camera, {0, 0, 10}, {0, 0, 0});
    }

    float scale() const { return cursor.transform()->scale.get().x; }

    // Members are built in the order written. The run-time folder must come before the cursor,
    // which loads its picture and shaders while it is constructed, and so must the window and the
    // layers it is given.
    RuntimeFolder runtime;
    FakeWindow window{1000, 1000};
    Lumora::LayerManager layers;
    Cursor cursor{presenterLayers(layers), &window};
    Lumora::StereoCamera camera;
};

} // namespace

TEST_F(CursorTest, ANewCursorShowsAWhiteBallAndBillboardAtScaleOne)
{
    EXPECT_TRUE(shown(cursor.ball()));
    EXPECT_TRUE(shown(cursor.billboard()));
    EXPECT_FALSE(shown(cursor.cross()));
    EXPECT_EQ(cursor.cross()->meshRenderer()->mesh.get(), nullptr);

    auto* picture = cursor.billboard()->texture();
    EXPECT_EQ(picture->path.get(), DefaultPicture);
    EXPECT_EQ(picture->objectName, "Model Texture");
    EXPECT_EQ(picture->status.get(), Lumora::Texture::Status::Loaded);
    EXPECT_GT(picture->width.get(), 0u);

    EXPECT_EQ(valuesOf<ColorData>(cursor.cross()->colorBuffer()), std::vector<ColorData>{ColorData{}});
    EXPECT_EQ(valuesOf<ColorData>(cursor.billboard()->colorBuffer()), std::vector<ColorData>{ColorData{}});
    EXPECT_EQ(valuesOf<PhongData>(cursor.ball()->colorBuffer()).at(0).ambient, glm::vec4(1.0f));

    EXPECT_EQ(cursor.transform()->scale.get(), glm::vec3(1.0f));
    // Pointing it at a camera alone does not scale it.
    cursor.camera = &camera;
    EXPECT_EQ(cursor.transform()->scale.get(), glm::vec3(1.0f));
}

TEST_F(CursorTest, PartsLieOnTheirLayersWithTheirMeshes)
{
    const uint32_t cursorLayer = layers.layerMask({"FocusPlaneAndCursor"});
    EXPECT_EQ(cursor.ball()->layerMask.get(), cursorLayer);
    EXPECT_EQ(cursor.cross()->layerMask.get(), cursorLayer);
    // The billboard has a layer of its own, so it can be selected separately from the ball and the
    // cross, which share theirs.
    EXPECT_EQ(cursor.billboard()->layerMask.get(), layers.layerMask({"CursorBillboard"}));
    EXPECT_EQ(cursor.ball()->mesh()->objectName, "Cursor Mesh");
    EXPECT_EQ(cursor.billboard()->mesh()->objectName, "Billboard Mesh");
    EXPECT_EQ(cursor.cross()->mesh()->objectName, "Cursor Cross Mesh");
    EXPECT_EQ(cursor.childEntities().size(), 3u);
}

TEST_F(CursorTest, CrossIsThreeBarsAlongTheAxes)
{
    const auto* mesh = cursor.cross()->mesh();
    const auto positions = valuesOf<glm::vec3>(mesh->vertexBuffers.get().at(0));
    const auto indices = valuesOf<uint32_t>(mesh->indexBuffer.get());
    // Three bars of 8 corners make 24 vertices, and three times 12 triangles of 3 indices make
    // 108.
    ASSERT_EQ(positions.size(), 24u);
    ASSERT_EQ(indices.size(), 108u);
    // Corners (-,-,-) and (+,+,+) of each bar: along x, along z, along y.
    EXPECT_EQ(positions[0], glm::vec3(-3.0f, -0.1f, -0.1f));
    EXPECT_EQ(positions[6], glm::vec3(3.0f, 0.1f, 0.1f));
    // Vertices 8 to 15 belong to the second bar, so 14 is its corner 6, the (+,+,+) one; 16 is
    // corner 0 of the third.
    EXPECT_EQ(positions[14], glm::vec3(0.1f, 0.1f, 3.0f));
    EXPECT_EQ(positions[16], glm::vec3(-0.1f, -3.0f, -0.1f));
    // Each bar's triangles use its own eight vertices, the last one (7, 6, 2).
    EXPECT_EQ(std::vector<uint32_t>(indices.begin() + 36, indices.begin() + 42),
              (std::vector<uint32_t>{8, 9, 10, 10, 11, 8}));
    // The third bar starts at vertex 16, so its local triangle (7, 6, 2) becomes (23, 22, 18).
    EXPECT_EQ(std::vector<uint32_t>(indices.end() - 3, indices.end()), (std::vector<uint32_t>{23, 22, 18}));
    // Three floats of 4 bytes each, with no gap between positions.
    EXPECT_EQ(mesh->vertexFormat.get().buffers.at(0).stride, 12u);
}

// One change of type and what must be shown after it. The types are plain integers so that a value
// outside the enumeration can be tried too.
struct TypeCase
{
    const char* name;
    int before;
    int type;
    bool ball;
    bool cross;
    bool billboard;
    const char* picture;
};

class CursorTypes : public CursorTest, public ::testing::WithParamInterface<TypeCase>
{
};

TEST_P(CursorTypes, TheTypePicksThePartsAndThePicture)
{
    const TypeCase& c = GetParam();
    // Setting another type first makes the second assignment a real change, and shows what is
    // carried over from the earlier type.
    cursor.type = static_cast<CursorType>(c.before);
    cursor.type = static_cast<CursorType>(c.type);
    EXPECT_EQ(shown(cursor.ball()), c.ball);
    EXPECT_EQ(shown(cursor.cross()), c.cross);
    EXPECT_EQ(shown(cursor.billboard()), c.billboard);
    EXPECT_EQ(cursor.billboard()->texture()->path.get(), c.picture);
    EXPECT_EQ(cursor.billboard()->texture()->status.get(), Lumora::Texture::Status::Loaded);
}

// The cross hides the billboard and leaves its picture alone: going from 2 to 1 keeps the
// crosshair. Going from 2 to 0 has to load the default picture again. Type 7 gives the same result
// as 0. The lambda uses the names as test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cursor, CursorTypes,
    ::testing::Values(TypeCase{"Ball", 4, 0, true, false, true, DefaultPicture},
                      TypeCase{"CrossKeepsThePicture", 2, 1, false, true, false, CrossHairPicture},
                      TypeCase{"CrossHair", 0, 2, false, false, true, CrossHairPicture},
                      TypeCase{"Dot", 0, 3, false, false, true, DotPicture},
                      TypeCase{"Sphere", 3, 4, true, false, false, DefaultPicture},
                      TypeCase{"BallAfterCrossRestoresThePicture", 2, 0, true, false, true, DefaultPicture},
                      TypeCase{"OutOfRangeIsBall", 3, 7, true, false, true, DefaultPicture}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CursorTest, ReEnablingAPartRestoresTheSameMesh)
{
    // Kept from before the change, so the last check proves that the same mesh comes back and not
    // a new one.
    auto* ballMesh = cursor.ball()->mesh();
    cursor.type = CursorType::Cross;
    EXPECT_EQ(cursor.ball()->meshRenderer()->mesh.get(), nullptr);
    cursor.type = CursorType::Ball;
    EXPECT_EQ(cursor.ball()->meshRenderer()->mesh.get(), ballMesh);
}

TEST_F(CursorTest, ScaleKeepsTwentyPixelsOfScreen)
{
    watchFromTen();
    cursor.setPosition({0, 0, 0});
    // tan(25 degrees / 1000 pixels x 20 / 2) x 10.
    EXPECT_NEAR(scale(), 0.0436f, 1e-4f);
    // 25 / 1000 x 20 / 2 is 0.25 degrees, whose tangent is about 0.00436; times the distance of 10
    // this gives 0.0436. The factor 0.017453292 turns degrees into radians.
    EXPECT_FLOAT_EQ(scale(), static_cast<float>(std::tan(25.0 * 0.017453292 / 1000.0 * 20.0 * 0.5) * 10.0));

    // Assigning the factor rescales at once, with no further setPosition: 2 x 0.0436 = 0.0873.
    cursor.scaleFactor = 2.0f;
    EXPECT_NEAR(scale(), 0.0873f, 1e-4f);
    // The camera moving away doubles it again.
    placeCamera(camera, {0, 0, 20}, {0, 0, 0});
    EXPECT_NEAR(scale(), 0.1745f, 1e-4f);
    cursor.scaleFactor = 0.0f;
    EXPECT_EQ(cursor.transform()->scale.get(), glm::vec3(0.0f));
}

TEST_F(CursorTest, ALockedCursorStaysButStillScales)
{
    watchFromTen();
    cursor.setPosition({1, 2, 3});
    const glm::vec3 scaled = cursor.transform()->scale.get();
    // The lock holds back the position only. The scale still reacts to the factor, and three times
    // the factor gives three times the scale.
    cursor.locked = true;
    cursor.setPosition({4, 5, 6});
    EXPECT_EQ(cursor.position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(cursor.transform()->scale.get(), scaled);
    cursor.scaleFactor = 3.0f;
    EXPECT_FLOAT_EQ(scale(), scaled.x * 3.0f);
}

TEST_F(CursorTest, AnotherCameraReplacesTheTriggers)
{
    watchFromTen();
    Lumora::StereoCamera other;
    cursor.camera = &other;
    // Taken after the switch, so the comparison covers only the move of the old camera, which must
    // no longer reach the cursor.
    const glm::vec3 before = cursor.transform()->scale.get();
    placeCamera(camera, {0, 0, 50}, {0, 0, 0});
    EXPECT_EQ(cursor.transform()->scale.get(), before);
}

TEST_F(CursorTest, AWindowWithoutHeightLeavesTheScale)
{
    watchFromTen();
    cursor.setPosition({0, 0, 0});
    const glm::vec3 scaled = cursor.transform()->scale.get();
    // The angle per pixel is divided by the window height, so at 0 no scale can be computed. The
    // old one stays, while the new position is still taken over.
    window.pixelHeight = 0;
    cursor.setPosition({0, 0, 1});
    EXPECT_EQ(cursor.position(), glm::vec3(0, 0, 1));
    EXPECT_EQ(cursor.transform()->scale.get(), scaled);
}

TEST_F(CursorTest, ColourTintsFlatPartsAndLightsTheBallOpaque)
{
    cursor.color = ColorData{1.0f, 0.0f, 0.0f, 0.5f};
    const std::vector<ColorData> tinted{{1.0f, 0.0f, 0.0f, 0.5f}};
    EXPECT_EQ(valuesOf<ColorData>(cursor.cross()->colorBuffer()), tinted);
    EXPECT_EQ(valuesOf<ColorData>(cursor.billboard()->colorBuffer()), tinted);

    // Three colours of 16 bytes and four single values of 4 bytes make 48 + 16 = 64.
    EXPECT_EQ(cursor.ball()->colorBuffer()->size.get(), 64u);
    const auto ball = valuesOf<PhongData>(cursor.ball()->colorBuffer());
    ASSERT_EQ(ball.size(), 1u);
    // The ball takes the colour but not its alpha: 0.5 goes in and 1 comes out, while the flat
    // parts keep 0.5.
    EXPECT_EQ(ball[0].ambient, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(ball[0].diffuse, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(ball[0].specular, glm::vec4(1.0f));
    EXPECT_EQ(ball[0].shininess, 100.0f);
    EXPECT_EQ(ball[0].hasTexture, 0u);
    EXPECT_EQ(ball[0].evGain, 0.0f);
    EXPECT_EQ(ball[0].contrast, 0.5f);
}

TEST(CursorWithoutAssets, AMissingPictureLeavesTheFailedTextureBound)
{
    // Outside the run-time folder neither the pictures nor the shader pairs are found.
    FakeWindow window{800, 600};
    Lumora::LayerManager layers;
    Cursor cursor(presenterLayers(layers), &window);
    auto* picture = cursor.billboard()->texture();
    EXPECT_EQ(picture->status.get(), Lumora::Texture::Status::Failed);
    // The material keeps its one texture even though loading failed, and the billboard still
    // counts as shown.
    const auto& textures = cursor.billboard()->meshRenderer()->material.get()->textures.get();
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0].texture, picture);
    EXPECT_TRUE(shown(cursor.billboard()));
    // A new type sets the new path and tries to load again, so an earlier failure does not block
    // later pictures.
    cursor.type = CursorType::Dot;
    EXPECT_EQ(picture->path.get(), DotPicture);
    EXPECT_EQ(picture->status.get(), Lumora::Texture::Status::Failed);
}
