// Frames per second of the offscreen stereo pipeline at 1920x1080 (the stereo pass and the
// side-by-side compositing pass, driven by the render aspect) for an empty scene and for a
// generated mesh of two million triangles, against a bare clear-and-submit of the same targets
// through the GPU abstraction alone: the engine's cost over the floor of submitting a frame.
// Both stereo paths run where the device allows: multiview, and the layered path that issues
// every draw once per eye (the mesh stays inside the view, so multiview draws it right even
// where the driver loses clipped views).
#include <Lumora/gui/AspectEngine.h>
#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/Entity.h>
#include <Lumora/gui/Material.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/SpirVSourceShaderProgram.h>
#include <Lumora/gui/render/RenderAspect.h>
#include <Lumora/gui/render/RenderTargetRef.h>
#include <Lumora/gui/render/Renderer.h>
#include <Lumora/gui/render/StereoViewPath.h>
#include <Lumora/gui/render/WindowExtentWatcher.h>
#include <Lumora/gui/render/stereo_forward/StereoForwardAlgorithm.h>

#include <OxGpu/Adapter.h>
#include <OxGpu/CommandBuffer.h>
#include <OxGpu/CommandRecorder.h>
#include <OxGpu/Fence.h>
#include <OxGpu/Instance.h>
#include <OxGpu/Queue.h>
#include <OxGpu/RenderPassCommandRecorder.h>
#include <OxGpu/Texture.h>
#include <OxGpu/TextureView.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <benchmark/benchmark.h>
#include <glm/vec3.hpp>
#include <vulkan/vulkan.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace Lumora;

// The engine's targets take their size from these two through FixedExtent, and the bare baseline's
// through createTarget, so changing them here keeps both sides of the comparison at the same size.
constexpr uint32_t width = 1920;
constexpr uint32_t height = 1080;

// Loads one compiled shader from the folder of the given stereo path, so the same name yields
// different code for multiview and layered. A file that cannot be opened throws and is not passed
// on as an empty shader.
std::vector<uint32_t> shaderCode(const std::string& name, Render::StereoViewPath path)
{
    // Opening at the end lets tellg below give the file's size without a separate seek.
    std::ifstream file(std::string(STEREO_BENCH_SHADER_DIR) + "/" + Render::stereoViewPathFolder(path) +
                           name + ".spv",
                       std::ios::binary | std::ios::ate);
    if (!file)
        throw std::runtime_error("missing shader " + name);
    // SPIR-V is a stream of 32-bit words, so a file of 1000 bytes becomes 250 words.
    std::vector<uint32_t> words(size_t(file.tellg()) / 4);
    // The read position is still at the end from opening, and without this seek the read would
    // deliver nothing.
    file.seekg(0);
    file.read(reinterpret_cast<char*>(words.data()), std::streamsize(words.size() * 4));
    return words;
}

// A device on the default adapter, without validation.
class Gpu
{
public:
    Gpu()
    {
        VkApplicationInfo application{};
        application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
        application.apiVersion = VK_API_VERSION_1_2;
        VkInstanceCreateInfo info{};
        info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
        info.pApplicationInfo = &application;
        VkInstance vkInstance = VK_NULL_HANDLE;
        if (vkCreateInstance(&info, nullptr, &vkInstance) != VK_SUCCESS)
            throw std::runtime_error("no Vulkan instance");
        manager = std::make_unique<OxGpu::VulkanResourceManager>();
        instance = manager->adoptInstance(vkInstance);
        adapter = instance.selectAdapter(OxGpu::AdapterDeviceType::Default);
        if (!adapter)
            throw std::runtime_error("no Vulkan adapter");
    }

    // Asks for every feature the adapter reports. The engine runs and the bare baseline both get
    // their device here, so they differ in the work done and not in the device's setup.
    OxGpu::Device createDevice()
    {
        OxGpu::DeviceOptions options;
        options.requestedFeatures = adapter->features();
        return adapter->createDevice(options);
    }

    // Members are destroyed in reverse order, so the instance goes before the manager that adopted
    // it. Keep the manager declared first.
    std::unique_ptr<OxGpu::VulkanResourceManager> manager;
    OxGpu::Instance instance;
    OxGpu::Adapter* adapter{nullptr};
};

class FixedExtent : public WindowExtentWatcher
{
public:
    // The leading :: is needed: inside the class a plain width names this method, not the
    // constant.
    uint32_t width() const override { return ::width; }
    uint32_t height() const override { return ::height; }
    float scaleFactor() const override { return 1.0f; }
};

// A grid over the view of `triangles` triangles (rounded to whole rows), indexed.
struct GridMesh
{
    // Rows come from an integer division: 2,000,000 triangles over 2 * 1000 a row gives 1000 rows,
    // hence 1001 * 1001 = 1,002,001 vertices and 6,000,000 indices. At least 2000 triangles are
    // needed for a single row.
    GridMesh(uint32_t triangles, Render::StereoViewPath path)
    {
        const uint32_t columns = 1000;
        const uint32_t rows = triangles / (2 * columns);
        std::vector<glm::vec3> positions;
        // Both loops include their upper bound, because n cells in a line have n + 1 corners. The
        // corners run from -1 to 1: column 0 lands at -1, column 500 at 0 and column 1000 at 1.
        for (uint32_t y = 0; y <= rows; ++y)
            for (uint32_t x = 0; x <= columns; ++x)
                positions.emplace_back(-1.0f + 2.0f * float(x) / float(columns),
                                       -1.0f + 2.0f * float(y) / float(rows), 0.5f);
        std::vector<uint32_t> indices;
        for (uint32_t y = 0; y < rows; ++y) {
            for (uint32_t x = 0; x < columns; ++x) {
                // a is the cell's corner in this row and b the one below it in index order, a full
                // row of 1001 vertices later. For x = 2, y = 1 that is a = 1003 and b = 2004,
                // giving the triangles 1003, 2004, 2005 and 2005, 1004, 1003. They share a
                // diagonal and wind the same way, so culling would treat both alike.
                const uint32_t a = y * (columns + 1) + x;
                const uint32_t b = a + columns + 1;
                indices.insert(indices.end(), {a, b, b + 1, b + 1, a + 1, a});
            }
        }
        OxUtils::ByteArray vertexBytes(positions.size() * sizeof(glm::vec3), 0);
        std::memcpy(vertexBytes.data(), positions.data(), vertexBytes.size());
        vertices.data = vertexBytes;
        // The memory is GPU only, so the bytes arrive by a copy, which the transfer destination
        // flag permits. The index buffer needs it for the same reason.
        vertices.usage = OxGpu::Flags(OxGpu::BufferUsageFlagBits::VertexBufferBit) |
                         OxGpu::Flags(OxGpu::BufferUsageFlagBits::TransferDstBit);
        vertices.memoryUsage = OxGpu::MemoryUsage::GpuOnly;
        OxUtils::ByteArray indexBytes(indices.size() * sizeof(uint32_t), 0);
        std::memcpy(indexBytes.data(), indices.data(), indexBytes.size());
        indexData.data = indexBytes;
        indexData.usage = OxGpu::Flags(OxGpu::BufferUsageFlagBits::IndexBufferBit) |
                          OxGpu::Flags(OxGpu::BufferUsageFlagBits::TransferDstBit);
        indexData.memoryUsage = OxGpu::MemoryUsage::GpuOnly;
        // The mesh, and the material further down, point at sibling members. A GridMesh must
        // therefore not be copied or moved once built, and has to outlive whatever draws it.
        mesh.vertexBuffers = std::vector<Buffer*>{&vertices};
        mesh.indexBuffer = &indexData;
        mesh.vertexFormat = OxGpu::VertexOptions{{{0, sizeof(glm::vec3), OxGpu::VertexRate::Vertex}},
                                                 {{0, 0, OxGpu::Format::R32G32B32_SFLOAT, 0}}};
        program.vertexSource = shaderCode("view_color.vert", path);
        program.fragmentSource = shaderCode("view_color.frag", path);
        material.shaderProgram = &program;
        // Counted from the indices really made, so the reported figure is the one after rounding
        // to whole rows.
        triangleCount = indices.size() / 3;
    }

    Buffer vertices;
    Buffer indexData;
    Mesh mesh;
    SpirVSourceShaderProgram program;
    Material material;
    size_t triangleCount{0};
};

// Measures one scene on one stereo path: it requests the path, builds engine and scene, installs
// the algorithm, checks which path it took, warms up and then times processFrame alone. Zero
// triangles means no mesh entity at all.
void runEngine(benchmark::State& state, uint32_t triangles, Render::StereoViewPath path)
{
    // The path is requested through the environment before the device and the algorithm exist. The
    // variable is overwritten each time, since the benchmarks of one process ask for different
    // paths in turn.
    const bool layered = path == Render::StereoViewPath::Layered;
    ::setenv("LUMORA_STEREO_PATH", layered ? "layered" : "multiview", 1);
    Gpu gpu;
    // Declared before the engine, as is the Gpu, so both outlive it: the scene's components hold
    // plain pointers into the grid.
    std::unique_ptr<GridMesh> grid = triangles ? std::make_unique<GridMesh>(triangles, path) : nullptr;
    auto engine = std::make_unique<AspectEngine>();
    RenderAspect* aspect = engine->registerAspect(std::make_unique<RenderAspect>(gpu.createDevice()));
    engine->running = true;
    auto root = std::make_unique<Entity>();
    if (grid) {
        auto entity = std::make_unique<Entity>();
        MeshRenderer* meshRenderer = entity->createComponent<MeshRenderer>();
        meshRenderer->mesh = &grid->mesh;
        meshRenderer->material = &grid->material;
        root->addChild(std::move(entity));
    }
    engine->setRootEntity(std::move(root));

    auto algorithm = std::make_unique<StereoForwardAlgorithm>();
    const auto extent = std::make_shared<FixedExtent>();
    RenderTargetRef stereo{
        RenderTarget::Type::Offscreen, {}, extent, 2, uint32_t(RenderTargetUsageFlags::Sampled)};
    RenderTargetRef compositing{RenderTarget::Type::Offscreen, {}, extent, 1, 0};
    // The compositing index below counts into this list, so the order of the two targets matters.
    algorithm->renderTargets = {stereo, compositing};
    algorithm->compositingRenderTargetIndex = 1u;
    // Ownership moves to the aspect on the next line, and this pointer is kept to read the path
    // from the algorithm afterwards.
    StereoForwardAlgorithm* installed = algorithm.get();
    aspect->setRenderAlgorithm(std::move(algorithm));
    // The request may not be honoured. Skipping here keeps the figures of one path from being
    // reported under the other's name.
    if (installed->viewPath != path) {
        state.SkipWithError("the device cannot take this stereo path");
        engine.reset();
        return;
    }

    for (int i = 0; i < 4; ++i) // uploads and both frame indices settled
        aspect->processFrame();
    for (auto _ : state)
        aspect->processFrame();
    // Frames may still be in work on the GPU when the loop ends. They have to finish before the
    // engine and the grid are torn down, and the wait lies outside the timed loop.
    aspect->renderer()->device()->waitUntilIdle();
    // A rate counter is divided by the elapsed time, so 600 iterations in 5 s show as 120.
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    if (grid)
        state.counters["triangles"] = double(grid->triangleCount);
    engine.reset();
}

// Argument 0: multiview, 1: layered.
Render::StereoViewPath pathArgument(const benchmark::State& state)
{
    return state.range(0) == 1 ? Render::StereoViewPath::Layered : Render::StereoViewPath::Multiview;
}

void StereoForwardEmptyScene(benchmark::State& state)
{
    runEngine(state, 0, pathArgument(state));
}

void StereoForwardTwoMillionTriangles(benchmark::State& state)
{
    runEngine(state, 2'000'000, pathArgument(state));
}

OxGpu::Texture createTarget(OxGpu::Device& device, OxGpu::Format format, uint32_t layers, OxGpu::Flags usage)
{
    OxGpu::TextureOptions options;
    options.format = format;
    options.extent = {width, height, 1};
    options.arrayLayers = layers;
    options.usage = usage;
    options.memoryUsage = OxGpu::MemoryUsage::GpuOnly;
    return device.createTexture(options);
}

OxGpu::TextureView wholeView(const OxGpu::Texture& texture, uint32_t layers)
{
    OxGpu::TextureViewOptions options;
    // A target of two layers needs an array view to expose both, while the single-layer one is
    // viewed as a plain 2D image.
    options.viewType = layers > 1 ? OxGpu::ViewType::ViewType2DArray : OxGpu::ViewType::ViewType2D;
    return texture.createView(options);
}

// The same two targets and depth attachments cleared by two passes (two views, then one) in one
// command buffer per frame, two frames in flight.
void BareClearAndSubmit(benchmark::State& state)
{
    Gpu gpu;
    OxGpu::Device device = gpu.createDevice();
    OxGpu::Queue queue = device.queues().at(0);
    const OxGpu::Flags color =
        OxGpu::TextureUsageFlagBits::ColorAttachmentBit | OxGpu::TextureUsageFlagBits::SampledBit;
    const OxGpu::Flags depth = OxGpu::Flags(OxGpu::TextureUsageFlagBits::DepthStencilAttachmentBit);
    struct Target
    {
        OxGpu::Texture color;
        OxGpu::TextureView colorView;
        OxGpu::Texture depth;
        OxGpu::TextureView depthView;
        uint32_t layers;
    };
    std::array<Target, 2> targets;
    for (uint32_t i = 0; i < 2; ++i) {
        Target& t = targets[i];
        t.layers = i == 0 ? 2 : 1;
        t.color = createTarget(device, OxGpu::Format::R8G8B8A8_UNORM, t.layers, color);
        t.colorView = wholeView(t.color, t.layers);
        t.depth = createTarget(device, OxGpu::Format::D24_UNORM_S8_UINT, t.layers, depth);
        t.depthView = wholeView(t.depth, t.layers);
    }
    // Both fences start signalled, because the first wait on each comes before any submission that
    // could signal it.
    std::array<OxGpu::Fence, 2> fences{device.createFence({"frame 0", true}),
                                       device.createFence({"frame 1", true})};
    // Kept per frame so that a command buffer is replaced only after its fence has been waited
    // for, when the GPU no longer uses it.
    std::array<OxGpu::CommandBuffer, 2> commands;

    uint32_t frame = 0;
    for (auto _ : state) {
        // The third iteration waits here for the first one's submission, the fourth for the
        // second's, so the CPU runs at most two frames ahead. The reset must follow the wait and
        // precede the submit that signals the fence again.
        fences[frame].wait();
        fences[frame].reset();
        OxGpu::CommandRecorder recorder = device.createCommandRecorder();
        for (const Target& t : targets) {
            OxGpu::ColorAttachment attachment;
            attachment.view = t.colorView.handle();
            attachment.clearValue = {{0.2f, 0.2f, 0.2f, 1.0f}};
            attachment.finalLayout = OxGpu::TextureLayout::ColorAttachmentOptimal;
            OxGpu::RenderPassCommandRecorderOptions pass;
            pass.colorAttachments = {attachment};
            pass.depthStencilAttachment.view = t.depthView.handle();
            pass.viewCount = t.layers;
            // Nothing is recorded between begin and end, which leaves the pass with its
            // attachments' work alone.
            recorder.beginRenderPass(pass).end();
        }
        commands[frame] = recorder.finish();
        OxGpu::SubmitOptions submission;
        submission.commandBuffers = {commands[frame].handle()};
        submission.signalFence = fences[frame].handle();
        queue.submit(submission);
        frame = 1 - frame;
    }
    // Up to two submissions can still be running, and the targets, fences and command buffers they
    // use are destroyed on return.
    device.waitUntilIdle();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

// Wall time is what counts here: the CPU time would leave out the time spent blocked on the GPU
// and inflate the frame rate.
BENCHMARK(BareClearAndSubmit)->Unit(benchmark::kMillisecond)->UseRealTime();
// Each argument becomes its own result, named with layered:0 for multiview and layered:1 for the
// layered path.
BENCHMARK(StereoForwardEmptyScene)
    ->ArgName("layered")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(StereoForwardTwoMillionTriangles)
    ->ArgName("layered")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
