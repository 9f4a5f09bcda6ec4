/*
 * Checks the recorder that copies colour targets into memory the host can read and hands the
 * pixels to callbacks. Most tests fill small textures with known colours, request captures by
 * target index, record the copies for a frame index and read them back for that index; the
 * callbacks append to one list of deliveries, which the checks inspect. The steps must come in
 * that order, and the GPU must have finished the copies before the read back, so each submission
 * is waited for. The test at the end needs no device and checks only the choice of capture format.
 */
#include "../LogCapture.h"
#include "RendererFixture.h"

#include <Lumora/gui/render/RenderTarget.h>
#include <Lumora/gui/render/algorithm/RenderAlgorithm.h>
#include <Lumora/gui/render/algorithm/building_blocks/CaptureRecorder.h>

#include <OxGpu/Buffer.h>
#include <OxGpu/Texture.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Lumora;
using Lumora::Render::BuildingBlocks::Algorithm::CaptureRecorder;

namespace {

// An offscreen target over a texture of any colour format, its layers filled with one colour each
// and left in the colour-attachment layout, as a frame leaves an offscreen target.
class TextureTarget : public RenderTarget
{
public:
    // Fills in the base class's size fields itself, because create() does nothing here: the
    // texture is complete once the constructor returns.
    TextureTarget(OxGpu::Device* device, OxGpu::Format format, uint32_t width, uint32_t height,
                  uint32_t layers)
        : RenderTarget(Type::Offscreen, nullptr, device), m_format(format)
    {
        m_width = m_renderWidth = width;
        m_height = m_renderHeight = height;
        m_layers = layers;
        OxGpu::TextureOptions options;
        options.format = format;
        options.extent = {width, height, 1};
        options.arrayLayers = layers;
        // The fill needs the texture as a transfer destination, the capture reads from it, and the
        // layout it is left in calls for the colour attachment usage.
        options.usage = OxGpu::TextureUsageFlagBits::ColorAttachmentBit |
                        OxGpu::TextureUsageFlagBits::TransferSrcBit |
                        OxGpu::TextureUsageFlagBits::TransferDstBit;
        options.memoryUsage = OxGpu::MemoryUsage::GpuOnly;
        m_texture = device->createTexture(options);
    }

    // The texture lives as long as the target object and ignores release and create, so the
    // targets themselves must be destroyed before the device.
    void release() override {}
    void create(uint32_t, uint32_t, float, uint32_t, uint32_t) override {}
    OxGpu::Format colorFormat() const override { return m_format; }
    OxGpu::Format depthFormat() const override { return OxGpu::Format::D32_SFLOAT; }
    uint32_t viewCount() const override { return 1; }
    // No render pass draws into this target, so it gets by without a view.
    OxGpu::Handle<OxGpu::TextureView_t> view(uint32_t) const override { return {}; }
    const OxGpu::Texture* texture(uint32_t) const override { return &m_texture; }

    // Records the copies of one 4-byte texel per layer into every pixel of that layer.
    void recordFill(OxGpu::CommandRecorder& recorder, OxGpu::Buffer& staging,
                    const std::vector<std::array<uint8_t, 4>>& texels)
    {
        // The staging buffer must hold layers * width * height * 4 bytes. The layers lie one
        // behind the other without padding: for two layers of 4 x 2 pixels, layer 1 starts at byte
        // 32 and the whole takes 64.
        auto* bytes = static_cast<uint8_t*>(staging.map());
        for (uint32_t layer = 0; layer < m_layers; ++layer)
            for (uint32_t i = 0; i < m_width * m_height; ++i)
                std::memcpy(bytes + (layer * m_width * m_height + i) * 4, texels.at(layer).data(), 4);
        staging.unmap();

        // Source stage, source mask and old layout are left unset: nothing has used the texture
        // yet, and the copies overwrite every pixel.
        OxGpu::TextureMemoryBarrierOptions toCopy;
        toCopy.dstStages = OxGpu::Flags64(OxGpu::PipelineStageFlagBit::TransferBit);
        toCopy.dstMask = OxGpu::Flags64(OxGpu::AccessFlagBit::TransferWriteBit);
        toCopy.newLayout = OxGpu::TextureLayout::TransferDstOptimal;
        toCopy.texture = m_texture.handle();
        toCopy.range = {OxGpu::Flags(OxGpu::TextureAspectFlagBits::ColorBit), 0, 1, 0, m_layers};
        recorder.textureMemoryBarrier(toCopy);
        OxGpu::BufferToTextureCopy copy;
        copy.srcBuffer = staging.handle();
        copy.dstTexture = m_texture.handle();
        for (uint32_t layer = 0; layer < m_layers; ++layer) {
            OxGpu::BufferTextureCopyRegion region;
            region.bufferOffset = uint64_t(layer) * m_width * m_height * 4;
            region.textureSubResource = {OxGpu::Flags(OxGpu::TextureAspectFlagBits::ColorBit), 0, layer, 1};
            region.textureExtent = {m_width, m_height, 1};
            copy.regions.push_back(region);
        }
        recorder.copyBufferToTexture(copy);
        // Starts from the first barrier to keep its texture and layer range. Its destination
        // becomes the source here, so the change of layout waits for the copies to finish writing.
        OxGpu::TextureMemoryBarrierOptions toAttachment = toCopy;
        toAttachment.srcStages = toCopy.dstStages;
        toAttachment.srcMask = toCopy.dstMask;
        toAttachment.dstStages = OxGpu::Flags64(OxGpu::PipelineStageFlagBit::AllGraphicsBit);
        toAttachment.dstMask = OxGpu::Flags64(OxGpu::AccessFlagBit::ColorAttachmentWriteBit);
        toAttachment.oldLayout = OxGpu::TextureLayout::TransferDstOptimal;
        toAttachment.newLayout = OxGpu::TextureLayout::ColorAttachmentOptimal;
        recorder.textureMemoryBarrier(toAttachment);
    }

private:
    OxGpu::Format m_format;
    OxGpu::Texture m_texture;
};

// Serves its targets by index and records nothing of its own.
class TargetsAlgorithm : public RenderAlgorithm
{
public:
    // An index that was never added throws std::out_of_range instead of reading past the vector.
    RenderTarget* renderTarget(uint32_t index) override { return targets.at(index).get(); }
    bool readyToRender(uint32_t) override { return true; }
    void updateFrame(uint32_t) override {}
    OxGpu::Handle<OxGpu::GpuSemaphore_t>
    submitCommandBuffers(uint32_t, const std::vector<OxGpu::Handle<OxGpu::GpuSemaphore_t>>&,
                         OxGpu::Handle<OxGpu::Fence_t>) override
    {
        return {};
    }
    void postSubmit(uint32_t) override {}

    // Held by pointer, so a target stays where it is when a later one makes the vector grow.
    std::vector<std::unique_ptr<TextureTarget>> targets;
};

// A copy of what one callback received, so the checks don't depend on the recorder's memory after
// the callback has returned.
struct Delivery
{
    std::string name;
    std::vector<uint8_t> pixels; // tightly packed
    // The width of a single layer: with two layers side by side, a row of `pixels` is twice as
    // long.
    uint32_t width;
    uint32_t height;
    OxGpu::Format format;
};

class GpuCaptureRecorder : public RendererFixture
{
protected:
    void SetUp() override
    {
        RendererFixture::SetUp();
        // A fatal failure in the base SetUp ends only that function, so without this check the
        // next line would use a renderer that may not exist.
        if (HasFatalFailure())
            return;
        algorithm.setRenderer(renderer.get());
        OxGpu::BufferOptions options;
        // 65536 bytes, far more than the fills need: the largest here, two layers of 4 x 2 pixels,
        // takes 64.
        options.size = 1 << 16;
        options.usage = OxGpu::Flags(OxGpu::BufferUsageFlagBits::TransferSrcBit);
        options.memoryUsage = OxGpu::MemoryUsage::CpuToGpu;
        staging = renderer->device()->createBuffer(options);
    }
    void TearDown() override
    {
        // The recorder goes first, because it works on the algorithm and its targets. Targets and
        // staging buffer follow while the device that made them still exists, before the base
        // class tears down.
        recorder.reset();
        algorithm.targets.clear();
        staging = {};
        RendererFixture::TearDown();
    }

    // Returns the index under which the algorithm serves the target, which is also what
    // requestCapture expects. The one staging buffer can be filled again for the next target only
    // because submit waits for the copies.
    uint32_t addTarget(OxGpu::Format format, uint32_t width, uint32_t height,
                       const std::vector<std::array<uint8_t, 4>>& layers)
    {
        algorithm.targets.push_back(std::make_unique<TextureTarget>(renderer->device(), format, width, height,
                                                                    uint32_t(layers.size())));
        submit([&](OxGpu::CommandRecorder& commands) {
            algorithm.targets.back()->recordFill(commands, staging, layers);
        });
        return uint32_t(algorithm.targets.size() - 1);
    }

    // Keeps the rows of `layers` layers, without the padding the row pitch may add.
    CaptureRecorder::CaptureCallback collect(const std::string& name, uint32_t layers = 1)
    {
        // The name and the layer count are captured by value: the callback runs later, in
        // readBackCaptures, when the arguments of collect are gone.
        return [this, name, layers](const uint8_t* pixels, uint32_t width, uint32_t height,
                                    OxGpu::Format format, const OxGpu::SubresourceLayout& layout) {
            Delivery delivery{name, {}, width, height, format};
            for (uint32_t y = 0; y < height; ++y) {
                // Rows start rowPitch bytes apart, which may be more than their pixels take. For
                // two layers of width 4, 32 bytes of each row are kept, whatever the pitch.
                const uint8_t* row = pixels + y * layout.rowPitch;
                delivery.pixels.insert(delivery.pixels.end(), row, row + layers * width * 4);
            }
            deliveries.push_back(std::move(delivery));
        };
    }

    // Records the requested copies for frame index `frame` and waits for them.
    void recordFrame(uint32_t frame)
    {
        submit([&](OxGpu::CommandRecorder& commands) { recorder->recordCaptures(&commands, frame); });
    }

    // `rowWidth` counts pixels across all the layers of a row: for two layers of width 4 it is 8,
    // and pixel (4, 1), the first of layer 1 in the second row, starts at byte (8 + 4) * 4 = 48.
    static std::array<uint8_t, 4> at(const Delivery& d, uint32_t x, uint32_t y, uint32_t rowWidth)
    {
        const size_t offset = (size_t(y) * rowWidth + x) * 4;
        return {d.pixels[offset], d.pixels[offset + 1], d.pixels[offset + 2], d.pixels[offset + 3]};
    }

    TargetsAlgorithm algorithm;
    // Takes a pointer to `algorithm`, which is therefore declared before it.
    std::unique_ptr<CaptureRecorder> recorder = std::make_unique<CaptureRecorder>(&algorithm);
    OxGpu::Buffer staging;
    std::vector<Delivery> deliveries;
};

// Layer 1 lies right of layer 0, and a BGRA target arrives as RGBA in R, G, B order.
TEST_F(GpuCaptureRecorder, LayersSideBySideInRgbaOrder)
{
    // The texels are given in memory order, so for this format 10 is blue, 20 green and 30 red;
    // the capture must deliver them as 30, 20, 10.
    const uint32_t target =
        addTarget(OxGpu::Format::B8G8R8A8_UNORM, 4, 2, {{10, 20, 30, 255}, {40, 50, 60, 255}});
    recorder->requestCapture(target, collect("bgra", 2));
    recordFrame(0);
    recorder->readBackCaptures(0);

    ASSERT_EQ(deliveries.size(), 1u);
    const Delivery& d = deliveries[0];
    EXPECT_EQ(d.width, 4u);
    EXPECT_EQ(d.height, 2u);
    EXPECT_EQ(d.format, OxGpu::Format::R8G8B8A8_UNORM);
    // Stops the test before at() could index past the end: 8 pixels a row, 2 rows, 4 bytes each
    // make 64.
    ASSERT_GE(d.pixels.size(), size_t(8 * 2 * 4));
    for (uint32_t y = 0; y < 2; ++y) {
        // Columns 0 and 3 are the edges of layer 0, 4 and 7 those of layer 1, so a seam that is
        // off by one pixel shows.
        EXPECT_EQ(at(d, 0, y, 8), (std::array<uint8_t, 4>{30, 20, 10, 255}));
        EXPECT_EQ(at(d, 3, y, 8), (std::array<uint8_t, 4>{30, 20, 10, 255}));
        EXPECT_EQ(at(d, 4, y, 8), (std::array<uint8_t, 4>{60, 50, 40, 255}));
        EXPECT_EQ(at(d, 7, y, 8), (std::array<uint8_t, 4>{60, 50, 40, 255}));
    }
}

// Captures wait for their own frame index, and come in request order.
TEST_F(GpuCaptureRecorder, RequestsOfAFrameAreDeliveredInOrderWhenItsIndexComesBack)
{
    const uint32_t first = addTarget(OxGpu::Format::R8G8B8A8_UNORM, 2, 2, {{1, 2, 3, 4}});
    const uint32_t second = addTarget(OxGpu::Format::R8G8B8A8_UNORM, 2, 2, {{5, 6, 7, 8}});
    recorder->requestCapture(first, collect("first"));
    recorder->requestCapture(second, collect("second"));
    EXPECT_TRUE(recorder->hasCaptureRequests());
    recordFrame(0);
    // Recording turns the requests into pending captures, so they no longer count as requests
    // although nothing has been delivered.
    EXPECT_FALSE(recorder->hasCaptureRequests());

    // The copies are already finished on the GPU, but they belong to index 0, so a call for index
    // 1 must leave them alone.
    recorder->readBackCaptures(1);
    EXPECT_TRUE(deliveries.empty());
    EXPECT_EQ(recorder->pending().size(), 2u);

    recorder->readBackCaptures(0);
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(deliveries[0].name, "first");
    EXPECT_EQ(at(deliveries[0], 1, 1, 2), (std::array<uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(deliveries[1].name, "second");
    EXPECT_EQ(at(deliveries[1], 0, 0, 2), (std::array<uint8_t, 4>{5, 6, 7, 8}));
    EXPECT_TRUE(recorder->pending().empty());
}

TEST_F(GpuCaptureRecorder, AnSrgbTargetIsNotCapturedAndSaysSo)
{
    // Has to exist before the frame is recorded to catch a warning logged on the way.
    LogCapture defaultLog(true);
    const uint32_t target = addTarget(OxGpu::Format::B8G8R8A8_SRGB, 2, 2, {{1, 2, 3, 4}});
    recorder->requestCapture(target, collect("srgb"));
    recordFrame(0);
    recorder->readBackCaptures(0);

    EXPECT_TRUE(deliveries.empty());
    // The request is used up all the same, so the recorder doesn't try it again with the next
    // frame.
    EXPECT_TRUE(recorder->pending().empty());
    EXPECT_FALSE(recorder->hasCaptureRequests());
    EXPECT_NE(defaultLog.text().find("warning: Couldn't find a suitable format to blit color attachment to"),
              std::string::npos)
        << defaultLog.text();
}

// The failing capture is dropped, not delivered again; the one behind it waits for the next call.
TEST_F(GpuCaptureRecorder, AnEmptyCallbackThrowsAndOnlyItsCaptureIsLost)
{
    const uint32_t target = addTarget(OxGpu::Format::R8G8B8A8_UNORM, 2, 2, {{9, 9, 9, 9}});
    // An empty std::function is accepted as a request; it throws only when it is called, during
    // the read back.
    recorder->requestCapture(target, {});
    recorder->requestCapture(target, collect("after"));
    recordFrame(0);

    EXPECT_THROW(recorder->readBackCaptures(0), std::bad_function_call);
    EXPECT_TRUE(deliveries.empty());
    // The exception leaves readBackCaptures before the second capture's turn, so that one is still
    // pending and a second call with the same index delivers it.
    ASSERT_EQ(recorder->pending().size(), 1u);
    recorder->readBackCaptures(0);
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].name, "after");
}

TEST(CaptureFormat, EightBitUnormAndSnormTargetsOnly)
{
    using F = OxGpu::Format;
    // Each pair is a target format and the capture format expected for it, or nullopt where no
    // capture is possible. Channel order and the packed 10-bit format don't matter, as both end up
    // as 8-bit RGBA, while signed targets keep a signed format.
    const std::pair<F, std::optional<F>> cases[] = {
        {F::R8G8B8A8_UNORM, F::R8G8B8A8_UNORM},           {F::B8G8R8A8_UNORM, F::R8G8B8A8_UNORM},
        {F::A2B10G10R10_UNORM_PACK32, F::R8G8B8A8_UNORM}, {F::R8G8B8A8_SNORM, F::R8G8B8A8_SNORM},
        {F::B8G8R8A8_SNORM, F::R8G8B8A8_SNORM},           {F::B8G8R8A8_SRGB, std::nullopt},
        {F::R16G16B16A16_SFLOAT, std::nullopt},           {F::UNDEFINED, std::nullopt},
    };
    for (const auto& [target, expected] : cases)
        EXPECT_EQ(CaptureRecorder::captureFormatFor(target), expected) << uint32_t(target);
}

} // namespace
