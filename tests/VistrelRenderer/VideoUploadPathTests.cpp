/*
 * Checks the choices made between a decoded picture and its texture, using plain values only, so
 * no GPU is opened. A device is described by how it converts video and by a function that answers
 * format queries; from that and the pixel format the path is chosen. The path then fixes the
 * texture format, the copy regions and the sampler conversion, and the last two tests cover the
 * colour matrix for separate planes and the size to which pictures are converted. Most checks run
 * over a table whose rows name themselves in the failure message.
 */
#include <renderer/lumora/VideoUploadPath.h>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <set>

using namespace tvk::lumora;
using Lumora::Render::VideoConversion;
using OxGpu::Format;

namespace {

// The features a format needs here before it is sampled as YCbCr. Two rows of the path table clear
// one bit each, 0x40000 for linear chroma filtering and 0x20000 for midpoint chroma, and expect
// the separate planes instead.
constexpr OxGpu::Flags allYcbcrFeatures = 0x1 | 0x4000 | 0x20000 | 0x40000;

// A device whose formats in `supported` have `features` with optimal tiling, the others none.
std::function<OxGpu::FormatProperties(Format)> device(std::set<Format> supported,
                                                      OxGpu::Flags features = allYcbcrFeatures)
{
    // Captures by value, because the returned function is called after the parameters of this one
    // are gone.
    return [=](Format format) {
        OxGpu::FormatProperties properties;
        // A format outside the set is not an error: its properties keep their default values,
        // which is how the tests describe a device that cannot sample it.
        if (supported.count(format))
            properties.optimalTilingFeatures = features;
        return properties;
    };
}

// The two multi-planar formats the YCbCr paths use, three planes for yuv420p and two for nv12.
const std::set<Format> both{Format::G8_B8_R8_3PLANE_420_UNORM, Format::G8_B8R8_2PLANE_420_UNORM};

// One row: for this device and this pixel format, this path or none.
struct PathCase
{
    const char* name;
    VideoDeviceTraits device;
    AVPixelFormat picture;
    std::optional<VideoUploadPath> expected; // nothing: converted while decoding
};

TEST(VideoUploadPath, PicturesGoUpInTheFormTheDeviceSamplesCheapest)
{
    // Builds a GPU that either has the sampler feature or converts in the fragment shader. Both
    // kinds report both formats unless told otherwise, so the rows without the feature show that
    // supported formats alone do not lead to a multi-planar path.
    const auto gpu = [](bool feature, std::function<OxGpu::FormatProperties(Format)> formats = device(both)) {
        return VideoDeviceTraits{feature ? VideoConversion::YcbcrSampler : VideoConversion::FragmentShader,
                                 std::move(formats)};
    };
    // Supports both formats as well, yet its yuv420p row expects no path: converting while
    // decoding takes precedence over what the formats could do.
    const VideoDeviceTraits cpu{VideoConversion::WhileDecoding, device(both)};
    const auto planes = VideoUploadPath::Planes;
    // The fallback differs by layout. Without the feature, or with one of its bits missing,
    // yuv420p still goes up as three separate planes, while nv12 has no such path and is
    // converted. The nv12 row with only the three-plane format supported shows that the format
    // looked up is the picture's own, not just any multi-planar one.
    const PathCase cases[] = {
        {"yuv420p on a GPU without the feature", gpu(false), AV_PIX_FMT_YUV420P, planes},
        {"yuvj420p on a GPU without the feature", gpu(false), AV_PIX_FMT_YUVJ420P, planes},
        {"nv12 on a GPU without the feature", gpu(false), AV_PIX_FMT_NV12, std::nullopt},
        {"yuv420p", gpu(true), AV_PIX_FMT_YUV420P, VideoUploadPath::ThreePlane420},
        {"yuvj420p", gpu(true), AV_PIX_FMT_YUVJ420P, VideoUploadPath::ThreePlane420},
        {"nv12", gpu(true), AV_PIX_FMT_NV12, VideoUploadPath::TwoPlane420},
        {"yuv444p", gpu(true), AV_PIX_FMT_YUV444P, std::nullopt},
        {"yuv422p", gpu(false), AV_PIX_FMT_YUV422P, std::nullopt},
        {"10-bit 4:2:0", gpu(true), AV_PIX_FMT_YUV420P10LE, std::nullopt},
        {"nv12 where only the three-plane format is supported",
         gpu(true, device({Format::G8_B8_R8_3PLANE_420_UNORM})), AV_PIX_FMT_NV12, std::nullopt},
        {"yuv420p without linear chroma filtering", gpu(true, device(both, allYcbcrFeatures & ~0x40000)),
         AV_PIX_FMT_YUV420P, planes},
        {"yuv420p without midpoint chroma", gpu(true, device(both, allYcbcrFeatures & ~0x20000)),
         AV_PIX_FMT_YUV420P, planes},
        {"yuv420p on a CPU device", cpu, AV_PIX_FMT_YUV420P, std::nullopt},
        {"rgba on a CPU device", cpu, AV_PIX_FMT_RGBA, VideoUploadPath::Rgba},
        {"rgba on a GPU", gpu(true), AV_PIX_FMT_RGBA, VideoUploadPath::Rgba},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(chooseVideoUploadPath(c.device, c.picture), c.expected) << c.name;
    // Pictures without a path are converted to this format, and the table above gives each of the
    // two a path on the same device: RGBA goes up as Rgba on the CPU device, yuv420p as Planes on
    // the GPU without the feature.
    EXPECT_EQ(videoConversionFormat(cpu), AV_PIX_FMT_RGBA);
    EXPECT_EQ(videoConversionFormat(gpu(false)), AV_PIX_FMT_YUV420P);
}

TEST(VideoUploadPath, TextureFormatsOfThePaths)
{
    EXPECT_EQ(videoTextureFormat(VideoUploadPath::Rgba), Format::R8G8B8A8_UNORM);
    // One format for three textures: each plane is an image of its own with one byte per texel.
    EXPECT_EQ(videoTextureFormat(VideoUploadPath::Planes), Format::R8_UNORM);
    EXPECT_EQ(videoTextureFormat(VideoUploadPath::TwoPlane420), Format::G8_B8R8_2PLANE_420_UNORM);
    EXPECT_EQ(videoTextureFormat(VideoUploadPath::ThreePlane420), Format::G8_B8_R8_3PLANE_420_UNORM);
}

TEST(VideoUploadPath, EveryPlaneIsCopiedWithItsOwnPaddedRowLength)
{
    // A 100x50 picture with rows padded to 128 bytes (luma), 64 (chroma) and 448 (RGBA).
    const int yuvLines[] = {128, 64, 64, 0};
    // The last argument holds the bytes of each plane, line size times rows: 128 * 50 = 6400 for
    // luma and 64 * 25 = 1600 for each chroma plane.
    const auto three =
        videoCopyRegions(VideoUploadPath::ThreePlane420, 100, 50, yuvLines, {6400, 1600, 1600, 0});
    ASSERT_EQ(three.size(), 3u);
    // Row lengths count texels, not bytes. At one byte per texel the two agree, so 128 bytes give
    // 128; the NV12 and RGBA checks below are where they part.
    EXPECT_EQ(three[0].bufferRowLength, 128u);
    EXPECT_EQ(three[0].textureExtent, (OxGpu::Extent3D{100, 50, 1}));
    EXPECT_EQ(three[1].bufferOffset, 6400u);
    EXPECT_EQ(three[1].bufferRowLength, 64u);
    // All three regions fill the same texture here, so the aspect is what sends each one to its
    // plane.
    EXPECT_EQ(three[1].textureSubResource.aspectMask, OxGpu::Flags(OxGpu::TextureAspectFlagBits::Plane1Bit));
    // Offsets are the running sum of the plane sizes before: 6400 + 1600 = 8000.
    EXPECT_EQ(three[2].bufferOffset, 8000u);
    EXPECT_EQ(three[2].textureExtent, (OxGpu::Extent3D{50, 25, 1}));
    EXPECT_EQ(three[2].textureSubResource.aspectMask, OxGpu::Flags(OxGpu::TextureAspectFlagBits::Plane2Bit));

    // NV12's interleaved chroma rows are 128 bytes: 64 texels of two bytes, not packed rows of 50.
    const int nv12Lines[] = {128, 128, 0, 0};
    const auto two = videoCopyRegions(VideoUploadPath::TwoPlane420, 100, 50, nv12Lines, {6400, 3200, 0, 0});
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1].bufferOffset, 6400u);
    EXPECT_EQ(two[1].bufferRowLength, 64u);
    EXPECT_EQ(two[1].textureExtent, (OxGpu::Extent3D{50, 25, 1}));

    const int rgbaLines[] = {448, 0, 0, 0};
    // Four bytes per texel: 448 / 4 = 112 texels a row, of which the picture uses 100, and 448 *
    // 50 = 22400 bytes in all.
    const auto rgba = videoCopyRegions(VideoUploadPath::Rgba, 100, 50, rgbaLines, {22400, 0, 0, 0});
    ASSERT_EQ(rgba.size(), 1u);
    EXPECT_EQ(rgba[0].bufferRowLength, 112u);
    EXPECT_EQ(rgba[0].textureSubResource.aspectMask, OxGpu::Flags(OxGpu::TextureAspectFlagBits::ColorBit));

    // Separate planes: each region fills a texture of its own, chroma rounded up for odd sizes.
    const auto planes = videoCopyRegions(VideoUploadPath::Planes, 101, 51, yuvLines, {6528, 1664, 1664, 0});
    ASSERT_EQ(planes.size(), 3u);
    // Half of 101x51 is 50.5x25.5, so chroma becomes 51x26; rounding down would lose the last
    // column and row.
    const OxGpu::Extent3D extents[] = {{101, 51, 1}, {51, 26, 1}, {51, 26, 1}};
    // 128 * 51 = 6528 bytes of luma, then 64 * 26 = 1664 for the first chroma plane, so the second
    // starts at 8192.
    const uint64_t offsets[] = {0, 6528, 8192};
    const uint32_t rowLengths[] = {128, 64, 64};
    for (std::size_t plane = 0; plane < 3; ++plane) {
        EXPECT_EQ(planes[plane].textureExtent, extents[plane]) << plane;
        EXPECT_EQ(planes[plane].bufferOffset, offsets[plane]) << plane;
        EXPECT_EQ(planes[plane].bufferRowLength, rowLengths[plane]) << plane;
        // Each texture has a single plane, so the colour aspect applies to all three and the plane
        // bits do not.
        EXPECT_EQ(planes[plane].textureSubResource.aspectMask,
                  OxGpu::Flags(OxGpu::TextureAspectFlagBits::ColorBit));
    }
}

// One row: what the decoder says of a picture, and the model and range the sampler must then use.
struct ConversionCase
{
    AVPixelFormat picture;
    AVColorRange range;
    AVColorSpace matrix;
    int height;
    OxGpu::SamplerYCbCrModelConversion model;
    OxGpu::SamplerYCbCrRange expectedRange;
};

TEST(VideoUploadPath, TheSamplerConversionFollowsThePicturesRangeAndMatrix)
{
    using Model = OxGpu::SamplerYCbCrModelConversion;
    using Range = OxGpu::SamplerYCbCrRange;
    // An unspecified matrix is settled by the height: 1080 lines give BT.709, 480 give BT.601. A
    // stated matrix wins over the height, as the SMPTE 170M row at 1080 and the BT.709 row at 64
    // show. An unspecified range means narrow, except for yuvj420p, whose pixel format itself
    // means full range.
    const ConversionCase cases[] = {
        {AV_PIX_FMT_YUV420P, AVCOL_RANGE_MPEG, AVCOL_SPC_BT709, 1080, Model::YCbCr709, Range::ItuNarrow},
        {AV_PIX_FMT_YUV420P, AVCOL_RANGE_UNSPECIFIED, AVCOL_SPC_UNSPECIFIED, 1080, Model::YCbCr709,
         Range::ItuNarrow},
        {AV_PIX_FMT_YUV420P, AVCOL_RANGE_UNSPECIFIED, AVCOL_SPC_UNSPECIFIED, 480, Model::YCbCr601,
         Range::ItuNarrow},
        {AV_PIX_FMT_YUV420P, AVCOL_RANGE_JPEG, AVCOL_SPC_SMPTE170M, 1080, Model::YCbCr601, Range::ItuFull},
        {AV_PIX_FMT_YUVJ420P, AVCOL_RANGE_UNSPECIFIED, AVCOL_SPC_BT709, 64, Model::YCbCr709, Range::ItuFull},
        {AV_PIX_FMT_NV12, AVCOL_RANGE_MPEG, AVCOL_SPC_BT2020_NCL, 2160, Model::YCbCr2020, Range::ItuNarrow},
    };
    for (const ConversionCase& c : cases) {
        const VideoUploadPath path =
            c.picture == AV_PIX_FMT_NV12 ? VideoUploadPath::TwoPlane420 : VideoUploadPath::ThreePlane420;
        const OxGpu::YCbCrConversionOptions options =
            videoYCbCrConversion(path, c.picture, c.range, c.matrix, c.height);
        // Vulkan wants the conversion and the image view that uses it to have the same format, so
        // the two functions must agree for each path.
        EXPECT_EQ(options.format, videoTextureFormat(path));
        EXPECT_EQ(options.model, c.model) << av_get_pix_fmt_name(c.picture) << " matrix " << c.matrix;
        EXPECT_EQ(options.range, c.expectedRange) << av_get_pix_fmt_name(c.picture) << " range " << c.range;
        // Midpoint siting and linear filtering are the same for every picture, which is why the
        // path choice asks the device for both features first.
        EXPECT_EQ(options.xChromaOffset, OxGpu::ChromaLocation::Midpoint);
        EXPECT_EQ(options.chromaFilter, OxGpu::FilterMode::Linear);
    }
}

// One row: a code value triple and the RGB colour it must become, each channel from 0 to 1.
struct MatrixCase
{
    const char* what;
    OxGpu::SamplerYCbCrModelConversion model;
    OxGpu::SamplerYCbCrRange range;
    glm::vec3 ycbcr; // 8-bit code values
    glm::vec3 rgb;
};

// The narrow rows trace the scaling: luma 16 becomes 0 and 235 becomes (235 - 16) / 219 = 1, with
// chroma 128 as neutral. For BT.601 red, (81 - 16) / 219 is about 0.297, close to red's weight of
// 0.299.
TEST(VideoUploadPath, ThePlaneConversionTurnsCodeValuesIntoTheColoursTheyStandFor)
{
    using Model = OxGpu::SamplerYCbCrModelConversion;
    using Range = OxGpu::SamplerYCbCrRange;
    // Code values of primaries and the range's ends, as the standards give them.
    const MatrixCase cases[] = {
        {"limited black", Model::YCbCr709, Range::ItuNarrow, {16, 128, 128}, {0, 0, 0}},
        {"limited white", Model::YCbCr709, Range::ItuNarrow, {235, 128, 128}, {1, 1, 1}},
        {"limited BT.709 red", Model::YCbCr709, Range::ItuNarrow, {63, 102, 240}, {1, 0, 0}},
        {"limited BT.709 blue", Model::YCbCr709, Range::ItuNarrow, {32, 240, 118}, {0, 0, 1}},
        {"limited BT.601 red", Model::YCbCr601, Range::ItuNarrow, {81, 90, 240}, {1, 0, 0}},
        {"limited BT.601 green", Model::YCbCr601, Range::ItuNarrow, {145, 54, 34}, {0, 1, 0}},
        {"full BT.709 red", Model::YCbCr709, Range::ItuFull, {54, 99, 255}, {1, 0, 0}},
        {"full white", Model::YCbCr601, Range::ItuFull, {255, 128, 128}, {1, 1, 1}},
        {"limited BT.2020 red", Model::YCbCr2020, Range::ItuNarrow, {74, 97, 240}, {1, 0, 0}},
    };
    for (const MatrixCase& c : cases) {
        OxGpu::YCbCrConversionOptions conversion;
        conversion.model = c.model;
        conversion.range = c.range;
        // An 8-bit UNORM texture yields code / 255, so the matrix is fed that and not the code
        // itself. The fourth component of 1 lets the matrix apply its offsets for black level and
        // neutral chroma in the same product.
        const glm::vec4 rgb = videoPlaneConversionMatrix(conversion) * glm::vec4(c.ycbcr / 255.0f, 1.0f);
        // Code values are whole numbers and hit a primary only nearly; 0.012 allows about three
        // steps of 255.
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(rgb[channel], c.rgb[channel], 0.012f) << c.what << ", channel " << channel;
    }
}

} // namespace

// The needed width and height are taken as shares of the picture, and the larger share is rounded
// up to eighths. For 961 of 1920 that is 4.004 eighths, so 5: 1200x675. For 700 of 1080 it is
// 5.19, so 6: 1440x810. Both sides use the same eighths, which keeps the aspect apart from
// rounding.
TEST(VideoUploadPath, PicturesAreConvertedToTheEighthOfTheirSizeThatCoversWhatTheEyesShow)
{
    struct Case
    {
        const char* what;
        int pictureWidth, pictureHeight;
        // Pixels needed across the whole picture, not for one eye: the first row asks for 1544,
        // twice the 772 each eye shows.
        float neededWidth, neededHeight;
        std::array<int, 2> size;
    };
    const Case cases[] = {
        // 3840x1080 side by side, eyes of 772x520: each eye shows 772x434 of its 1920x1080 half.
        {"side by side in a 1544x1040 window", 3840, 1080, 1544.0f, 434.0f, {1920, 540}},
        {"top/bottom 3840x2160 in the same window", 3840, 2160, 772.0f, 434.0f, {960, 540}},
        {"a step exactly", 1920, 1080, 960.0f, 540.0f, {960, 540}},
        {"just past a step goes to the next", 1920, 1080, 961.0f, 100.0f, {1200, 675}},
        {"the larger share of the two decides", 1920, 1080, 100.0f, 700.0f, {1440, 810}},
        {"zoomed past the picture: never scaled up", 1920, 1080, 5000.0f, 3000.0f, {1920, 1080}},
        {"a tiny view keeps an eighth", 1920, 1080, 1.0f, 1.0f, {240, 135}},
        {"odd sizes round up", 101, 51, 50.0f, 25.0f, {51, 26}},
        {"a view without pixels keeps the picture", 1920, 1080, 0.0f, 0.0f, {1920, 1080}},
        {"nor does one that cannot be measured", 1920, 1080, std::nanf(""), 1.0f, {1920, 1080}},
    };
    // A NaN or zero need falls back to the full picture, so no row yields an empty size.
    for (const Case& c : cases)
        EXPECT_EQ(videoConversionSize(c.pictureWidth, c.pictureHeight, c.neededWidth, c.neededHeight), c.size)
            << c.what;
}
