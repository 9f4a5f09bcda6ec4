// A 10-second 3840x1080 side-by-side H.264 clip at 60 pictures a second (one slice a picture),
// played by the video renderer into an offscreen 1920x1080 two-eye target with two frames in
// flight:
// - BM_PlaybackAt60Hz renders on a 60 Hz tick with the renderer's own clock and counts the
//   pictures that never reached the screen (the run ends with each run's count and the load
//   average it ran under: the device is the CPU, shared with whatever else runs);
// - BM_RendererThroughput renders as fast as pictures arrive, each render advancing the
//   presentation clock by one picture, so every picture is uploaded and drawn;
// - BM_DecodeAlone/0 drains the decoder's queue as fast as it fills (decode only), and
//   BM_DecodeAlone/1 does the same with the RGBA conversion a CPU device asks for, into reused
//   memory as the renderer's staging pool gives it;
// - BM_FfmpegProgram runs `ffmpeg -threads N -i clip -f null -` on the same clip, N being the
//   decoder's codec threads; the run ends with the speed ratios of the decoder against it.
#include <bench/VideoDecoder/DrainDecoder.h>
#include <bench/VideoDecoder/FfmpegProgram.h>
#include <bench/VideoDecoder/PeerComparison.h>
#include <renderer/lumora/FrameQueue.h>
#include <renderer/lumora/VideoDecoder.h>
#include <renderer/lumora/VideoRenderer.h>

#include <Lumora/gui/render/OffscreenRenderTarget.h>
#include <OxGpu/Adapter.h>
#include <OxGpu/Fence.h>
#include <OxGpu/Instance.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>
#include <OxGpuUtils/ResourceDeleter.h>

#include <tests/media/TestMedia.h>

extern "C" {
#include <libavutil/buffer.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
}

#include <benchmark/benchmark.h>
#include <spdlog/sinks/null_sink.h>
#include <spdlog/spdlog.h>
#include <sys/resource.h>
#include <vulkan/vulkan.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t width = 1920;
constexpr uint32_t height = 1080;
constexpr double pictureMs = 1000.0 / 60.0;
constexpr int64_t clipPictures = 600; // 10 s at 60 a second
const char* const decodeOnly = "our decoder";
const char* const decodeToRgba = "our decoder converting to RGBA";

struct PlaybackRun
{
    int64_t dropped;
    double loadAverage; // over the minute before the run
    double cpuSeconds;  // of the whole process: decoding, the renderer and the CPU device
};
std::vector<PlaybackRun> playbackRuns;

double loadAverage()
{
    double minute = 0.0;
    std::ifstream("/proc/loadavg") >> minute;
    return minute;
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

const std::string& clip()
{
    static const std::string path = [] {
        av_log_set_level(AV_LOG_ERROR);
        spdlog::set_default_logger(spdlog::null_logger_mt("quiet"));
        spdlog::null_logger_mt("video_decoder");
        spdlog::null_logger_mt("video_renderer");
        std::filesystem::current_path(OX_RUNTIME_DIR);
        return VistrelTestMedia::path("sbs-3840x1080-60.mp4");
    }();
    return path;
}

// A device on the default adapter (lavapipe here) without validation, and the renderer's target.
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
        if (vkCreateInstance(&info, nullptr, &m_vkInstance) != VK_SUCCESS)
            throw std::runtime_error("no Vulkan instance");
        m_manager = std::make_unique<OxGpu::VulkanResourceManager>();
        m_instance = m_manager->adoptInstance(m_vkInstance);
        OxGpu::Adapter* adapter = m_instance.selectAdapter(OxGpu::AdapterDeviceType::Default);
        if (!adapter)
            throw std::runtime_error("no Vulkan adapter");
        OxGpu::DeviceOptions options;
        options.requestedFeatures = adapter->features();
        device = adapter->createDevice(options);

        m_deleter = std::make_unique<OxGpuUtils::ResourceDeleter>(&device, 2);
        target = std::make_unique<Lumora::OffscreenRenderTarget>(&device, m_deleter.get(), 0);
        target->create(width, height, 1.0f, 2, 0);
        OxGpu::TextureOptions depthOptions;
        depthOptions.format = target->depthFormat();
        depthOptions.extent = {width, height, 1};
        depthOptions.arrayLayers = 2;
        depthOptions.usage = OxGpu::Flags(OxGpu::TextureUsageFlagBits::DepthStencilAttachmentBit);
        depthOptions.memoryUsage = OxGpu::MemoryUsage::GpuOnly;
        m_depth = device.createTexture(depthOptions);
        OxGpu::TextureViewOptions viewOptions;
        viewOptions.viewType = OxGpu::ViewType::ViewType2DArray;
        depthView = m_depth.createView(viewOptions);
        for (auto& fence : m_fences)
            fence = device.createFence({{}, true});
    }

    ~Gpu()
    {
        device.waitUntilIdle();
        m_fences = {};
        depthView = {};
        m_depth = {};
        target.reset();
        m_deleter.reset();
        device = {};
        m_instance = {};
        m_manager.reset();
        vkDestroyInstance(m_vkInstance, nullptr);
    }

    // Renders one frame into a slot as the engine would: after that slot's previous frame has
    // finished, ending with a submission that waits for the video pass. True when it uploaded.
    bool renderFrame(tvk::lumora::VideoRenderer& renderer, uint64_t frame)
    {
        const uint32_t slot = uint32_t(frame % 2);
        m_fences[slot].wait();
        m_fences[slot].reset();
        const auto done =
            renderer.render(slot, width, height, {}, target->view(0), {}, depthView.handle(), false);
        OxGpu::Queue queue = device.queues().front();
        queue.submit({{}, {done}, {}, m_fences[slot].handle()});
        return renderer.pictureUploaded();
    }

    OxGpu::Device device;
    std::unique_ptr<Lumora::OffscreenRenderTarget> target;
    OxGpu::TextureView depthView;

private:
    VkInstance m_vkInstance = VK_NULL_HANDLE;
    std::unique_ptr<OxGpu::VulkanResourceManager> m_manager;
    OxGpu::Instance m_instance;
    std::unique_ptr<OxGpuUtils::ResourceDeleter> m_deleter;
    OxGpu::Texture m_depth;
    std::array<OxGpu::Fence, 2> m_fences;
};

Gpu& gpu()
{
    static Gpu instance;
    return instance;
}

bool playing(const tvk::lumora::VideoRenderer& renderer)
{
    return (renderer.isDecoderRunning() && !renderer.decoder->hasReachedEnd()) ||
           renderer.decoder->frameQueue()->size(true) > 0;
}

int64_t picturesInClip()
{
    static const int64_t count = drainDecoder(clip());
    return count;
}

void BM_PlaybackAt60Hz(benchmark::State& state)
{
    clip();
    Gpu& g = gpu();
    const int64_t pictures = picturesInClip();
    int64_t shown = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        const double load = loadAverage();
        const double cpuBefore = processCpuSeconds();
        const int64_t shownBefore = shown;
        tvk::lumora::VideoRenderer renderer;
        renderer.initialize(&g.device, g.target.get(), 1, Lumora::Render::decideForDevice(g.device));
        renderer.sideBySide = true;
        renderer.path = clip();
        auto tick = std::chrono::steady_clock::now();
        for (uint64_t frame = 0; playing(renderer); ++frame) {
            std::this_thread::sleep_until(tick);
            tick += std::chrono::microseconds(16667);
            shown += g.renderFrame(renderer, frame);
        }
        ++runs;
        playbackRuns.push_back({pictures - (shown - shownBefore), load, processCpuSeconds() - cpuBefore});
    }
    state.counters["pictures"] = double(pictures);
    state.counters["dropped"] = double(pictures * runs - shown) / double(runs);
    state.SetItemsProcessed(shown);
}

void BM_RendererThroughput(benchmark::State& state)
{
    clip();
    Gpu& g = gpu();
    int64_t shown = 0;
    for (auto _ : state) {
        double now = 0.0;
        tvk::lumora::VideoRenderer renderer([&] { return now; });
        renderer.initialize(&g.device, g.target.get(), 1, Lumora::Render::decideForDevice(g.device));
        renderer.sideBySide = true;
        renderer.path = clip();
        tvk::lumora::FrameQueue& queue = *renderer.decoder->frameQueue();
        for (uint64_t frame = 0; playing(renderer); ++frame) {
            // Not a spin on the queue's lock: the decoding thread needs it to hand pictures over.
            while (queue.size(true) == 0 && renderer.isDecoderRunning())
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (g.renderFrame(renderer, frame)) {
                ++shown;
                now += pictureMs;
            }
        }
    }
    state.SetItemsProcessed(shown);
}

// Argument 0: the pictures as decoded; 1: converted to RGBA into reused memory (the size of
// the clip's pictures, 3840x1080).
void BM_DecodeAlone(benchmark::State& state)
{
    clip(); // made once, outside the timing
    if (!state.range(0)) {
        PeerComparison::instance().timeEach(state, decodeOnly, [] { return drainDecoder(clip()); });
        return;
    }
    const int size = av_image_get_buffer_size(AV_PIX_FMT_RGBA, 2 * width, height, 64);
    AVBufferPool* pool = av_buffer_pool_init(static_cast<std::size_t>(size), av_buffer_alloc);
    PeerComparison::instance().timeEach(state, decodeToRgba, [pool] {
        return drainDecoder(clip(), AV_PIX_FMT_RGBA,
                            [pool](std::size_t) { return av_buffer_pool_get(pool); });
    });
    av_buffer_pool_uninit(&pool);
}

void BM_FfmpegProgram(benchmark::State& state)
{
    timeFfmpegProgram(state, clip(), clipPictures);
}

} // namespace

BENCHMARK(BM_PlaybackAt60Hz)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_RendererThroughput)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeAlone)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_FfmpegProgram)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const PlaybackRun& run : playbackRuns)
        std::printf(
            "played at 60 Hz: %lld of %lld pictures dropped, load average %.1f, %.1f ms CPU a picture\n",
            static_cast<long long>(run.dropped), static_cast<long long>(clipPictures), run.loadAverage,
            run.cpuSeconds * 1000.0 / double(clipPictures));
    PeerComparison::instance().printSpeedRatio(decodeOnly, ffmpegProgramName());
    PeerComparison::instance().printSpeedRatio(decodeToRgba, ffmpegProgramName());
    return 0;
}
