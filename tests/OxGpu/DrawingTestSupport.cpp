/*
 * Shared helpers for drawing tests: they load SPIR-V, build colour targets and a triangle
 * pipeline, submit work and read pixels back to the CPU. Reading back copies one layer into a
 * linear, CPU-readable texture and then packs its rows into an image of four bytes per pixel. The
 * order matters: record the copy, submit it, wait for the fence, and only then map the result.
 */
#include "DrawingTestSupport.h"

#include <OxGpu/CommandRecorder.h>
#include <OxGpu/Fence.h>

#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace OxGpuTest {

using namespace OxGpu;

std::vector<uint32_t> readSpirv(const std::string& name)
{
    const std::string path = std::string(OX_GPU_TEST_SHADER_DIR) + "/" + name + ".spv";
    // Opened at the end so that tellg() gives the file size; seekg(0) below returns to the start
    // before reading.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        throw std::runtime_error("cannot read " + path);
    // SPIR-V is made of 32-bit words, so a file of 1024 bytes gives 256 words. A vector of
    // uint32_t also provides the alignment Vulkan requires for shader code.
    std::vector<uint32_t> words(std::size_t(file.tellg()) / 4);
    file.seekg(0);
    file.read(reinterpret_cast<char*>(words.data()), std::streamsize(words.size() * 4));
    return words;
}

ColorTarget makeColorTarget(Device& device, uint32_t width, uint32_t height, uint32_t layers,
                            SampleCountFlagBits samples)
{
    TextureOptions options;
    options.label = "color target";
    options.format = colorFormat;
    options.extent = {width, height, 1};
    options.arrayLayers = layers;
    options.samples = samples;
    // The transfer-source usage is what allows the read-back copy; drawing alone would not need
    // it.
    options.usage = TextureUsageFlagBits::ColorAttachmentBit | TextureUsageFlagBits::TransferSrcBit;
    options.memoryUsage = MemoryUsage::GpuOnly;
    ColorTarget target;
    target.texture = device.createTexture(options);
    TextureViewOptions viewOptions;
    // A plain 2D view can cover one layer only, so a target with more layers needs an array view.
    viewOptions.viewType = layers > 1 ? ViewType::ViewType2DArray : ViewType::ViewType2D;
    target.view = target.texture.createView(viewOptions);
    return target;
}

// The pixels have to be tightly packed, width * height * 4 bytes long, as pixel() and save() rely
// on that without checking.
Image::Image(uint32_t width, uint32_t height, std::vector<uint8_t> pixels)
    : m_width(width), m_height(height), m_pixels(std::move(pixels))
{
}

std::array<uint8_t, 4> Image::pixel(uint32_t x, uint32_t y) const
{
    // For an image 4 pixels wide, pixel (2, 1) starts at byte (1 * 4 + 2) * 4 = 24. The
    // coordinates must lie inside the image; the cast keeps the product from wrapping at 32 bits.
    const std::size_t offset = (std::size_t(y) * m_width + x) * 4;
    return {m_pixels[offset], m_pixels[offset + 1], m_pixels[offset + 2], m_pixels[offset + 3]};
}

void Image::save(const std::string& name) const
{
    const std::string path = name + ".png";
    // The name is relative to the working directory unless it holds a path. The last argument is
    // the row stride, which has no padding here.
    stbi_write_png(path.c_str(), int(m_width), int(m_height), 4, m_pixels.data(), int(m_width * 4));
    std::cerr << "actual image written to " << path << "\n";
}

// The format must take four bytes per pixel, because image() copies width * 4 bytes from each row.
ReadBackTexture::ReadBackTexture(Device& device, uint32_t width, uint32_t height, Format format)
    : m_width(width), m_height(height)
{
    TextureOptions options;
    options.label = "readback";
    options.format = format;
    options.extent = {width, height, 1};
    options.tiling = TextureTiling::Linear;
    options.usage = Flags(TextureUsageFlagBits::TransferDstBit);
    options.memoryUsage = MemoryUsage::GpuToCpu;
    m_linear = device.createTexture(options);
}

// Only records the commands; the caller has to submit them and wait before calling image(). The
// source must be in the transfer-source layout by the time the copy runs.
void ReadBackTexture::record(CommandRecorder& recorder, const Texture& source, uint32_t layer)
{
    // Waits for every earlier write of the source, and for its move to the transfer-source
    // layout, whether a barrier or the end of a render pass made it.
    TextureMemoryBarrierOptions sourceReady;
    sourceReady.srcStages = Flags64(PipelineStageFlagBit::AllCommandsBit);
    sourceReady.srcMask = Flags64(AccessFlagBit::MemoryWriteBit);
    sourceReady.dstStages = Flags64(PipelineStageFlagBit::TransferBit);
    sourceReady.dstMask = Flags64(AccessFlagBit::TransferReadBit);
    // Old and new layout are equal, so this barrier moves nothing and acts purely as a memory
    // dependency.
    sourceReady.oldLayout = TextureLayout::TransferSrcOptimal;
    sourceReady.newLayout = TextureLayout::TransferSrcOptimal;
    sourceReady.texture = source.handle();
    sourceReady.range = {Flags(TextureAspectFlagBits::ColorBit), 0, 1, layer, 1};
    recorder.textureMemoryBarrier(sourceReady);

    TextureMemoryBarrierOptions toTransfer;
    // There is nothing earlier to wait for, since the copy overwrites the full extent of the
    // linear texture.
    toTransfer.srcStages = Flags64(PipelineStageFlagBit::TopOfPipeBit);
    toTransfer.dstStages = Flags64(PipelineStageFlagBit::TransferBit);
    toTransfer.dstMask = Flags64(AccessFlagBit::TransferWriteBit);
    toTransfer.newLayout = TextureLayout::TransferDstOptimal;
    toTransfer.texture = m_linear.handle();
    toTransfer.range = {Flags(TextureAspectFlagBits::ColorBit), 0, 1, 0, 1};
    recorder.textureMemoryBarrier(toTransfer);

    TextureToTextureCopy copy;
    copy.srcTexture = source.handle();
    copy.srcLayout = TextureLayout::TransferSrcOptimal;
    copy.dstTexture = m_linear.handle();
    copy.dstLayout = TextureLayout::TransferDstOptimal;
    TextureCopyRegion region;
    // The layer is chosen on the source side only; whichever one is read lands in layer 0 of the
    // linear texture.
    region.srcSubresource = {Flags(TextureAspectFlagBits::ColorBit), 0, layer, 1};
    region.dstSubresource = {Flags(TextureAspectFlagBits::ColorBit), 0, 0, 1};
    region.extent = {m_width, m_height, 1};
    copy.regions = {region};
    recorder.copyTextureToTexture(copy);

    // Makes the copied data visible to CPU reads. Waiting for the fence proves that the copy has
    // finished but does not replace this step. The general layout is one in which the host may
    // read a linear image.
    TextureMemoryBarrierOptions toHost;
    toHost.srcStages = Flags64(PipelineStageFlagBit::TransferBit);
    toHost.srcMask = Flags64(AccessFlagBit::TransferWriteBit);
    toHost.dstStages = Flags64(PipelineStageFlagBit::HostBit);
    toHost.dstMask = Flags64(AccessFlagBit::HostReadBit);
    toHost.oldLayout = TextureLayout::TransferDstOptimal;
    toHost.newLayout = TextureLayout::General;
    toHost.texture = m_linear.handle();
    toHost.range = {Flags(TextureAspectFlagBits::ColorBit), 0, 1, 0, 1};
    recorder.textureMemoryBarrier(toHost);
}

Image ReadBackTexture::image()
{
    // The driver decides where the data starts and how far apart the rows are, so both values have
    // to be queried.
    const SubresourceLayout layout =
        m_linear.getSubresourceLayout({Flags(TextureAspectFlagBits::ColorBit), 0, 0});
    const auto* mapped = static_cast<const uint8_t*>(m_linear.map());
    // Zero-filled, so if mapping fails the caller gets an image of zeros in the expected size.
    std::vector<uint8_t> pixels(std::size_t(m_width) * m_height * 4);
    if (mapped) {
        // Copies row by row to leave out the padding. With a width of 5 and a row pitch of 64,
        // each row gives 20 bytes and skips 44; row 2 is read at offset + 128 and written at byte
        // 40.
        for (uint32_t y = 0; y < m_height; ++y)
            std::memcpy(pixels.data() + std::size_t(y) * m_width * 4,
                        mapped + layout.offset + y * layout.rowPitch, std::size_t(m_width) * 4);
    }
    m_linear.unmap();
    return Image(m_width, m_height, std::move(pixels));
}

// Reads one layer in a single blocking call. Tests that want the copy in their own command buffer
// can use ReadBackTexture directly.
Image readBack(Device& device, const Texture& texture, uint32_t width, uint32_t height, uint32_t layer)
{
    ReadBackTexture linear(device, width, height);
    CommandRecorder recorder = device.createCommandRecorder();
    linear.record(recorder, texture, layer);
    // The temporary command buffer lives until the end of this statement, so it is not released
    // before the fence wait inside has returned.
    submitAndWait(device, recorder.finish());
    return linear.image();
}

void submitAndWait(Device& device, const CommandBuffer& commands)
{
    Fence fence = device.createFence();
    Queue queue = device.queues().front();
    // The two empty lists are the semaphores; the fence alone tells when the work is done.
    queue.submit({{commands.handle()}, {}, {}, fence.handle()});
    // Blocks until the GPU has finished, so the caller may then read results or release what the
    // commands used.
    fence.wait();
}

bool near(const std::array<uint8_t, 4>& actual, const std::array<uint8_t, 4>& expected, int tolerance)
{
    // The tolerance is inclusive and applies to each channel, alpha too: with 2, an expected 128
    // accepts 126 to 130 but not 131.
    for (std::size_t i = 0; i < 4; ++i) {
        if (std::abs(int(actual[i]) - int(expected[i])) > tolerance)
            return false;
    }
    return true;
}

RenderTargetOptions colorTargetOptions()
{
    RenderTargetOptions options;
    // The same constant as in makeColorTarget(), since the pipeline's format has to match that of
    // the attachment it draws to.
    options.format = colorFormat;
    return options;
}

TrianglePipeline makeTrianglePipeline(Device& device, const std::string& fragmentShader,
                                      uint32_t pushConstantSize, uint32_t viewCount,
                                      SampleCountFlagBits samples)
{
    // The result keeps the modules, layout and vertex buffer together with the pipeline, so a test
    // holds everything a draw needs in one object.
    TrianglePipeline result;
    result.vertex = device.createShaderModule(readSpirv("triangle.vert"));
    result.fragment = device.createShaderModule(readSpirv(fragmentShader));
    PipelineLayoutOptions layoutOptions;
    layoutOptions.label = "triangle layout";
    // Vulkan does not allow a push constant range of size zero, so none is declared when the
    // shader takes no constants.
    if (pushConstantSize > 0)
        layoutOptions.pushConstantRanges = {{0, pushConstantSize, Flags(ShaderStageFlagBits::FragmentBit)}};
    result.layout = device.createPipelineLayout(layoutOptions);

    GraphicsPipelineOptions options;
    options.label = "triangle";
    options.shaderStages = {{result.vertex.handle(), ShaderStageFlagBits::VertexBit, "main", {}},
                            {result.fragment.handle(), ShaderStageFlagBits::FragmentBit, "main", {}}};
    options.layout = result.layout.handle();
    // A vertex is two floats, which gives a stride of 8 bytes and matches the positions array
    // below.
    options.vertex.buffers = {{0, 2 * sizeof(float), VertexRate::Vertex}};
    options.vertex.attributes = {{0, 0, Format::R32G32_SFLOAT, 0}};
    options.renderTargets = {colorTargetOptions()};
    // With culling off, the winding order of the triangle cannot make it disappear.
    options.primitive.cullMode = Flags(CullModeFlagBits::None);
    // Has to equal the sample count given to makeColorTarget() for the target being drawn to.
    options.multisample.samples = samples;
    options.viewCount = viewCount;
    result.pipeline = device.createGraphicsPipeline(options);

    // Covers the centre of the target and leaves its corners alone.
    const float positions[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.0f, 0.5f};
    BufferOptions bufferOptions;
    bufferOptions.label = "triangle vertices";
    // Six floats make 24 bytes, or three vertices of 8 bytes.
    bufferOptions.size = sizeof(positions);
    bufferOptions.usage = Flags(BufferUsageFlagBits::VertexBufferBit);
    bufferOptions.memoryUsage = MemoryUsage::CpuToGpu;
    result.vertices = device.createBuffer(bufferOptions, positions);
    return result;
}

} // namespace OxGpuTest
