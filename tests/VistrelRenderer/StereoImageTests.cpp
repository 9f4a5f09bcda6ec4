/*
 * Drives StereoImage through its properties and reads back what it would hand to the shader.
 * Assigning a path loads a picture into the image's texture; the material's callback then yields
 * the bytes of a PicturePlacement, which the tests decode to check fit, layout, zoom and flip. A
 * fake 1920 by 1080 window supplies the size to fit into, and the fixture records each announced
 * aspect ratio. Failed pictures are tested both before and after a good one.
 */
#include "BrokenPictures.h"
#include "MarkerTestSupport.h"

#include <renderer/lumora/StereoImage.h>
#include <tests/media/TestMedia.h>

#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/Material.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/Texture2D.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

using tvk::lumora::PicturePlacement;
using tvk::lumora::StereoImage;

namespace {

constexpr uint32_t stereoImageLayer = 8;

// Calls the material's callback directly, as an upload would, with the set 3 and binding 0 that
// the block is registered under. Every call asks for fresh bytes, so the result reflects the
// properties and window size at that moment.
PicturePlacement uploadedPlacement(const StereoImage& image)
{
    const std::vector<uint8_t> bytes = image.material()->uboDataCallback()(3, 0);
    PicturePlacement block;
    EXPECT_EQ(bytes.size(), sizeof(block));
    // A failed EXPECT does not stop the function, so the copy is limited to the smaller size and
    // cannot run past either buffer.
    std::memcpy(&block, bytes.data(), std::min(bytes.size(), sizeof(block)));
    return block;
}

class StereoImageTest : public ::testing::Test
{
protected:
    RuntimeFolder runtimeFolder;
    // Declared before the image, which keeps a pointer to it: members are destroyed in reverse
    // order, so the window outlives the image.
    FakeWindow window{1920, 1080};
    StereoImage image{stereoImageLayer, &window};
    std::vector<float> announcedAspects;

    void SetUp() override
    {
        // Connected after the image is constructed, so the list holds only changes made by the
        // test, not the initial ratio of 1.
        image.aspectRatio.valueChanged().connect(
            [this](const float& ratio) { announcedAspects.push_back(ratio); });
    }
};

// With no picture the fit scale is 0 in both directions, which collapses the quad. That is why the
// material may go without a texture at this point.
TEST_F(StereoImageTest, BeforeAnyPictureTheBlockShrinksTheQuadToNothingAndNothingIsSampled)
{
    EXPECT_EQ(image.objectName, "Stereo Image Entity");
    EXPECT_EQ(image.layerMask.get(), stereoImageLayer);
    EXPECT_EQ(image.texture(), nullptr);
    EXPECT_TRUE(image.material()->textures.get().empty());
    ASSERT_EQ(image.material()->ubos.get().size(), 1u);
    EXPECT_EQ(image.material()->ubos.get()[0].set, 3u);
    EXPECT_EQ(image.material()->ubos.get()[0].binding, 0u);
    EXPECT_EQ(image.material()->ubos.get()[0].buffer->size.get(), 32u);

    const PicturePlacement block = uploadedPlacement(image);
    EXPECT_EQ(block.fitScale, glm::vec2(0.0f, 0.0f));
    EXPECT_EQ(block.zoom, 0.0f) << "the zoom stays 0 until the options set it";
    EXPECT_EQ(image.aspectRatio.get(), 1.0f);
}

// A vertex is four floats, 16 bytes: x and y, then the picture coordinate at offset 8. Four of
// them make the 64 bytes checked here.
TEST_F(StereoImageTest, TheQuadIsAStripOfFourVerticesOfPositionAndPictureCoordinate)
{
    const Lumora::Mesh* mesh = image.meshRenderer()->mesh.get();
    ASSERT_NE(mesh, nullptr);
    const OxGpu::VertexOptions& format = mesh->vertexFormat.get();
    ASSERT_EQ(format.buffers.size(), 1u);
    EXPECT_EQ(format.buffers[0].stride, 16u);
    ASSERT_EQ(format.attributes.size(), 2u);
    EXPECT_EQ(format.attributes[1].location, 1u);
    EXPECT_EQ(format.attributes[1].offset, 8u);
    ASSERT_EQ(mesh->vertexBuffers.get().size(), 1u);
    const std::vector<uint8_t>& data = mesh->vertexBuffers.get()[0]->data.get();
    ASSERT_EQ(data.size(), 64u);
    std::vector<float> vertices(16);
    std::memcpy(vertices.data(), data.data(), data.size());
    // The order is left bottom, left top, right bottom, right top in terms of rising x and y, as a
    // triangle strip needs to cover the square. Each picture coordinate is (position + 1) / 2, so
    // -1 maps to 0 and 1 to 1.
    EXPECT_EQ(vertices, (std::vector<float>{-1, -1, 0, 0, -1, 1, 0, 1, 1, -1, 1, 0, 1, 1, 1, 1}));
}

struct PlacementCase
{
    const char* picture;
    bool sideBySide;
    bool topBottom;
    bool stretch;
    glm::vec2 fitScale;
    // In the table, side-by-side rows expect 65536, which is bit 16, top-bottom rows expect bit 0,
    // and a plain picture expects 0.
    uint32_t layoutBits;
};

class StereoImagePlacement : public StereoImageTest, public ::testing::WithParamInterface<PlacementCase>
{
};

TEST_P(StereoImagePlacement, FitsEachEyesPartIntoTheWindow)
{
    const PlacementCase& c = GetParam();
    image.sideBySide = c.sideBySide;
    image.topBottom = c.topBottom;
    image.stretch = c.stretch;
    image.path = VistrelTestMedia::path(c.picture);
    // Checked straight after the path is assigned, so the load has to be finished when the
    // assignment returns.
    ASSERT_EQ(image.texture()->status.get(), Lumora::Texture::Status::Loaded);

    const PicturePlacement block = uploadedPlacement(image);
    EXPECT_FLOAT_EQ(block.fitScale.x, c.fitScale.x);
    EXPECT_FLOAT_EQ(block.fitScale.y, c.fitScale.y);
    EXPECT_EQ(block.layoutBits, c.layoutBits);
}

// The scale is the share of the 16:9 window that one eye's part covers. A square eye is limited by
// the height and covers 1080 / 1920 = 0.5625 of the width. A 2:1 picture stretched over the full
// width covers (1920 / 2) / 1080 = 0.8889 of the height. The 3840x1080 pair has eyes of 1920x1080
// and fills the window.
INSTANTIATE_TEST_SUITE_P(
    Layouts, StereoImagePlacement,
    ::testing::Values(PlacementCase{"sbs-3840x1080.png", true, false, false, {1.0f, 1.0f}, 65536},
                      // 3.56 wide is taken as two eyes and halved by the fit.
                      PlacementCase{"sbs-3840x1080.png", true, false, true, {1.0f, 1.0f}, 65536},
                      PlacementCase{"tb-1920x2160.png", false, true, false, {1.0f, 1.0f}, 1},
                      PlacementCase{"tb-1920x2160.png", false, true, true, {1.0f, 1.0f}, 1},
                      PlacementCase{"square.png", false, false, false, {0.5625f, 1.0f}, 0},
                      // A 2:1 side-by-side pair has square eyes.
                      PlacementCase{"red-blue-sbs.png", true, false, false, {0.5625f, 1.0f}, 65536},
                      // Stretched, the whole 2:1 picture fills the width.
                      PlacementCase{"red-blue-sbs.png", true, false, true, {1.0f, 0.88888889f}, 65536}));

TEST_F(StereoImageTest, ASideBySidePictureAnnouncesItsAspectAndFlipZoomAndTranslationReachTheBlock)
{
    image.sideBySide = true;
    image.path = VistrelTestMedia::path("sbs-3840x1080.png");
    // The announced ratio is that of the whole file, 3.56, not the 1.78 of a single eye.
    EXPECT_EQ(announcedAspects, std::vector<float>{3840.0f / 1080.0f});
    EXPECT_FLOAT_EQ(image.aspectRatio.get(), 3.5555556f);

    // Set after the picture has loaded: these values must reach the block without assigning the
    // path again.
    image.flipped = true;
    image.zoom = 2.0f;
    image.translation = glm::vec2(0.25f, -0.5f);
    const PicturePlacement block = uploadedPlacement(image);
    EXPECT_EQ(block.flipEyes, 1u);
    EXPECT_EQ(block.zoom, 2.0f);
    EXPECT_EQ(block.translation, glm::vec2(0.25f, -0.5f));
    EXPECT_EQ(block.eye, 0u);

    const auto& textures = image.material()->textures.get();
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(textures[0].set, 2u);
    EXPECT_EQ(textures[0].binding, 2u);
    EXPECT_EQ(textures[0].texture, image.texture());
    EXPECT_EQ(image.texture()->objectName, "Stereo Image Texture");
}

TEST_F(StereoImageTest, AResizedWindowChangesTheFitAtTheNextUpload)
{
    image.path = VistrelTestMedia::path("square.png");
    EXPECT_FLOAT_EQ(uploadedPlacement(image).fitScale.x, 0.5625f);
    // Only the window changes, no property of the image, so the fit must be worked out when the
    // block is requested. At 1080 by 1080 a square picture fills the window.
    window.pixelWidth = 1080;
    EXPECT_EQ(uploadedPlacement(image).fitScale, glm::vec2(1.0f, 1.0f));
}

class StereoImageBrokenPicture : public StereoImageTest,
                                 public ::testing::WithParamInterface<BrokenPictures::Case>
{
};

// A failed picture leaves nothing to sample: the quad shrinks to nothing, so the background shows
// rather than an image the picture never reached.
TEST_P(StereoImageBrokenPicture, AnnouncesNothingKeepsTheAspectAndDrawsNothing)
{
    const std::filesystem::path broken = GetParam().make();
    image.path = broken;
    EXPECT_EQ(image.texture()->status.get(), Lumora::Texture::Status::Failed);
    EXPECT_TRUE(announcedAspects.empty());
    EXPECT_EQ(image.aspectRatio.get(), 1.0f);
    EXPECT_EQ(uploadedPlacement(image).fitScale, glm::vec2(0.0f, 0.0f));

    // A good picture after a failure must recover fully; it also sets the ratio and texture that
    // the second failure is compared with.
    image.path = VistrelTestMedia::path("sbs-3840x1080.png");
    Lumora::Texture2D* texture = image.texture();
    EXPECT_EQ(uploadedPlacement(image).fitScale, glm::vec2(1.0f, 1.0f));
    image.path = broken;
    EXPECT_EQ(image.texture()->status.get(), Lumora::Texture::Status::Failed);
    // A failure keeps the ratio of the last picture that loaded, while the fit scale drops to 0.
    // The ratio alone therefore does not tell whether something is shown.
    EXPECT_FLOAT_EQ(image.aspectRatio.get(), 3840.0f / 1080.0f);
    EXPECT_EQ(announcedAspects.size(), 1u) << "only the picture that loaded is announced";
    EXPECT_EQ(image.texture(), texture);
    EXPECT_EQ(uploadedPlacement(image).fitScale, glm::vec2(0.0f, 0.0f));
}

INSTANTIATE_TEST_SUITE_P(Pictures, StereoImageBrokenPicture, ::testing::ValuesIn(BrokenPictures::cases()),
                         BrokenPictures::caseName);

TEST_F(StereoImageTest, EveryPictureFormatLoadsIntoTheSameTexture)
{
    Lumora::Texture2D* first = nullptr;
    for (const char* name :
         {"red-blue-sbs.png", "red-blue-sbs.jpg", "red-blue-sbs.tif", "tb-1920x2160.png"}) {
        SCOPED_TRACE(name);
        image.path = VistrelTestMedia::path(name);
        ASSERT_NE(image.texture(), nullptr);
        if (!first)
            first = image.texture();
        // Compares the pointer, not the content: a new path reloads the existing texture object,
        // so the material's reference to it stays valid.
        EXPECT_EQ(image.texture(), first);
        EXPECT_EQ(image.texture()->status.get(), Lumora::Texture::Status::Loaded);
    }
    // Four pictures give two entries because the signal fires only when the value changes: the
    // three red-blue files share the ratio 2, and only the last one, 1920 / 2160, differs.
    EXPECT_EQ(announcedAspects, (std::vector<float>{2.0f, 1920.0f / 2160.0f}));
}

} // namespace
