// From `loadModel` of a two-million-triangle GLB to its first stereo frame at 1920x1080 in a real
// X window, against f3d's launch to its image of the same file at the same size, and against
// Assimp's import of the same file alone. Each measurement runs in a fresh process (this program
// started again with ChildOption, or f3d), whose seconds and peak resident memory are taken: in
// a long-lived process earlier loads would hide both. Without f3d on the PATH its comparison is
// skipped with a message.
#include "../ModelLoader/GridModel.h"

#include <tests/VistrelRenderer/SurfaceWindow.h>

#include <renderer/lumora/LumoraRenderer.h>
#include <renderer/lumora/StereoRenderAlgorithm.h>

#include <app/ModelNavParameters.h>
#include <app/StereoCamera.h>
#include <tests/OxGpu/support/XcbTestWindow.h>

#include <Lumora/gui/render/Renderer.h>
#include <OxFoundation/CoreApplication.h>
#include <OxGpu/Device.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr uint32_t Width = 1920;
constexpr uint32_t Height = 1080;
constexpr const char* ChildOption = "--measure";
const std::string F3d = "f3d";

using Clock = std::chrono::steady_clock;

double peakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;
}

struct Measurement
{
    double seconds = -1;
    double peakMiB = -1;
};

// The whole presenter path: window, device, engine and scene first (not timed), then the load
// and the frame that draws the model, until the device has finished it.
int measureRenderer(const std::filesystem::path& file)
{
    OxFoundation::CoreApplication app;
    OxGpuTest::XcbTestWindow xWindow(Width, Height);
    if (!xWindow.available())
        return 1;
    const char* extensions[] = {VK_KHR_SURFACE_EXTENSION_NAME, OxGpuTest::XcbTestWindow::surfaceExtension()};
    VkApplicationInfo application{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    application.apiVersion = VK_API_VERSION_1_2;
    VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    info.pApplicationInfo = &application;
    info.enabledExtensionCount = 2;
    info.ppEnabledExtensionNames = extensions;
    VkInstance vkInstance = VK_NULL_HANDLE;
    if (vkCreateInstance(&info, nullptr, &vkInstance) != VK_SUCCESS)
        return 1;
    auto manager = std::make_unique<OxGpu::VulkanResourceManager>();
    OxGpu::Instance instance = manager->adoptInstance(vkInstance, {extensions[0], extensions[1]});
    double seconds = -1;
    {
        TestWindowSurface surface(xWindow, vkInstance, *manager, instance);
        if (!surface.isValid())
            return 1;
        SurfaceWindow window(Width, Height, instance, surface);
        tvk::StereoCamera camera;
        camera.position = glm::vec3(0.5f, 0.5f, 2.0f);
        camera.setViewDirection(glm::vec3(0.0f, 0.0f, -1.0f));
        camera.aspectRatio = float(Width) / Height;
        tvk::lumora::LumoraRenderer renderer(&window, &camera, [](std::string_view, std::any) {});
        renderer.createAspects(std::make_shared<tvk::ModelNavParameters>(),
                               glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
        renderer.updateCameraView();
        renderer.updateCameraProjection();
        for (int i = 0; i < 3; ++i)
            app.processEvents(0);

        const auto start = Clock::now();
        renderer.loadModel(file);
        // The next frame draws the model; it is done when the device is idle. Its pixels come
        // back frames later, so they only show, untimed, that it did draw the model.
        std::optional<bool> drawn;
        renderer.screenshot([&](const unsigned char* rgba, unsigned width, unsigned height) {
            drawn = std::any_of(rgba, rgba + size_t(width) * height * 4,
                                [](unsigned char c) { return c != 0 && c != 255; });
        });
        const auto frameBefore = renderer.engine().currentFrameStart();
        while (renderer.engine().currentFrameStart() == frameBefore)
            app.processEvents(0);
        renderer.algorithm()->renderer()->device()->waitUntilIdle();
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        while (!drawn)
            app.processEvents(0);
        if (!*drawn)
            return 1;
    }
    instance = {};
    manager.reset();
    vkDestroyInstance(vkInstance, nullptr);
    std::printf("%f %f\n", seconds, peakResidentMiB());
    return 0;
}

int measureAssimp(const std::filesystem::path& file)
{
    const auto start = Clock::now();
    Assimp::Importer importer;
    const aiScene* scene =
        importer.ReadFile(file.string(), aiProcess_Triangulate | aiProcess_GenNormals | aiProcess_FlipUVs);
    if (!scene)
        return 1;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%f %f\n", seconds, peakResidentMiB());
    return 0;
}

Measurement measureInChild(const std::filesystem::path& file, const char* what)
{
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "'" + program + "' " + ChildOption + " " + what + " '" + file.string() + "'";
    Measurement result;
    // The engine's loggers write to the same output: the figures are the last line.
    if (FILE* child = popen(command.c_str(), "r")) {
        char line[512];
        std::string last;
        while (std::fgets(line, sizeof line, child))
            last = line;
        if (pclose(child) != 0 || std::sscanf(last.c_str(), "%lf %lf", &result.seconds, &result.peakMiB) != 2)
            result = {};
    }
    return result;
}

struct Model
{
    Model()
    {
        folder =
            std::filesystem::temp_directory_path() / ("vistrel-renderer-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        exportGrid(file(), "glb2");
    }
    ~Model() { std::filesystem::remove_all(folder); }
    std::filesystem::path file() const { return folder / "grid.glb"; }
    std::filesystem::path folder;
};

const Model& model()
{
    static Model instance;
    return instance;
}

void run(benchmark::State& state, const char* what)
{
    Measurement last;
    for (auto _ : state) {
        last = measureInChild(model().file(), what);
        if (last.seconds < 0) {
            state.SkipWithError("the measuring process failed (is there an X display of 1920x1080?)");
            return;
        }
        state.SetIterationTime(last.seconds);
    }
    state.counters["peak_MiB"] = last.peakMiB;
}

// f3d from its launch to the image written, with its peak resident memory; none when f3d
// cannot be run.
std::optional<Measurement> measureF3d(const std::filesystem::path& file)
{
    const std::string image = (model().folder / "f3d.png").string();
    std::vector<std::string> arguments{F3d,
                                       "--dry-run",
                                       "--quiet",
                                       "--resolution=" + std::to_string(Width) + "," + std::to_string(Height),
                                       "--output=" + image,
                                       file.string()};
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    std::filesystem::remove(image);
    const auto start = Clock::now();
    pid_t child = 0;
    if (posix_spawnp(&child, F3d.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
        return std::nullopt;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
        !std::filesystem::exists(image))
        return std::nullopt;
    return Measurement{std::chrono::duration<double>(Clock::now() - start).count(), usage.ru_maxrss / 1024.0};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// f3d and the presenter's path alternately on the same file and size; the ratios are of the
// medians, time and peak memory, the presenter's over f3d's.
void BM_FirstStereoFrameOverF3d(benchmark::State& state)
{
    std::vector<double> f3dSeconds, f3dPeak, seconds, peak;
    for (auto _ : state) {
        const std::optional<Measurement> peer = measureF3d(model().file());
        if (!peer) {
            state.SkipWithError("f3d did not run: install the Debian package f3d to compare with it");
            return;
        }
        const Measurement ours = measureInChild(model().file(), "renderer");
        if (ours.seconds < 0) {
            state.SkipWithError("the measuring process failed (is there an X display of 1920x1080?)");
            return;
        }
        state.SetIterationTime(ours.seconds);
        f3dSeconds.push_back(peer->seconds);
        f3dPeak.push_back(peer->peakMiB);
        seconds.push_back(ours.seconds);
        peak.push_back(ours.peakMiB);
    }
    state.counters["f3d_s"] = median(f3dSeconds);
    state.counters["presenter_s"] = median(seconds);
    state.counters["time_over_f3d"] = median(seconds) / median(f3dSeconds);
    state.counters["f3d_peak_MiB"] = median(f3dPeak);
    state.counters["presenter_peak_MiB"] = median(peak);
    state.counters["peak_over_f3d"] = median(peak) / median(f3dPeak);
}

void BM_LoadModelToFirstStereoFrame(benchmark::State& state)
{
    run(state, "renderer");
}
void BM_AssimpImportAlone(benchmark::State& state)
{
    run(state, "assimp");
}

} // namespace

BENCHMARK(BM_FirstStereoFrameOverF3d)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AssimpImportAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LoadModelToFirstStereoFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], ChildOption) == 0) {
        spdlog::set_level(spdlog::level::err);
        std::filesystem::current_path(OX_RUNTIME_DIR);
        return std::strcmp(argv[2], "renderer") == 0 ? measureRenderer(argv[3]) : measureAssimp(argv[3]);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
