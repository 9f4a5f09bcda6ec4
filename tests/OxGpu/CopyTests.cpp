/*
 * Checks buffer copies, uploads to textures and blits by comparing the bytes that come back
 * exactly. Helpers create the resources, record layout transitions and upload pixels through a
 * staging buffer, leaving the texture ready to be read. Each copy is followed by a barrier before
 * its result is used, except in the last test, which leaves one out between two copies to see that
 * validation reports it.
 */
#include "DrawingTestSupport.h"

#include <tests/OxGpu/support/GpuTest.h>

#include <OxGpu/CommandRecorder.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace OxGpu;
using namespace OxGpuTest;

namespace {

class GpuCopy : public GpuTest
{
protected:
    Buffer makeBuffer(uint64_t size, BufferUsageFlagBits usage, MemoryUsage memory,
                      const void* data = nullptr)
    {
        BufferOptions options;
        options.size = size;
        options.usage = Flags(usage);
        options.memoryUsage = memory;
        return device().createBuffer(options, data);
    }

    // Both transfer directions are needed: a texture is first written by an upload or blit and
    // then read by a blit or the readback.
    Texture makeTexture(uint32_t width, uint32_t height)
    {
        TextureOptions options;
        options.format = colorFormat;
        options.extent = {width, height, 1};
        options.usage = TextureUsageFlagBits::TransferSrcBit | TextureUsageFlagBits::TransferDstBit;
        options.memoryUsage = MemoryUsage::GpuOnly;
        return device().createTexture(options);
    }

    // Moves the single mip level and layer to another layout. The destination stage is fixed to
    // transfer, so it suits transitions ahead of a copy, blit or readback and no other use.
    static void transition(CommandRecorder& recorder, const Texture& texture, TextureLayout from,
                           TextureLayout to, PipelineStageFlagBit srcStage, AccessFlagBit srcAccess,
                           AccessFlagBit dstAccess)
    {
        TextureMemoryBarrierOptions barrier;
        barrier.srcStages = Flags64(srcStage);
        barrier.srcMask = Flags64(srcAccess);
        barrier.dstStages = Flags64(PipelineStageFlagBit::TransferBit);
        barrier.dstMask = Flags64(dstAccess);
        barrier.oldLayout = from;
        barrier.newLayout = to;
        barrier.texture = texture.handle();
        barrier.range = {Flags(TextureAspectFlagBits::ColorBit), 0, 1, 0, 1};
        recorder.textureMemoryBarrier(barrier);
    }

    // Uploads RGBA8 pixels into a new texture and leaves it in the transfer-source layout.
    Texture upload(uint32_t width, uint32_t height, const std::vector<uint8_t>& pixels)
    {
        // Lives until upload returns, so the copy must be finished by then.
        Buffer staging = makeBuffer(pixels.size(), BufferUsageFlagBits::TransferSrcBit, MemoryUsage::CpuToGpu,
                                    pixels.data());
        Texture texture = makeTexture(width, height);
        CommandRecorder recorder = device().createCommandRecorder();
        // Coming from Undefined discards the old contents, which is fine for a new texture; with
        // nothing earlier to wait for, the source is top of pipe with no access.
        transition(recorder, texture, TextureLayout::Undefined, TextureLayout::TransferDstOptimal,
                   PipelineStageFlagBit::TopOfPipeBit, AccessFlagBit::None, AccessFlagBit::TransferWriteBit);
        BufferToTextureCopy copy;
        copy.srcBuffer = staging.handle();
        copy.dstTexture = texture.handle();
        BufferTextureCopyRegion region;
        region.textureExtent = {width, height, 1};
        copy.regions = {region};
        recorder.copyBufferToTexture(copy);
        // Makes the copy's writes visible to later transfer reads and changes the layout in the
        // same step.
        transition(recorder, texture, TextureLayout::TransferDstOptimal, TextureLayout::TransferSrcOptimal,
                   PipelineStageFlagBit::TransferBit, AccessFlagBit::TransferWriteBit,
                   AccessFlagBit::TransferReadBit);
        // Waiting here is what allows the staging buffer to be destroyed on return.
        submitAndWait(device(), recorder.finish());
        return texture;
    }

    // Byte i is i * 7 + 3 modulo 256: 3, 10, 17, and so on, with byte 36 at 255 and byte 37
    // wrapping to 6. As 7 is odd, 256 bytes in a row all differ, so a copy from a wrong offset is
    // noticed.
    static std::vector<uint8_t> pattern(std::size_t size)
    {
        std::vector<uint8_t> bytes(size);
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = uint8_t(i * 7 + 3);
        return bytes;
    }
};

TEST_F(GpuCopy, CopyBufferMovesTheRangeBetweenOffsets)
{
    const std::vector<uint8_t> source = pattern(256);
    Buffer src = makeBuffer(256, BufferUsageFlagBits::TransferSrcBit, MemoryUsage::CpuToGpu, source.data());
    // Known contents make a write outside the copied range visible.
    const std::vector<uint8_t> zeros(256, 0);
    Buffer dst = makeBuffer(256, BufferUsageFlagBits::TransferDstBit, MemoryUsage::GpuToCpu, zeros.data());

    CommandRecorder recorder = device().createCommandRecorder();
    // Takes 64 bytes from offset 16 of the source to offset 32 of the destination.
    recorder.copyBuffer({src.handle(), 16, dst.handle(), 32, 64});
    // Waiting for the submission does not by itself make device writes visible to the CPU; this
    // barrier does, before the buffer is mapped.
    MemoryBarrierOptions toHost;
    toHost.srcStages = Flags64(PipelineStageFlagBit::TransferBit);
    toHost.dstStages = Flags64(PipelineStageFlagBit::HostBit);
    toHost.memoryBarriers = {{Flags64(AccessFlagBit::TransferWriteBit), Flags64(AccessFlagBit::HostReadBit)}};
    recorder.memoryBarrier(toHost);
    submitAndWait(device(), recorder.finish());

    const auto* bytes = static_cast<const uint8_t*>(dst.map());
    ASSERT_NE(bytes, nullptr);
    for (std::size_t i = 0; i < 256; ++i) {
        // Bytes 32 to 95 are the copied ones: byte 32 comes from source[16], which is 115. The
        // rest must still be 0.
        const uint8_t expected = i >= 32 && i < 96 ? source[i - 16] : 0;
        ASSERT_EQ(bytes[i], expected) << "byte " << i;
    }
}

TEST_F(GpuCopy, CopyBufferToTextureFillsEveryTexel)
{
    constexpr uint32_t width = 8, height = 4;
    const std::vector<uint8_t> pixels = pattern(width * height * 4);
    const Texture texture = upload(width, height, pixels);

    const Image image = readBack(device(), texture, width, height);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Rows are tightly packed with 4 bytes a texel: texel (2, 1) starts at (1 * 8 + 2) * 4
            // = 40.
            const std::size_t at = (std::size_t(y) * width + x) * 4;
            const std::array<uint8_t, 4> expected{pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
            ASSERT_EQ(image.pixel(x, y), expected) << "texel (" << x << ", " << y << ")";
        }
    }
}

TEST_F(GpuCopy, BlitScalesAQuarterIntoEachQuadrant)
{
    // Two by two texels, each a colour; a nearest blit to eight by eight makes four blocks.
    const std::vector<uint8_t> pixels{255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    const Texture source = upload(2, 2, pixels);
    Texture target = makeTexture(8, 8);

    CommandRecorder recorder = device().createCommandRecorder();
    transition(recorder, target, TextureLayout::Undefined, TextureLayout::TransferDstOptimal,
               PipelineStageFlagBit::TopOfPipeBit, AccessFlagBit::None, AccessFlagBit::TransferWriteBit);
    TextureBlitOptions blit;
    blit.srcTexture = source.handle();
    blit.dstTexture = target.handle();
    TextureBlitRegion region;
    region.srcOffsets = {Offset3D{0, 0, 0}, Offset3D{2, 2, 1}};
    // The second offset is the exclusive far corner, and a 2D image still needs a depth from 0 to
    // 1.
    region.dstOffsets = {Offset3D{0, 0, 0}, Offset3D{8, 8, 1}};
    blit.regions = {region};
    // Nearest keeps the colours pure; linear filtering would mix them along the block edges.
    // Column 3 samples at 3.5 / 4 = 0.875, texel 0, and column 4 at 4.5 / 4 = 1.125, texel 1.
    blit.scalingFilter = FilterMode::Nearest;
    recorder.blitTexture(blit);
    transition(recorder, target, TextureLayout::TransferDstOptimal, TextureLayout::TransferSrcOptimal,
               PipelineStageFlagBit::TransferBit, AccessFlagBit::TransferWriteBit,
               AccessFlagBit::TransferReadBit);
    submitAndWait(device(), recorder.finish());

    const Image image = readBack(device(), target, 8, 8);
    // Two opposite corners of each 4 by 4 block, so a block that is shifted or too small is caught
    // at its edges.
    const struct
    {
        uint32_t x, y;
        std::array<uint8_t, 4> color;
    } cases[] = {{0, 0, {255, 0, 0, 255}},     {3, 3, {255, 0, 0, 255}},    {4, 0, {0, 255, 0, 255}},
                 {7, 3, {0, 255, 0, 255}},     {0, 4, {0, 0, 255, 255}},    {3, 7, {0, 0, 255, 255}},
                 {4, 4, {255, 255, 255, 255}}, {7, 7, {255, 255, 255, 255}}};
    for (const auto& c : cases) {
        EXPECT_EQ(image.pixel(c.x, c.y), c.color) << "pixel (" << c.x << ", " << c.y << ")";
        if (image.pixel(c.x, c.y) != c.color)
            image.save("blit");
    }
}

// The harness turns on synchronisation validation: a hazard that lavapipe runs through without
// harm (it executes commands in order) is reported all the same.
class GpuSynchronisationValidation : public GpuCopy
{
protected:
    // Announces the hazard that the test provokes on purpose; it is then collected in
    // toleratedValidationErrors().
    GpuSynchronisationValidation() { tolerateValidationError("SYNC-HAZARD-WRITE-AFTER-WRITE"); }
};

TEST_F(GpuSynchronisationValidation, ReportsTwoUnorderedCopiesIntoOneBuffer)
{
    const std::vector<uint8_t> source = pattern(64);
    Buffer src = makeBuffer(64, BufferUsageFlagBits::TransferSrcBit, MemoryUsage::CpuToGpu, source.data());
    Buffer dst = makeBuffer(64, BufferUsageFlagBits::TransferDstBit, MemoryUsage::GpuOnly);
    CommandRecorder recorder = device().createCommandRecorder();
    recorder.copyBuffer({src.handle(), 0, dst.handle(), 0, 64});
    // Writes the same 64 bytes again with no barrier in between, so Vulkan gives the two writes no
    // order.
    recorder.copyBuffer({src.handle(), 0, dst.handle(), 0, 64});
    submitAndWait(device(), recorder.finish());
    // Compares the whole list, so the hazard must be reported exactly once.
    EXPECT_EQ(toleratedValidationErrors(), std::vector<std::string>{"SYNC-HAZARD-WRITE-AFTER-WRITE"});
}

} // namespace
