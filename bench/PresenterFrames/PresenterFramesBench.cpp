// Frames per second of the application renderer at 1920x1080 in a real X window, for an empty
// scene, for a unit cube framed as the presenter frames a loaded model, and for a plane of 3,600
// triangles seen at a grazing angle, with a 2048x2048 texture and without, against vkcube (the
// Vulkan tools' spinning cube) at the same size in the same run. vkcube's own start-up is taken
// out by timing two frame counts and dividing the difference.
#include <tests/VistrelRenderer/SurfaceWindow.h>

#include <renderer/lumora/LumoraRenderer.h>

#include <app/ModelNavParameters.h>
#include <app/NavigationMath.h>
#include <app/StereoCamera.h>
#include <tests/OxGpu/support/XcbTestWindow.h>

#include <Lumora/gui/AspectEngine.h>
#include <OxFoundation/CoreApplication.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t Width = 1920;
constexpr uint32_t Height = 1080;

using Clock = std::chrono::steady_clock;

std::filesystem::path writeUnitCube()
{
    const auto file =
        std::filesystem::temp_directory_path() / ("vistrel-frames-" + std::to_string(getpid()) + ".obj");
    std::ofstream out(file, std::ios::trunc);
    for (int corner : {0, 1, 3, 2, 4, 5, 7, 6})
        out << "v " << ((corner & 1) ? 0.5 : -0.5) << " " << ((corner & 2) ? 0.5 : -0.5) << " "
            << ((corner & 4) ? 0.5 : -0.5) << "\n";
    for (const char* face : {"1 3 2", "1 4 3", "5 6 7", "5 7 8", "1 2 6", "1 6 5", "4 8 7", "4 7 3", "1 5 8",
                             "1 8 4", "2 3 7", "2 7 6"})
        out << "f " << face << "\n";
    return file;
}

// A 2x2 plane of 40x45 quads rising 10 degrees along the view direction (+Z), which the framing
// looks along: every fragment sees its texture at a grazing angle. Textured, it samples a
// 2048x2048 checkerboard of coloured 16-texel squares, read with one mip level as every loaded
// picture is; untextured, it has the same material colours. Its files go with it.
class GrazingPlane
{
public:
    explicit GrazingPlane(bool textured);
    ~GrazingPlane() { std::filesystem::remove_all(m_folder); }
    GrazingPlane(const GrazingPlane&) = delete;
    GrazingPlane& operator=(const GrazingPlane&) = delete;

    std::filesystem::path model() const { return m_folder / "plane.obj"; }

private:
    std::filesystem::path m_folder;
};

GrazingPlane::GrazingPlane(bool textured)
    : m_folder(std::filesystem::temp_directory_path() /
               ("vistrel-grazing-" + std::to_string(getpid()) + (textured ? "-textured" : "-plain")))
{
    constexpr int Columns = 40;
    constexpr int Rows = 45;
    constexpr int TextureSide = 2048;
    const float tilt = 10.0f * 3.14159265f / 180.0f;
    std::filesystem::create_directories(m_folder);

    std::ofstream material(m_folder / "plane.mtl", std::ios::trunc);
    material << "newmtl plane\nKd 0.8 0.8 0.8\n";
    if (textured) {
        material << "map_Kd checker.png\n";
        std::vector<uint8_t> texels(size_t(TextureSide) * TextureSide * 3);
        for (int y = 0; y < TextureSide; ++y) {
            for (int x = 0; x < TextureSide; ++x) {
                uint8_t* texel = &texels[(size_t(y) * TextureSide + x) * 3];
                const bool dark = ((x / 16) + (y / 16)) % 2 == 0;
                texel[0] = uint8_t(dark ? 40 : 220);
                texel[1] = uint8_t(x * 255 / TextureSide);
                texel[2] = uint8_t(y * 255 / TextureSide);
            }
        }
        const std::string picture = (m_folder / "checker.png").string();
        stbi_write_png(picture.c_str(), TextureSide, TextureSide, 3, texels.data(), TextureSide * 3);
    }

    std::ofstream out(model(), std::ios::trunc);
    out << "mtllib plane.mtl\nusemtl plane\n";
    for (int row = 0; row <= Rows; ++row) {
        const float t = float(row) / Rows;
        const float along = -1.0f + 2.0f * t;
        for (int column = 0; column <= Columns; ++column) {
            const float s = float(column) / Columns;
            out << "v " << -1.0f + 2.0f * s << " " << along * std::sin(tilt) << " " << along * std::cos(tilt)
                << "\nvt " << s << " " << t << "\n";
        }
    }
    out << "vn 0 " << std::cos(tilt) << " " << -std::sin(tilt) << "\n";
    const auto corner = [&](int row, int column) {
        const int index = row * (Columns + 1) + column + 1;
        return std::to_string(index) + "/" + std::to_string(index) + "/1";
    };
    for (int row = 0; row < Rows; ++row) {
        for (int column = 0; column < Columns; ++column) {
            out << "f " << corner(row, column) << " " << corner(row, column + 1) << " "
                << corner(row + 1, column + 1) << "\n";
            out << "f " << corner(row, column) << " " << corner(row + 1, column + 1) << " "
                << corner(row + 1, column) << "\n";
        }
    }
}

// The presenter's renderer on its own window and instance, its frames run by the foundation's
// loop as the program runs them.
class Presenter
{
public:
    Presenter()
    {
        const char* extensions[] = {VK_KHR_SURFACE_EXTENSION_NAME,
                                    OxGpuTest::XcbTestWindow::surfaceExtension()};
        VkApplicationInfo application{VK_STRUCTURE_TYPE_APPLICATION_INFO};
        application.apiVersion = VK_API_VERSION_1_2;
        VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
        info.pApplicationInfo = &application;
        info.enabledExtensionCount = 2;
        info.ppEnabledExtensionNames = extensions;
        if (!xWindow.available() || vkCreateInstance(&info, nullptr, &vkInstance) != VK_SUCCESS)
            return;
        manager = std::make_unique<OxGpu::VulkanResourceManager>();
        instance = manager->adoptInstance(vkInstance, {extensions[0], extensions[1]});
        surface = std::make_unique<TestWindowSurface>(xWindow, vkInstance, *manager, instance);
        window = std::make_unique<SurfaceWindow>(Width, Height, instance, *surface);
        camera.aspectRatio = float(Width) / Height;
        renderer = std::make_unique<tvk::lumora::LumoraRenderer>(window.get(), &camera,
                                                                 [](std::string_view, std::any) {});
        renderer->createAspects(std::make_shared<tvk::ModelNavParameters>(),
                                glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
        renderer->setOption("frustum_view_enabled", false);
        renderer->updateCameraView();
        renderer->updateCameraProjection();
    }

    ~Presenter()
    {
        renderer.reset();
        window.reset();
        surface.reset();
        instance = {};
        manager.reset();
        if (vkInstance)
            vkDestroyInstance(vkInstance, nullptr);
    }

    bool ready() const { return renderer != nullptr; }

    // As the shell does after a load: the scene's box in view, the eyes converging on its centre.
    void frameLoadedModel()
    {
        const tvk::qt::SceneFraming framing = tvk::qt::frameScene(
            renderer->sceneCenter(), renderer->sceneExtent(), camera.aspectRatio.get(), 45.0f);
        camera.position = framing.position;
        camera.setViewDirection(renderer->sceneCenter() - framing.position);
        camera.nearPlane = framing.nearPlane;
        camera.farPlane = framing.farPlane;
        camera.convergenceDistance = framing.distance;
        camera.interocularDistance = framing.distance / 30.0f;
        renderer->updateCameraView();
        renderer->updateCameraProjection();
    }

    // Runs the loop until `count` more engine frames have started.
    void frames(int count)
    {
        auto last = renderer->engine().currentFrameStart();
        for (int seen = 0; seen < count;) {
            app.processEvents(0);
            const auto start = renderer->engine().currentFrameStart();
            if (start != last) {
                last = start;
                ++seen;
            }
        }
    }

    OxFoundation::CoreApplication app;
    OxGpuTest::XcbTestWindow xWindow{Width, Height};
    VkInstance vkInstance = VK_NULL_HANDLE;
    std::unique_ptr<OxGpu::VulkanResourceManager> manager;
    OxGpu::Instance instance;
    std::unique_ptr<TestWindowSurface> surface;
    std::unique_ptr<SurfaceWindow> window;
    tvk::StereoCamera camera;
    std::unique_ptr<tvk::lumora::LumoraRenderer> renderer;
};

// One presenter for the whole run, as the program has one: the empty scene first, then the cube.
Presenter& presenter()
{
    static Presenter* made = [] {
        spdlog::set_level(spdlog::level::err);
        std::filesystem::current_path(OX_RUNTIME_DIR);
        return new Presenter;
    }();
    return *made;
}

// The model of `model`, or none for an empty path.
void runPresenter(benchmark::State& state, const std::filesystem::path& model)
{
    Presenter& program = presenter();
    if (!program.ready()) {
        state.SkipWithError("no X display of 1920x1080 or no Vulkan surface");
        return;
    }
    if (!model.empty()) {
        program.renderer->loadModel(model);
        program.renderer->setCursorVisible(false);
        program.frameLoadedModel();
    }
    program.frames(5); // pipelines made, uploads done, both frames in flight
    for (auto _ : state)
        program.frames(1);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_PresenterEmptyScene(benchmark::State& state)
{
    runPresenter(state, {});
}

void BM_PresenterFramedUnitCube(benchmark::State& state)
{
    const std::filesystem::path cube = writeUnitCube();
    runPresenter(state, cube);
    std::filesystem::remove(cube);
}

// Argument 0: untextured, 1: with the 2048x2048 texture.
void BM_PresenterGrazingPlane(benchmark::State& state)
{
    const GrazingPlane plane(state.range(0) != 0);
    runPresenter(state, plane.model());
}

// Seconds vkcube takes to show `frames` frames at the size, start-up included.
double vkcubeSeconds(int frames)
{
    const std::string command = "vkcube --width " + std::to_string(Width) + " --height " +
                                std::to_string(Height) + " --c " + std::to_string(frames) +
                                " >/dev/null 2>&1";
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0)
        return -1;
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_Vkcube(benchmark::State& state)
{
    constexpr int few = 60;
    constexpr int many = 360;
    for (auto _ : state) {
        const double short_ = vkcubeSeconds(few);
        const double long_ = vkcubeSeconds(many);
        if (short_ < 0 || long_ < 0) {
            state.SkipWithError("vkcube (vulkan-tools) did not run");
            return;
        }
        state.SetIterationTime((long_ - short_) / (many - few));
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_Vkcube)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PresenterEmptyScene)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_PresenterFramedUnitCube)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_PresenterGrazingPlane)
    ->ArgName("textured")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

BENCHMARK_MAIN();
