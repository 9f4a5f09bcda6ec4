/*
 * Runs the texture, sampler and buffer helpers of Render on a real device and judges them by the
 * bytes, log lines and exceptions they leave behind. A test fills a TestTexture or a byte array,
 * lets a helper upload it, and then copies the GPU's result back through readSubresource or
 * readBuffer to compare it with the source. Both readers record their own commands and block in
 * submitAndWait, so mapped memory is looked at only after the GPU has finished. Image reads start
 * from the shader-read-only layout and restore it, which lets a test read several subresources in
 * turn or upload again afterwards.
 */
#include <Lumora/gui/Texture2D.h>
#include <Lumora/gui/render/DeviceDecisions.h>
#include <Lumora/gui/render/RenderUtils.h>
#include <Lumora/gui/render/StagingContext.h>
#include <Lumora/gui/render/TextureResource.h>

#include <OxGpu/CommandRecorder.h>
#include <OxGpu/Fence.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>
#include <OxGpuUtils/ResourceDeleter.h>

#include <tests/OxGpu/support/GpuTest.h>
#include <tests/OxGpu/support/LogCapture.h>

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

using namespace Lumora;
using namespace OxGpu;

namespace {

// Pixel data owned by the test and handed to a texture with its size.
struct TestTexture
{
    Texture2D texture;
    // The texture is given this vector's data() pointer, so the vector must keep its size while
    // the texture is in use. Changing the bytes in place is fine, and the re-upload test does so.
    std::vector<uint8_t> pixels;

    // dataSize is separate from the dimensions so that a test can hand over too few bytes. A full
    // chain is the sum of its levels times the layers: 4 x 2 with 3 mips and 2 layers needs (8 + 2
    // + 1) texels * 4 bytes * 2 = 88.
    TestTexture(uint32_t width, uint32_t height, uint32_t mips, uint32_t layers, size_t dataSize)
        : pixels(dataSize)
    {
        // Bytes count 1, 2, ... 255, 0, 1 and so on, since uint8_t wraps. Neighbouring texels
        // differ, so a wrong offset or row shows up as a mismatch.
        std::iota(pixels.begin(), pixels.end(), uint8_t(1));
        texture.format.set(Format::R8G8B8A8_UNORM);
        texture.width.set(width);
        texture.height.set(height);
        texture.mipLevels.set(mips);
        texture.arrayLayers.set(layers);
        texture.usage.set(TextureUsageFlagBits::TransferSrcBit | TextureUsageFlagBits::TransferDstBit |
                          TextureUsageFlagBits::SampledBit);
        texture.data.set(pixels.data());
        texture.dataSize.set(pixels.size());
    }
};

class GpuRenderUtils : public OxGpuTest::GpuTest
{
protected:
    // The queue is stored in a member and returned by reference, so the reference stays valid
    // after the call, for as long as the fixture lives.
    Queue& queue() { return m_queue = device().queues().front(); }

    // Finishes the recorder, so nothing more can be recorded into it afterwards. The command
    // buffer and the fence are locals, and waiting on the fence before returning keeps them alive
    // until the GPU is done with them.
    void submitAndWait(CommandRecorder& recorder)
    {
        CommandBuffer commands = recorder.finish();
        Fence done = device().createFence();
        queue().submit({{commands.handle()}, {}, {}, done.handle()});
        done.wait();
    }

    // The RGBA8 texels of one subresource of a texture left in the shader-read-only layout,
    // copied through a linear host-visible image.
    std::vector<uint8_t> readSubresource(const OxGpu::Texture& texture, uint32_t layer, uint32_t level,
                                         Extent3D extent)
    {
        // An optimally tiled image has no layout the CPU can rely on, so the subresource is first
        // copied into this linear image in host-readable memory. It has the extent of the one
        // level being read, not of the whole texture.
        TextureOptions options;
        options.format = Format::R8G8B8A8_UNORM;
        options.extent = extent;
        options.tiling = TextureTiling::Linear;
        options.usage = uint32_t(TextureUsageFlagBits::TransferDstBit);
        options.memoryUsage = MemoryUsage::GpuToCpu;
        OxGpu::Texture linear = device().createTexture(options);

        CommandRecorder recorder = device().createCommandRecorder();
        // Waits for earlier fragment shader reads and moves the source into the layout a copy
        // reads from. The old layout must be the real one, or the validation layer objects and the
        // contents may be lost.
        TextureMemoryBarrierOptions toSource;
        toSource.srcStages = uint64_t(PipelineStageFlagBit::FragmentShaderBit);
        toSource.srcMask = uint64_t(AccessFlagBit::ShaderReadBit);
        toSource.dstStages = uint64_t(PipelineStageFlagBit::TransferBit);
        toSource.dstMask = uint64_t(AccessFlagBit::TransferReadBit);
        toSource.oldLayout = TextureLayout::ShaderReadOnlyOptimal;
        toSource.newLayout = TextureLayout::TransferSrcOptimal;
        toSource.texture = texture.handle();
        // Limits the transition to one level and one layer; the other subresources stay in the
        // shader-read-only layout, ready for a later call.
        toSource.range = {1, level, 1, layer, 1};
        recorder.textureMemoryBarrier(toSource);

        // The linear image was just created, so there is no earlier work to wait for and no
        // earlier write to flush: the barrier starts at the top of the pipe without a source
        // access mask.
        TextureMemoryBarrierOptions toDestination;
        toDestination.srcStages = uint64_t(PipelineStageFlagBit::TopOfPipeBit);
        toDestination.dstStages = uint64_t(PipelineStageFlagBit::TransferBit);
        toDestination.dstMask = uint64_t(AccessFlagBit::TransferWriteBit);
        toDestination.newLayout = TextureLayout::TransferDstOptimal;
        toDestination.texture = linear.handle();
        toDestination.range = {1, 0, 1, 0, 1};
        recorder.textureMemoryBarrier(toDestination);

        TextureToTextureCopy copy;
        copy.srcTexture = texture.handle();
        copy.dstTexture = linear.handle();
        // The source side picks the requested level and layer, while the target is level 0, layer
        // 0 of the linear image. The offsets stay at their defaults, as the whole level is copied.
        TextureCopyRegion region;
        region.srcSubresource = {1, level, layer, 1};
        region.dstSubresource = {1, 0, 0, 1};
        region.extent = extent;
        copy.regions = {region};
        recorder.copyTextureToTexture(copy);

        // Waiting on a fence does not by itself make GPU writes visible to the CPU; this
        // transfer-to-host barrier does. The general layout is needed because the host may not
        // read an image that is in a transfer layout.
        TextureMemoryBarrierOptions toHost;
        toHost.srcStages = uint64_t(PipelineStageFlagBit::TransferBit);
        toHost.srcMask = uint64_t(AccessFlagBit::TransferWriteBit);
        toHost.dstStages = uint64_t(PipelineStageFlagBit::HostBit);
        toHost.dstMask = uint64_t(AccessFlagBit::HostReadBit);
        toHost.oldLayout = TextureLayout::TransferDstOptimal;
        toHost.newLayout = TextureLayout::General;
        toHost.texture = linear.handle();
        toHost.range = {1, 0, 1, 0, 1};
        recorder.textureMemoryBarrier(toHost);

        // Back to where the texture lives, as a sampling frame expects it.
        TextureMemoryBarrierOptions back = toSource;
        // The copy of toSource keeps its texture and range, so exactly the subresource moved away
        // is moved back; stages, masks and layouts are all replaced here.
        back.srcStages = uint64_t(PipelineStageFlagBit::TransferBit);
        // The copy only read the source, so there is no write to make available and ordering the
        // stages is enough.
        back.srcMask = 0;
        back.dstStages = uint64_t(PipelineStageFlagBit::FragmentShaderBit);
        back.dstMask = uint64_t(AccessFlagBit::ShaderReadBit);
        back.oldLayout = TextureLayout::TransferSrcOptimal;
        back.newLayout = TextureLayout::ShaderReadOnlyOptimal;
        recorder.textureMemoryBarrier(back);
        submitAndWait(recorder);

        // The driver chooses where the subresource starts and how far apart its rows are. A row of
        // 4 texels holds 16 bytes, but rowPitch may be larger.
        const SubresourceLayout layout = linear.getSubresourceLayout({1, 0, 0});
        const auto* mapped = static_cast<const uint8_t*>(linear.map());
        std::vector<uint8_t> texels;
        for (uint32_t y = 0; y < extent.height; ++y) {
            // Copies row by row and leaves the padding behind each row out, so the result is
            // tightly packed like the source pixels and can be compared with them directly.
            const uint8_t* row = mapped + layout.offset + y * layout.rowPitch;
            texels.insert(texels.end(), row, row + extent.width * 4);
        }
        return texels;
    }

    // Creates the texture's image into `record` and returns the lines the utilities logged
    // meanwhile, one a line (they log through the registered "texture" logger when there is one).
    std::string createTextureLogged(Lumora::Texture& texture, TextureResource& record)
    {
        // The logger has to be registered before createTexture runs, or the utilities would not
        // find it under this name and the capture would stay empty.
        auto logger = std::make_shared<spdlog::logger>("texture");
        spdlog::register_logger(logger);
        std::string text;
        {
            // The capture lives in an inner scope, so its lines are collected and it is gone
            // before the logger is dropped.
            OxGpuTest::LogCapture log(logger);
            Render::createTexture(device(), queue(), texture, record);
            for (const std::string& line : log.lines())
                text += line + "\n";
        }
        // spdlog throws when a name is registered twice, so the name is given up again for the
        // next call of this helper.
        spdlog::drop("texture");
        return text;
    }

    // The bytes of a host-visible buffer after the GPU's writes were made visible to the host.
    std::vector<uint8_t> readBuffer(Buffer& buffer, size_t size)
    {
        // The barrier sits in a submission of its own and still covers earlier uploads, because a
        // pipeline barrier also applies to commands submitted before it on the same queue.
        CommandRecorder recorder = device().createCommandRecorder();
        recorder.memoryBarrier(
            {uint64_t(PipelineStageFlagBit::TransferBit),
             uint64_t(PipelineStageFlagBit::HostBit),
             {{uint64_t(AccessFlagBit::TransferWriteBit), uint64_t(AccessFlagBit::HostReadBit)}}});
        submitAndWait(recorder);
        const auto* mapped = static_cast<const uint8_t*>(buffer.map());
        return {mapped, mapped + size};
    }

    // The uploads write to the buffer as a transfer target, and the GPU-to-CPU memory lets
    // readBuffer map it without a second copy.
    BufferOptions readableBuffer(uint64_t size)
    {
        BufferOptions options;
        options.size = size;
        options.usage = uint32_t(BufferUsageFlagBits::TransferDstBit);
        options.memoryUsage = MemoryUsage::GpuToCpu;
        return options;
    }

private:
    Queue m_queue;
};

TEST_F(GpuRenderUtils, TextureWithLayersAndMipsReadsBackAsUploaded)
{
    TestTexture source(4, 2, 3, 2, 88);
    TextureResource record;
    Render::createTexture(device(), queue(), source.texture, record);
    ASSERT_TRUE(record.texture.isValid());
    EXPECT_EQ(record.options.mipLevels, 3u);
    EXPECT_EQ(record.options.arrayLayers, 2u);

    // The same region list supplies both the subresource to read and the place of its bytes in the
    // source, so every level of both layers is checked against its own part of the 88 bytes.
    const auto regions = Render::textureCopyRegions({4, 2, 1}, 3, 2, Format::R8G8B8A8_UNORM);
    for (const BufferTextureCopyRegion& region : regions) {
        const uint32_t layer = region.textureSubResource.baseArrayLayer;
        const uint32_t level = region.textureSubResource.mipLevel;
        SCOPED_TRACE(testing::Message() << "layer " << layer << " level " << level);
        const std::vector<uint8_t> actual =
            readSubresource(record.texture, layer, level, region.textureExtent);
        const auto begin = source.pixels.begin() + long(region.bufferOffset);
        EXPECT_EQ(actual, std::vector<uint8_t>(begin, begin + long(actual.size())));
    }

    // A re-upload into the same image, from and to the shader-read-only layout.
    std::reverse(source.pixels.begin(), source.pixels.end());
    Render::uploadTextureData(device(), queue(), source.texture, record, TextureLayout::ShaderReadOnlyOptimal,
                              TextureLayout::ShaderReadOnlyOptimal);
    // One layer takes 32 + 8 + 4 = 44 bytes for its three levels, so level 0 of layer 1 is bytes
    // 44 to 75 of the reversed pixels.
    const std::vector<uint8_t> level0 = readSubresource(record.texture, 1, 0, {4, 2, 1});
    EXPECT_EQ(level0, std::vector<uint8_t>(source.pixels.begin() + 44, source.pixels.begin() + 76));
}

// A new image's memory may hold anything, here most likely what an image just destroyed held:
// a texture without (enough) pixels must read zeros instead.
class GpuTextureWithoutPixels : public GpuRenderUtils, public ::testing::WithParamInterface<size_t>
{
};

// The order matters: an image full of 0xAB is created and destroyed first, so that the next image
// of the same size is likely to get its memory and a missing clear would be seen.
TEST_P(GpuTextureWithoutPixels, ReadsZerosInTheShaderReadOnlyLayout)
{
    TestTexture source(64, 64, 1, 1, GetParam());
    if (GetParam() == 0)
        source.texture.data.set(nullptr);
    {
        TestTexture previous(64, 64, 1, 1, 64 * 64 * 4);
        std::fill(previous.pixels.begin(), previous.pixels.end(), uint8_t(0xAB));
        TextureResource record;
        Render::createTexture(device(), queue(), previous.texture, record);
        // Proves that the pattern really reached the GPU; otherwise the zeros found later would
        // say little.
        ASSERT_EQ(readSubresource(record.texture, 0, 0, {64, 64, 1})[100], 0xAB);
    }
    TextureResource record;
    const std::string log = createTextureLogged(source.texture, record);
    ASSERT_TRUE(record.texture.isValid());
    // 64 * 64 * 4 = 16384 bytes are needed. With 16383 bytes the log must name that number; with
    // no pixels at all it must not, since a texture without data is a normal case.
    EXPECT_EQ(log.find("16384 are needed") != std::string::npos, GetParam() != 0) << log;

    // The image is in the shader-read-only layout: reading it from there is valid.
    const std::vector<uint8_t> texels = readSubresource(record.texture, 0, 0, {64, 64, 1});
    // Every byte must be zero even when 16383 bytes were supplied: data that is too short is
    // ignored as a whole, not uploaded in part.
    EXPECT_EQ(std::count(texels.begin(), texels.end(), 0), 64 * 64 * 4);
}

// No pixels at all, and one byte short of 64 x 64 x 4.
INSTANTIATE_TEST_SUITE_P(GpuMissingPixels, GpuTextureWithoutPixels,
                         ::testing::Values(size_t(0), size_t(16383)));

struct OversizedCase
{
    // Becomes the suffix of the generated test's name, through the lambda given to the
    // instantiation.
    const char* name;
    // Chooses which side goes over the limit; the other side is 2 texels.
    bool wide;
};

// Four fifths of a picture a quarter larger than the device's limit: the halves meet on a texel
// border of both extents, so each half keeps its colour exactly.
class GpuOversizedPicture : public GpuRenderUtils, public ::testing::WithParamInterface<OversizedCase>
{
};

TEST_P(GpuOversizedPicture, IsScaledDownToTheLimitKeepingItsAspectAndHalves)
{
    // The limit is read from the device, so the sizes follow it. With a limit of 16384 the long
    // side is 16384 / 4 * 5 = 20480, and the colour border at 10240 lands on 10240 * 4 / 5 = 8192,
    // which is limit / 2.
    const uint32_t limit = device().adapter()->properties().limits.maxImageDimension2D;
    const uint32_t longSide = limit / 4 * 5;
    const bool wide = GetParam().wide;
    const uint32_t width = wide ? longSide : 2;
    const uint32_t height = wide ? 2 : longSide;
    TestTexture source(width, height, 1, 1, size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const bool first = wide ? x < width / 2 : y < height / 2;
            // The first half is red and the second blue, both opaque, so any blending across the
            // border would give values other than 0 and 255.
            const uint8_t texel[4] = {uint8_t(first ? 255 : 0), 0, uint8_t(first ? 0 : 255), 255};
            std::copy(texel, texel + 4, source.pixels.begin() + (std::ptrdiff_t(y) * width + x) * 4);
        }
    TextureResource record;
    const std::string log = createTextureLogged(source.texture, record);
    ASSERT_TRUE(record.texture.isValid());
    EXPECT_NE(log.find("scaled down to"), std::string::npos) << log;

    // Scaling by 4/5 turns the short side from 2 into 1.6, which is expected to come out as 2
    // again.
    const Extent3D fitted{wide ? limit : 2, wide ? 2 : limit, 1};
    EXPECT_EQ(record.options.extent, fitted);
    const std::vector<uint8_t> texels = readSubresource(record.texture, 0, 0, fitted);
    // Mismatches are added up and checked once, so a failure prints one number instead of a line
    // for each of the many texels.
    size_t wrong = 0;
    for (uint32_t y = 0; y < fitted.height; ++y)
        for (uint32_t x = 0; x < fitted.width; ++x) {
            const bool first = wide ? x < limit / 2 : y < limit / 2;
            const uint8_t* texel = &texels[(size_t(y) * fitted.width + x) * 4];
            wrong += texel[0] != (first ? 255 : 0) || texel[2] != (first ? 0 : 255) || texel[3] != 255;
        }
    EXPECT_EQ(wrong, 0u);
}

INSTANTIATE_TEST_SUITE_P(GpuImageLimit, GpuOversizedPicture,
                         ::testing::Values(OversizedCase{"wide", true}, OversizedCase{"tall", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GpuRenderUtils, AnOversizedTextureThatCannotBeScaledIsNotCreated)
{
    // Two mip levels: only single pictures are scaled down.
    const uint32_t width = device().adapter()->properties().limits.maxImageDimension2D + 1;
    // The byte count covers both mip levels, so the refusal checked below comes from the size of
    // the image and not from missing pixels.
    TestTexture source(width, 1, 2, 1,
                       size_t(Render::textureLayerSize({width, 1, 1}, 2, Format::R8G8B8A8_UNORM)));
    // The options still carry the full width, one texel over the limit: working them out neither
    // clamps nor scales, and it is createTexture that refuses.
    EXPECT_EQ(Render::textureOptionsFrom(source.texture, &device()).extent.width, width);
    TextureResource record;
    const std::string log = createTextureLogged(source.texture, record);
    EXPECT_FALSE(record.texture.isValid());
    EXPECT_NE(log.find("not created"), std::string::npos) << log;
}

TEST_F(GpuRenderUtils, ExportableTexturePublishesItsMemoryHandle)
{
    TestTexture source(2, 2, 1, 1, 16);
    source.texture.exportable.set(true);
    const TextureOptions options = Render::textureOptionsFrom(source.texture, &device());
    // A handle type of zero in the options means that exporting is not available here, so the rest
    // of the test would have nothing to check.
    if (options.externalMemoryHandleType == 0)
        GTEST_SKIP() << "the device cannot export memory as a file descriptor";
    int announced = 0;
    // Connected before the texture is created, so that the change made during creation is counted.
    // The lambda refers to the local counter.
    source.texture.externalMemoryHandle.valueChanged().connect([&](const MemoryHandle&) { ++announced; });
    TextureResource record;
    Render::createTexture(device(), queue(), source.texture, record);
    ASSERT_TRUE(record.texture.isValid());
    EXPECT_EQ(record.options.externalMemoryHandleType, uint32_t(ExternalMemoryHandleTypeFlagBits::OpaqueFD));
    // The GPU layer reports the exported allocation; it hands out no descriptor of its own yet.
    EXPECT_GE(source.texture.externalMemoryHandle.get().allocationSize, 16u);
    // The handle must be published in a single change, so a listener is not called with a
    // half-filled value first.
    EXPECT_EQ(announced, 1);
}

TEST_F(GpuRenderUtils, SamplerFollowsTheTextureSettings)
{
    TestTexture source(2, 2, 1, 1, 16);
    source.texture.addressModeU.set(Lumora::Texture::AddressMode::ClampToEdge);
    // W takes its mode from a cast number while U uses a named mode, so both ways of setting it go
    // through the conversion. Only the sampler's validity is checked here.
    source.texture.addressModeW.set(Lumora::Texture::AddressMode(7));
    source.texture.magnificationFilter.set(1);
    TextureResource record;
    Render::createSampler(device(), Render::decideForDevice(device()), source.texture, record);
    ASSERT_TRUE(record.sampler.isValid());
}

// The offsets in the last argument come on top of offset 0, so one call is expected to leave three
// copies of the 64 bytes, at 0, 256 and 512.
TEST_F(GpuRenderUtils, BufferUploadsReachOffsetZeroAndEveryExtraOffset)
{
    std::vector<uint8_t> data(64);
    // The values run from 10 to 73, so memory that happens to be zero cannot pass for an upload.
    std::iota(data.begin(), data.end(), uint8_t(10));
    Buffer buffer =
        Render::createBuffer(device(), queue(), data.data(), data.size(), readableBuffer(1024), {256, 512});
    ASSERT_TRUE(buffer.isValid());
    const std::vector<uint8_t> contents = readBuffer(buffer, 1024);
    for (size_t offset : {0, 256, 512}) {
        SCOPED_TRACE(offset);
        EXPECT_EQ(std::vector<uint8_t>(contents.begin() + long(offset), contents.begin() + long(offset) + 64),
                  data);
    }

    const float uniform[4] = {1.0f, 2.0f, 3.0f, 4.0f};
    Buffer ubo = Render::createUniformBuffer(device(), queue(), uniform, sizeof uniform);
    EXPECT_TRUE(ubo.isValid());
}

TEST_F(GpuRenderUtils, RecordedUploadsGoThroughTheStagingContext)
{
    // The staging context is given a pointer to the deleter, so the deleter is declared first:
    // locals are destroyed in reverse order and it outlives the context.
    OxGpuUtils::ResourceDeleter deleter(&device(), 2);
    StagingContext staging(&device(), &deleter);
    Buffer destination = device().createBuffer(readableBuffer(256));
    const uint8_t first[4] = {1, 2, 3, 4};
    const uint8_t second[4] = {5, 6, 7, 8};

    CommandRecorder recorder = device().createCommandRecorder();
    Render::recordBufferUpload(recorder, staging, destination.handle(), first, 4, {100});
    // Both uploads write offset 0, and without this barrier the GPU could carry out the two copies
    // in either order.
    recorder.memoryBarrier(
        {uint64_t(PipelineStageFlagBit::TransferBit),
         uint64_t(PipelineStageFlagBit::TransferBit),
         {{uint64_t(AccessFlagBit::TransferWriteBit), uint64_t(AccessFlagBit::TransferWriteBit)}}});
    Render::recordBufferUpload(recorder, staging, destination.handle(), second, 4, {200});
    submitAndWait(recorder);
    // Both small uploads must share one staging buffer instead of each getting its own.
    EXPECT_EQ(staging.stagingBuffers().size(), 1u);

    // The first upload wrote offsets 0 and 100, the second 0 and 200. So offset 0 holds 5 to 8,
    // offset 100 still holds 1 to 4, and offset 200 holds 5 to 8.
    const std::vector<uint8_t> contents = readBuffer(destination, 256);
    EXPECT_EQ(std::vector<uint8_t>(contents.begin(), contents.begin() + 4),
              std::vector<uint8_t>(second, second + 4));
    EXPECT_EQ(std::vector<uint8_t>(contents.begin() + 100, contents.begin() + 104),
              std::vector<uint8_t>(first, first + 4));
    EXPECT_EQ(std::vector<uint8_t>(contents.begin() + 200, contents.begin() + 204),
              std::vector<uint8_t>(second, second + 4));
}

TEST_F(GpuRenderUtils, RefusedTransitionRecordsAndSubmitsNothing)
{
    TestTexture source(2, 2, 1, 1, 16);
    TextureResource record;
    Render::createTexture(device(), queue(), source.texture, record);
    // Layout pairs the helpers do not support are reported by an exception, here once through the
    // bare transition and once through an upload that starts from such a layout.
    EXPECT_THROW(Render::transitionTextureLayout(
                     device(), queue(), record.texture.handle(), Format::R8G8B8A8_UNORM,
                     TextureLayout::ColorAttachmentOptimal, TextureLayout::TransferDstOptimal),
                 std::invalid_argument);
    EXPECT_THROW(Render::uploadTextureData(device(), queue(), source.texture, record,
                                           TextureLayout::TransferSrcOptimal,
                                           TextureLayout::ShaderReadOnlyOptimal),
                 std::invalid_argument);
    // Still in the shader-read-only layout.
    EXPECT_EQ(readSubresource(record.texture, 0, 0, {2, 2, 1}),
              std::vector<uint8_t>(source.pixels.begin(), source.pixels.end()));
}

// Anisotropic filtering without the device feature is invalid; the validation layer fails the
// test if the sampler asks for it.
class GpuSamplerWithoutAnisotropy : public OxGpuTest::GpuTest
{
protected:
    GpuSamplerWithoutAnisotropy() : GpuTest({}, false) {}

    void SetUp() override
    {
        // The base class goes first because the adapter used below comes from it. A failed ASSERT
        // in there only leaves the base's SetUp, so this override has to check for it and stop
        // too.
        GpuTest::SetUp();
        if (HasFatalFailure())
            return;
        DeviceOptions options;
        // Starts from everything the adapter offers and turns off one feature, so that this is the
        // only difference from a fully featured device.
        options.requestedFeatures = adapter()->features();
        options.requestedFeatures.samplerAnisotropy = false;
        adoptDevice(adapter()->createDevice(options));
        ASSERT_TRUE(device().isValid());
    }
};

TEST_F(GpuSamplerWithoutAnisotropy, SamplerLeavesAnisotropyOff)
{
    Texture2D texture;
    TextureResource record;
    // The decisions are taken from the reduced device, and the texture keeps its default settings,
    // so nothing in the test itself asks for or forbids anisotropy.
    Render::createSampler(device(), Render::decideForDevice(device()), texture, record);
    EXPECT_TRUE(record.sampler.isValid());
}

} // namespace
