// Loading a model of 0.5 to 4 million triangles, as GLB and as OBJ, through the model loader (to
// the finished entity tree, no GPU) against Assimp's ReadFile alone with the same flags, the two
// timed alternately in one run and their ratio printed; what building the picking octree costs
// afterwards (off the load's path); and the peak resident memory each load adds, measured in a
// child process per load.
#include "GridModel.h"

#include <renderer/lumora/MeshLoader.h>

#include <Lumora/gui/Entity.h>
#include <Lumora/gui/LayerManager.h>
#include <Lumora/gui/TriangleBoundingVolume.h>

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr unsigned ImportFlags = aiProcess_Triangulate | aiProcess_GenNormals | aiProcess_FlipUVs;

// What a load needs besides the file: the layers and the renderer's two properties. The working
// directory becomes the run-time folder, where the loader finds its shader pairs.
struct LoaderInputs
{
    LoaderInputs()
    {
        spdlog::set_level(spdlog::level::err);
        std::filesystem::current_path(OX_RUNTIME_DIR);
        for (const char* layer : {"Opaque", "Alpha", "Skybox"})
            layers.addLayer(layer);
    }

    Lumora::LayerManager layers;
    OxBindings::Property<float> evGain{0.0f};
    OxBindings::Property<float> contrast{0.5f};
};

LoaderInputs& inputs()
{
    static LoaderInputs instance;
    return instance;
}

// The models, written once per run into a folder of their own as they are first asked for.
struct Models
{
    Models()
    {
        folder = std::filesystem::temp_directory_path() /
                 ("vistrel-model-loader-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
    }
    ~Models() { std::filesystem::remove_all(folder); }

    // Format 0 is GLB, 1 OBJ.
    std::filesystem::path file(int64_t format, long triangles = 2 * GridSize * GridSize)
    {
        const unsigned side = gridSizeFor(triangles);
        const auto path = folder / ("grid-" + std::to_string(side) + (format == 0 ? ".glb" : ".obj"));
        if (!std::filesystem::exists(path))
            exportGrid(path, format == 0 ? "glb2" : "objnomtl", side);
        return path;
    }

    std::filesystem::path folder;
};

Models& models()
{
    static Models instance;
    return instance;
}

void loadWithAssimp(const std::filesystem::path& file)
{
    Assimp::Importer importer;
    const aiScene* scene = importer.ReadFile(file.string(), ImportFlags);
    if (!scene)
        std::exit(1);
    benchmark::DoNotOptimize(scene->mMeshes[0]->mNumVertices);
}

void loadWithLoader(const std::filesystem::path& file)
{
    uint64_t vertexCount = 0;
    const std::unique_ptr<Lumora::Entity> model = tvk::lumora::MeshLoader::load(
        file, &inputs().layers, &inputs().evGain, &inputs().contrast, vertexCount);
    benchmark::DoNotOptimize(model.get());
}

const char* formatName(int64_t format)
{
    return format == 0 ? "glb" : "obj";
}

double secondsOf(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// range(0): format; range(1): triangles. The iteration time is the loader's; Assimp's import of
// the same file runs just before it in every iteration, and the ratio is of the medians.
void BM_LoaderOverAssimp(benchmark::State& state)
{
    const auto file = models().file(state.range(0), long(state.range(1)));
    inputs();
    std::vector<double> assimp, loader;
    for (auto _ : state) {
        assimp.push_back(secondsOf([&] { loadWithAssimp(file); }));
        loader.push_back(secondsOf([&] { loadWithLoader(file); }));
        state.SetIterationTime(loader.back());
    }
    const unsigned side = gridSizeFor(long(state.range(1)));
    state.counters["triangles"] = 2.0 * side * side;
    state.counters["assimp_ms"] = median(assimp) * 1000.0;
    state.counters["loader_ms"] = median(loader) * 1000.0;
    state.counters["loader_over_assimp"] = median(loader) / median(assimp);
    state.counters["loader_ns_per_triangle"] = median(loader) * 1e9 / (2.0 * side * side);
    state.SetLabel(formatName(state.range(0)));
}

// Filing the model's triangles into the picking octree of its bounding volume: what a load no
// longer waits for.
void BM_PickingOctreeRebuild(benchmark::State& state)
{
    const auto file = models().file(state.range(0));
    uint64_t vertexCount = 0;
    const std::unique_ptr<Lumora::Entity> model = tvk::lumora::MeshLoader::load(
        file, &inputs().layers, &inputs().evGain, &inputs().contrast, vertexCount);
    auto* volume = model->childEntities().at(0)->component<Lumora::TriangleBoundingVolume>();
    for (auto _ : state) {
        volume->rebuild();
        volume->finishBuilding();
    }
    state.SetLabel(formatName(state.range(0)));
}

long statusKiB(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0)
            return std::stol(line.substr(length + 1));
    }
    return -1;
}

constexpr const char* PeakOption = "--peak-of";

// The resident memory one load adds at its peak, in MiB. It is measured in a fresh process
// (this program started again with PeakOption): in this one, memory freed by earlier loads is
// still resident and would be reused unseen.
double peakMiB(const std::filesystem::path& file, bool loader)
{
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "'" + program + "' " + std::string(PeakOption) + " '" + file.string() + "' " +
                                (loader ? "loader" : "assimp");
    FILE* child = popen(command.c_str(), "r");
    if (!child)
        return -1;
    double peak = -1;
    if (std::fscanf(child, "%lf", &peak) != 1)
        peak = -1;
    pclose(child);
    return peak;
}

// The child's side: load once and print the growth of the high-water mark in MiB.
int measurePeak(const std::filesystem::path& file, bool loader)
{
    if (loader)
        inputs();
    const long before = statusKiB("VmRSS:");
    loader ? loadWithLoader(file) : loadWithAssimp(file);
    std::printf("%f\n", (statusKiB("VmHWM:") - before) / 1024.0);
    return 0;
}

void BM_PeakMemory(benchmark::State& state)
{
    const auto file = models().file(state.range(0));
    const bool loader = state.range(1) == 1;
    double peak = 0;
    for (auto _ : state)
        peak = peakMiB(file, loader);
    state.counters["peak_MiB"] = peak;
    state.SetLabel(std::string(formatName(state.range(0))) + (loader ? " loader" : " assimp"));
}

} // namespace

// Format 0 is GLB, 1 OBJ. Loads take up to seconds: a few iterations suffice.
BENCHMARK(BM_LoaderOverAssimp)
    ->ArgsProduct({{0, 1}, {500000, 1000000, 2000000, 4000000}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_PickingOctreeRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PeakMemory)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], PeakOption) == 0)
        return measurePeak(argv[2], std::strcmp(argv[3], "loader") == 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
