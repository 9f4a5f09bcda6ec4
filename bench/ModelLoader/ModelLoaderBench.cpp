// Loading a two-million-triangle model, as GLB and as OBJ, through the model loader (to the
// finished entity tree, no GPU) against Assimp's ReadFile alone with the same flags; the share
// of a load that is the engine's picking octree; and the peak resident memory each load adds,
// measured in a child process per load.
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

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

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

// The two models, written once per run into a folder of their own.
struct Models
{
    Models()
    {
        folder = std::filesystem::temp_directory_path() /
                 ("vistrel-model-loader-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        exportGrid(file(0), "glb2");
        exportGrid(file(1), "objnomtl");
    }
    ~Models() { std::filesystem::remove_all(folder); }

    // Format 0 is GLB, 1 OBJ.
    std::filesystem::path file(int64_t format) const
    {
        return folder / (format == 0 ? "grid.glb" : "grid.obj");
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

void BM_AssimpReadFile(benchmark::State& state)
{
    const auto file = models().file(state.range(0));
    for (auto _ : state)
        loadWithAssimp(file);
    state.SetLabel(formatName(state.range(0)));
}

void BM_MeshLoaderLoad(benchmark::State& state)
{
    const auto file = models().file(state.range(0));
    inputs();
    for (auto _ : state)
        loadWithLoader(file);
    state.SetLabel(formatName(state.range(0)));
}

// The part of a load that is the engine's: filing the model's triangles, both faces of each,
// into the picking octree of its bounding volume.
void BM_PickingOctreeRebuild(benchmark::State& state)
{
    const auto file = models().file(state.range(0));
    uint64_t vertexCount = 0;
    const std::unique_ptr<Lumora::Entity> model = tvk::lumora::MeshLoader::load(
        file, &inputs().layers, &inputs().evGain, &inputs().contrast, vertexCount);
    auto* volume = model->childEntities().at(0)->component<Lumora::TriangleBoundingVolume>();
    for (auto _ : state)
        volume->rebuild();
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
BENCHMARK(BM_AssimpReadFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MeshLoaderLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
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
