// One picking ray against a two-million-triangle mesh, tested triangle by triangle and through
// the triangle octree, and what building the octree costs. Run in a Release build.
#include <Lumora/gui/Material.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/MeshGenerators.h>
#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/ShaderProgram.h>
#include <Lumora/gui/TriangleBoundingVolume.h>

#include <benchmark/benchmark.h>

#include <glm/gtc/matrix_transform.hpp>

#include <random>
#include <vector>

namespace {

// The position input of the generated vertices, as a reflected vertex shader would list it.
class PositionProgram : public Lumora::ShaderProgram
{
public:
    PositionProgram() { m_attributes = {{0, 106, "vertexPosition", ""}}; }
    bool loadShader() override { return true; }
};

// A latitude-longitude sphere of radius 1 with 1000 rings of 1000 slices: 1 002 001 vertices
// and 2 000 000 triangles, as a loaded model mesh would hold them.
struct Scene
{
    Scene()
    {
        Lumora::MeshGenerators::createSphereMesh(&mesh, 1000, 1000, 1.0f, glm::mat4(1.0f));
        material.shaderProgram = &program;
        renderer.mesh = &mesh;
        renderer.material = &material;

        // Rays from all around toward points near the centre, long enough to leave the sphere.
        std::mt19937 random(1);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        for (int i = 0; i < 64; ++i) {
            glm::vec3 from(unit(random), unit(random), unit(random));
            from = glm::normalize(from) * 3.0f;
            const glm::vec3 to = glm::vec3(unit(random), unit(random), unit(random)) * 0.5f;
            rays.push_back({from, glm::normalize(to - from), 6.0f});
        }
    }

    static Scene& instance()
    {
        static Scene scene;
        return scene;
    }

    Lumora::Mesh mesh;
    PositionProgram program;
    Lumora::Material material;
    Lumora::MeshRenderer renderer;
    std::vector<Lumora::MathUtils::Ray> rays;
};

// The model loader's volumes test both faces; range(0) = 1 tests the front faces only.
void pick(benchmark::State& state, bool cached)
{
    Scene& scene = Scene::instance();
    Lumora::TriangleBoundingVolume volume;
    volume.backFaceCulling = state.range(0) != 0;
    volume.cacheTriangles = cached;
    volume.meshRenderer = &scene.renderer;
    size_t ray = 0;
    size_t hits = 0;
    for (auto _ : state) {
        const auto result = volume.hitTest(scene.rays[ray++ % scene.rays.size()]);
        hits += result.size();
        benchmark::DoNotOptimize(result.data());
    }
    state.counters["hits/ray"] = double(hits) / double(state.iterations());
}

void PickWithoutOctree(benchmark::State& state)
{
    pick(state, false);
}
BENCHMARK(PickWithoutOctree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void PickWithOctree(benchmark::State& state)
{
    pick(state, true);
}
BENCHMARK(PickWithOctree)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A rebuild with the cache on: the bounds from the data, then every triangle filed (twice,
// reversed as well, with range(0) = 0).
void BuildOctree(benchmark::State& state)
{
    Scene& scene = Scene::instance();
    Lumora::TriangleBoundingVolume volume;
    volume.backFaceCulling = state.range(0) != 0;
    volume.cacheTriangles = true;
    volume.meshRenderer = &scene.renderer;
    for (auto _ : state) {
        volume.rebuild();
        benchmark::DoNotOptimize(volume.octree());
    }
}
BENCHMARK(BuildOctree)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
