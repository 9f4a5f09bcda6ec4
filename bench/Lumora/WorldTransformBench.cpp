// World-transform update of a 10,000-entity tree, per frame, after one move: the spatial
// aspect recomputes the subtree under the lowest common ancestor of what changed; the obvious
// alternative recomputes every world matrix of the tree every frame.
#include <Lumora/gui/AspectEngine.h>
#include <Lumora/gui/Entity.h>
#include <Lumora/gui/SpatialAspect.h>
#include <Lumora/gui/SrtTransform.h>

#include <benchmark/benchmark.h>

#include <glm/vec3.hpp>

#include <memory>

using namespace Lumora;

namespace {

// Together with Branching this fixes the tree's shape: levels of 1, 10, 100 and 1000 entities,
// then 8889 in the fifth, which the count cuts short.
constexpr int EntityCount = 10000;
constexpr int Branching = 10;

struct Scene
{
    Scene()
    {
        auto root = std::make_unique<Entity>();
        rootTransform = root->createComponent<SrtTransform>();
        // Breadth-first: every entity gets up to ten children until the count is reached.
        std::vector<Entity*> level{root.get()};
        int count = 1;
        while (count < EntityCount) {
            std::vector<Entity*> next;
            for (Entity* parent : level) {
                // The count is tested here as well as in the outer loop, so creation stops in the
                // middle of a level; the remaining parents get no children.
                for (int i = 0; i < Branching && count < EntityCount; ++i, ++count) {
                    Entity* child = parent->createChildEntity<Entity>();
                    // Overwritten for each child, so it ends up on the last entity created, a
                    // childless one on the deepest level.
                    leafTransform = child->createComponent<SrtTransform>();
                    leafTransform->translation = glm::vec3(static_cast<float>(i), 1.0f, 0.0f);
                    next.push_back(child);
                }
            }
            level = std::move(next);
        }
        // Only ownership moves; the entities stay where they are, so the two transform pointers
        // remain valid.
        engine.setRootEntity(std::move(root));
        // Handles the newly built tree here, so that the timed loops start from an already
        // processed scene.
        spatial->processFrame();
    }

    AspectEngine engine;
    // Initialised from engine, so it must stay declared after it. The engine receives the
    // ownership; this pointer only observes.
    SpatialAspect* spatial = engine.registerAspect(std::make_unique<SpatialAspect>());
    SrtTransform* rootTransform = nullptr;
    SrtTransform* leafTransform = nullptr;
};

// Walks depth first, parent before children, because each child's world matrix needs its parent's.
// An entity without a Transform hands parentWorld on unchanged.
void recomputeAll(Entity* entity, const glm::mat4& parentWorld)
{
    glm::mat4 world = parentWorld;
    if (auto* transform = entity->component<Transform>()) {
        world = parentWorld * transform->localMatrix.get();
        transform->worldMatrix = world;
    }
    for (const auto& child : entity->childEntities())
        recomputeAll(child.get(), world);
}

void nudge(SrtTransform* transform, int frame)
{
    // Alternates x between 1 (odd frames) and 0 (even), so successive calls never write the same
    // value twice.
    transform->translation = glm::vec3(static_cast<float>(frame % 2), 0.0f, 0.0f);
}

void BM_SpatialAspect_RootMove(benchmark::State& state)
{
    Scene scene;
    int frame = 0;
    for (auto _ : state) {
        nudge(scene.rootTransform, ++frame);
        scene.spatial->processFrame();
    }
}

void BM_SpatialAspect_LeafMove(benchmark::State& state)
{
    Scene scene;
    int frame = 0;
    for (auto _ : state) {
        nudge(scene.leafTransform, ++frame);
        scene.spatial->processFrame();
    }
}

void BM_FullRecompute_RootMove(benchmark::State& state)
{
    Scene scene;
    int frame = 0;
    for (auto _ : state) {
        nudge(scene.rootTransform, ++frame);
        // The identity stands in for the root's missing parent.
        recomputeAll(scene.engine.rootEntity(), glm::mat4(1.0f));
    }
}

void BM_FullRecompute_LeafMove(benchmark::State& state)
{
    Scene scene;
    int frame = 0;
    for (auto _ : state) {
        nudge(scene.leafTransform, ++frame);
        recomputeAll(scene.engine.rootEntity(), glm::mat4(1.0f));
    }
}

} // namespace

BENCHMARK(BM_SpatialAspect_RootMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullRecompute_RootMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpatialAspect_LeafMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullRecompute_LeafMove)->Unit(benchmark::kMicrosecond);
