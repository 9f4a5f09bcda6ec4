/*
 * Runs whole stereo frames into offscreen targets and compares the pixels read back with expected
 * ones. SetUp builds the engine, install adds the capturing algorithm, and addDrawable or addMesh
 * put entities under the root. capture then files a request with the algorithm's recorder and runs
 * frames until the callback delivers a copy, which expectPixels checks. The scene owns the meshes
 * and materials, while entities hold plain pointers to them, so teardown order matters.
 */
#include "StereoScene.h"

#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/Transform.h>
#include <Lumora/gui/render/RenderTargetRef.h>
#include <Lumora/gui/render/Renderer.h>
#include <Lumora/gui/render/StereoViewPath.h>
#include <Lumora/gui/render/WindowExtentWatcher.h>

#include <OxGpu/CommandRecorder.h>
#include <OxGpu/Device.h>

#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace LumoraTest {

using namespace Lumora;

namespace {

// Reports a constant size at scale 1, so targets that follow a window's extent can be used without
// a window.
class FixedExtent : public WindowExtentWatcher
{
public:
    FixedExtent(uint32_t width, uint32_t height) : m_width(width), m_height(height) {}
    uint32_t width() const override { return m_width; }
    uint32_t height() const override { return m_height; }
    float scaleFactor() const override { return 1.0f; }

private:
    uint32_t m_width;
    uint32_t m_height;
};

// Both targets are read back; the stereo target is sampled by the compositing pass as well.
RenderTargetRef offscreenTarget(const std::shared_ptr<WindowExtentWatcher>& extent, uint32_t layers)
{
    RenderTargetRef entry;
    entry.type = RenderTarget::Type::Offscreen;
    entry.extentWatcher = extent;
    entry.layers = layers;
    entry.usageFlags =
        uint32_t(RenderTargetUsageFlags::TransferSource) | uint32_t(RenderTargetUsageFlags::Sampled);
    return entry;
}

// A frame index comes round every other frame; a capture is delivered within a few.
constexpr int captureFrameLimit = 6;

} // namespace

Capture::Capture(uint32_t layerWidth, uint32_t layers, uint32_t height, const uint8_t* rows,
                 uint64_t rowPitch)
    : m_layerWidth(layerWidth), m_width(layerWidth * layers), m_height(height)
{
    m_pixels.resize(size_t(m_width) * m_height * 4);
    // Copies row by row because the source pitch may be larger than a packed row. Two layers of 4
    // pixels make rows of 32 bytes; with a pitch of 64, row 1 is read at byte 64 and stored at
    // byte 32.
    for (uint32_t y = 0; y < m_height; ++y)
        std::memcpy(m_pixels.data() + size_t(y) * m_width * 4, rows + y * rowPitch, size_t(m_width) * 4);
}

std::array<uint8_t, 4> Capture::pixel(uint32_t x, uint32_t y) const
{
    // Without this check an x past the width would silently read from the next row. An empty
    // capture has size 0x0 and throws for every position.
    if (x >= m_width || y >= m_height)
        throw std::out_of_range("pixel outside the capture");
    // Four bytes per pixel, rows packed: in a capture 8 wide, pixel (3, 1) starts at (8 + 3) * 4 =
    // 44.
    const size_t offset = (size_t(y) * m_width + x) * 4;
    return {m_pixels[offset], m_pixels[offset + 1], m_pixels[offset + 2], m_pixels[offset + 3]};
}

void Capture::save(const std::string& name) const
{
    const std::string path = name + ".png";
    stbi_write_png(path.c_str(), int(m_width), int(m_height), 4, m_pixels.data(), int(m_width * 4));
    std::cerr << "actual image written to " << path << "\n";
}

CapturingStereoAlgorithm::CapturingStereoAlgorithm()
    : captures(this, [this](uint32_t index) { return colorLayoutAfterFrame(index); })
{
}

OxGpu::Handle<OxGpu::GpuSemaphore_t>
CapturingStereoAlgorithm::submitCommandBuffers(uint32_t frameIndex,
                                               const std::vector<OxGpu::Handle<OxGpu::GpuSemaphore_t>>& waits,
                                               OxGpu::Handle<OxGpu::Fence_t> fence)
{
    // Hands out what an earlier frame with this index copied, before new copies are recorded under
    // the same index.
    captures.readBackCaptures(frameIndex);
    OxGpu::CommandRecorder recorder = renderer()->device()->createCommandRecorder();
    recordFrame(&recorder, frameIndex);
    // Goes into the same recorder after the drawing commands, so the copies hold this frame's
    // finished image.
    if (captures.hasCaptureRequests())
        captures.recordCaptures(&recorder, frameIndex);
    return submitFrame(&recorder, frameIndex, waits, fence);
}

void StereoScene::SetUp()
{
    GpuTest::SetUp();
    // A skip or fatal failure in the base does not throw, so without this return the code would go
    // on without a usable device.
    if (IsSkipped() || HasFatalFailure())
        return;
    engine = std::make_unique<AspectEngine>();
    // The device moves into the aspect; from here on it is reached through the renderer.
    aspect = engine->registerAspect(std::make_unique<RenderAspect>(std::move(device())));
    renderer = aspect->renderer();
    engine->running = true;
    auto rootEntity = std::make_unique<Entity>();
    // Taken before the move below, which leaves rootEntity null.
    root = rootEntity.get();
    engine->setRootEntity(std::move(rootEntity));
}

void StereoScene::TearDown()
{
    // The engine goes first: its entities point at the meshes and materials in m_drawables. The
    // raw pointers into the engine are not reset and must not be used afterwards.
    engine.reset();
    m_drawables.clear();
}

CapturingStereoAlgorithm* StereoScene::install(uint32_t width, uint32_t height, SamplesCount samples)
{
    auto made = std::make_unique<CapturingStereoAlgorithm>();
    const auto extent = std::make_shared<FixedExtent>(width, height);
    // The order must match stereoTarget = 0 and compositingTarget = 1. The stereo target has one
    // layer per eye, and both share one extent, so they have equal height and layer width.
    made->renderTargets = {offscreenTarget(extent, 2), offscreenTarget(extent, 1)};
    made->stereoRenderTargetIndex = uint64_t(stereoTarget);
    made->compositingRenderTargetIndex = uint64_t(compositingTarget);
    made->samples = samples;
    algorithm = made.get();
    aspect->setRenderAlgorithm(std::move(made));
    return algorithm;
}

Entity* StereoScene::addDrawable(const std::vector<glm::vec3>& positions, std::vector<uint32_t> vertexShader,
                                 std::vector<uint32_t> fragmentShader, const glm::mat4& world)
{
    // Positions are packed without gaps: six vertices of 12 bytes make 72, and the stride passed
    // below has to match.
    OxUtils::ByteArray bytes(positions.size() * sizeof(glm::vec3), 0);
    std::memcpy(bytes.data(), positions.data(), bytes.size());
    return addMesh({bytes},
                   OxGpu::VertexOptions{{{0, sizeof(glm::vec3), OxGpu::VertexRate::Vertex}},
                                        {{0, 0, OxGpu::Format::R32G32B32_SFLOAT, 0}}},
                   std::move(vertexShader), std::move(fragmentShader), world);
}

Entity* StereoScene::addMesh(const std::vector<OxUtils::ByteArray>& buffers,
                             const OxGpu::VertexOptions& format, std::vector<uint32_t> vertexShader,
                             std::vector<uint32_t> fragmentShader, const glm::mat4& world)
{
    // Allocated on the heap so that the addresses of its mesh, program and material stay valid
    // when m_drawables grows.
    auto drawable = std::make_unique<Drawable>();
    std::vector<Buffer*> meshBuffers;
    for (const OxUtils::ByteArray& bytes : buffers) {
        auto buffer = std::make_unique<Buffer>();
        buffer->data = bytes;
        // GpuOnly memory is not written directly by the CPU, so the buffer must also be a transfer
        // destination for its data to arrive by copy.
        buffer->usage = OxGpu::Flags(OxGpu::BufferUsageFlagBits::VertexBufferBit) |
                        OxGpu::Flags(OxGpu::BufferUsageFlagBits::TransferDstBit);
        buffer->memoryUsage = OxGpu::MemoryUsage::GpuOnly;
        // The position in this list is the binding number, so the order of buffers must agree with
        // the vertex format.
        meshBuffers.push_back(buffer.get());
        drawable->buffers.push_back(std::move(buffer));
    }
    drawable->mesh.vertexBuffers = meshBuffers;
    drawable->mesh.vertexFormat = format;
    drawable->program.vertexSource = std::move(vertexShader);
    drawable->program.fragmentSource = std::move(fragmentShader);
    drawable->material.shaderProgram = &drawable->program;

    auto entity = std::make_unique<Entity>();
    entity->createComponent<Transform>()->worldMatrix = world;
    MeshRenderer* meshRenderer = entity->createComponent<MeshRenderer>();
    meshRenderer->mesh = &drawable->mesh;
    meshRenderer->material = &drawable->material;
    m_drawables.push_back(std::move(drawable));
    return root->addChild(std::move(entity));
}

void StereoScene::runFrames(int count)
{
    for (int i = 0; i < count; ++i)
        aspect->processFrame();
}

Capture StereoScene::capture(uint32_t targetIndex)
{
    // Shared with the callback: a capture delivered after this returns finds it still alive.
    const auto result = std::make_shared<std::optional<Capture>>();
    // The callback's width is that of one layer, so the layer count is fetched here to work out
    // the full row width.
    const uint32_t layers = algorithm->renderTarget(targetIndex)->layers();
    algorithm->captures.requestCapture(targetIndex, [result, layers](const uint8_t* pixels, uint32_t width,
                                                                     uint32_t height, OxGpu::Format format,
                                                                     const OxGpu::SubresourceLayout& layout) {
        // Capture assumes four bytes per pixel, which this format has.
        EXPECT_EQ(format, OxGpu::Format::R8G8B8A8_UNORM);
        *result = Capture(width, layers, height, pixels, layout.rowPitch);
    });
    // A copy recorded in one frame is read back when its frame index returns, two frames later, so
    // delivery normally takes three calls.
    for (int i = 0; i < captureFrameLimit && !*result; ++i)
        aspect->processFrame();
    EXPECT_TRUE(result->has_value()) << "no capture of target " << targetIndex << " within "
                                     << captureFrameLimit << " frames";
    // After a missed delivery the caller gets an empty capture, for which expectPixels reports
    // each position as outside.
    return result->value_or(Capture{});
}

void StereoScene::expectPixels(const Capture& image, const std::vector<ExpectedPixel>& expected,
                               const std::string& label)
{
    std::ostringstream misses;
    for (const ExpectedPixel& want : expected) {
        // Checked here because pixel would throw and hide the remaining misses.
        if (want.x >= image.width() || want.y >= image.height()) {
            misses << "(" << want.x << ", " << want.y << ") lies outside the " << image.width() << "x"
                   << image.height() << " capture\n";
            continue;
        }
        const std::array<uint8_t, 4> got = image.pixel(want.x, want.y);
        for (size_t c = 0; c < 4; ++c) {
            // A difference equal to the tolerance passes: with tolerance 2, an expected 51 accepts
            // 49 to 53.
            if (std::abs(int(got[c]) - int(want.rgba[c])) > want.tolerance) {
                misses << "(" << want.x << ", " << want.y << "): got (" << int(got[0]) << ", " << int(got[1])
                       << ", " << int(got[2]) << ", " << int(got[3]) << "), expected (" << int(want.rgba[0])
                       << ", " << int(want.rgba[1]) << ", " << int(want.rgba[2]) << ", " << int(want.rgba[3])
                       << ") within " << want.tolerance << "\n";
                // The message already shows all four channels, so one line per pixel is enough.
                break;
            }
        }
    }
    if (misses.str().empty())
        return;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name =
        std::string(test->test_suite_name()) + "_" + test->name() + (label.empty() ? "" : "_" + label);
    // Names of parameterised tests contain slashes, which a file path would take as directories.
    for (char& c : name)
        if (c == '/')
            c = '_';
    if (!image.empty())
        image.save(name);
    ADD_FAILURE() << misses.str();
}

std::vector<uint32_t> StereoScene::shaderCode(const std::string& name) const
{
    // No separator is added after the folder, so stereoViewPathFolder has to supply its own.
    const std::string path = std::string(LUMORA_SUPPORT_SHADER_DIR) + "/" +
                             Render::stereoViewPathFolder(renderer->deviceDecisions().stereoViewPath.value) +
                             name + ".spv";
    // Opened at the end so that tellg gives the file size; seekg then returns to the start for
    // reading.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file)
        throw std::runtime_error("cannot read " + path);
    // SPIR-V consists of 32-bit words, so a file of 1024 bytes gives 256 of them.
    std::vector<uint32_t> words(size_t(file.tellg()) / 4);
    file.seekg(0);
    file.read(reinterpret_cast<char*>(words.data()), std::streamsize(words.size() * 4));
    return words;
}

ForcedStereoPath::ForcedStereoPath(const char* path)
{
    // Copied into a string before setenv, which may invalidate the pointer that getenv returned.
    if (const char* previous = std::getenv(variable))
        m_previous = previous;
    ::setenv(variable, path, 1);
}

ForcedStereoPath::~ForcedStereoPath()
{
    // An empty optional means the variable was not set before, so it is removed; a variable that
    // was set to an empty string gets that string back.
    if (m_previous)
        ::setenv(variable, m_previous->c_str(), 1);
    else
        ::unsetenv(variable);
}

} // namespace LumoraTest
