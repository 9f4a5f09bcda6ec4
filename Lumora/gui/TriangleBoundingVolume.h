#pragma once

#include <Lumora/gui/BoundingVolume.h>
#include <Lumora/gui/Octree.h>
#include <Lumora/gui/TriangleVisitor.h>

#include <OxGpu/Enums.h>
#include <bindings/Property.h>
#include <bindings/ScopedConnection.h>

#include <glm/glm.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <thread>
#include <unordered_map>
#include <vector>

namespace Lumora {

class Entity;
class MeshRenderer;

// A bounding volume that answers a ray with the exact triangles of one mesh renderer: one hit
// per triangle the ray meets from its front side (either side with backFaceCulling off), after
// the world sphere let the ray through. A hit's distance is the fraction (0..1) of the ray's
// segment, not a distance in world units. With cacheTriangles the triangles are filed into a
// depth-3 octree over the renderer's extent, and a ray tests only the triangles of the leaves
// its segment crosses; their positions are read from the renderer's vertex data, the one copy
// the mesh keeps.
class TriangleBoundingVolume : public BoundingVolume
{
public:
    // A triangle's vertex numbers, as the visitor reports them.
    struct Corners
    {
        uint32_t a = 0;
        uint32_t b = 0;
        uint32_t c = 0;
    };

    // Files each triangle, by its number in a triangle table, under every leaf whose box meets
    // the triangle's box. Built whole from the table: every leaf's share is counted before it
    // is filled, the leaf cells of a triangle come straight from its box, and both passes run
    // on several threads. Each triangle is filed once whatever side it is hit from.
    class TriangleOctree
    {
    public:
        static constexpr uint32_t Depth = 3;

        // Triangles with a corner outside `positions` or not finite are filed nowhere: no ray
        // can hit them. `threads` 0 lets the octree choose.
        TriangleOctree(const MathUtils::AABB& bounds, std::span<const glm::vec3> positions,
                       std::vector<Corners> triangles, unsigned threads = 0);

        const MathUtils::Octree& octree() const { return m_octree; }
        const Corners& corners(uint32_t triangle) const { return m_triangles[triangle]; }
        size_t triangleCount() const { return m_triangles.size(); }

        // The numbers of every triangle under the node, ascending, each once.
        std::vector<uint32_t> triangles(const MathUtils::Octree::Node* node) const;
        // The leaf's own list, ascending; empty for a leaf holding nothing or any other node.
        std::span<const uint32_t> leafTriangles(const MathUtils::Octree::Node* leaf) const;
        // Calls action(triangle number) for the leaf's triangles that the segment may meet, in
        // leafTriangles order: only whole runs of consecutive triangles that the segment clearly
        // passes by are left out.
        template <typename Action>
        void forEachTriangleNear(const MathUtils::Octree::Node* leaf, const MathUtils::Ray& segment,
                                 const Action& action) const;

    private:
        static constexpr uint32_t LeafCount = 1u << (3 * Depth);

        // A leaf's list splits into runs of a few consecutive triangles, each with a sphere
        // holding all of them, widened by a margin for rounding, so that a ray skips a run
        // with one test. Run data sit in separate arrays, tested several at once.
        struct Runs
        {
            std::vector<uint32_t> begin;
            std::vector<float> centerX, centerY, centerZ, reach;
        };

        int leafIndex(const MathUtils::Octree::Node* node) const;
        std::vector<uint8_t> nearRuns(const Runs& runs, const MathUtils::Ray& segment) const;

        MathUtils::Octree m_octree;
        std::vector<Corners> m_triangles;
        // Leaf i's triangles are m_filed[m_leafBegin[i] .. m_leafBegin[i + 1]).
        std::vector<uint32_t> m_filed;
        std::array<uint32_t, LeafCount + 1> m_leafBegin{};
        std::array<Runs, LeafCount> m_runs;
        std::unordered_map<const MathUtils::Octree::Node*, uint32_t> m_leafIndices;
    };

    // The state of one hit test.
    struct HitTestContext
    {
        glm::mat4 worldMatrix{1.0f};
        MathUtils::Ray worldRay;
        // The world segment's two ends brought into the volume's space, so that a scaling
        // world matrix neither stretches nor shortens the tested stretch.
        MathUtils::Ray localRay;
        Entity* entity = nullptr;
        BoundingVolume* volume = nullptr;
        std::vector<RayHit> hits;

        // Appends the hit of the local segment on the triangle's front side, if any.
        void testTriangle(uint64_t indexA, const glm::vec3& a, uint64_t indexB, const glm::vec3& b,
                          uint64_t indexC, const glm::vec3& c);
    };

    // Collects the walked triangles' vertex numbers into a triangle table, in walk order.
    class CachedTriangleVisitor : public TriangleVisitor
    {
    public:
        CachedTriangleVisitor(OxGpu::PrimitiveTopology topology, std::vector<Corners>& triangles);
        void onTriangle(uint64_t indexA, const glm::vec3& a, uint64_t indexB, const glm::vec3& b,
                        uint64_t indexC, const glm::vec3& c) override;

    private:
        std::vector<Corners>& m_triangles;
    };

    class IntersectTriangleVisitor : public TriangleVisitor
    {
    public:
        IntersectTriangleVisitor(OxGpu::PrimitiveTopology topology, HitTestContext& context,
                                 bool backFaceCulling);
        void onTriangle(uint64_t indexA, const glm::vec3& a, uint64_t indexB, const glm::vec3& b,
                        uint64_t indexC, const glm::vec3& c) override;

    private:
        HitTestContext& m_context;
        bool m_backFaceCulling;
    };

    TriangleBoundingVolume();
    ~TriangleBoundingVolume() override;

    // Only triangle hits, in test order: walk order without the cache, sorted by vertex
    // numbers (of the winding that was hit) with it. Empty without a renderer, when the world
    // sphere is missed, for a ray of infinite length (no fraction of it can be given) and, in
    // the background, while the octree is being built.
    std::vector<RayHit> hitTest(const MathUtils::Ray& ray) override;
    // Bounds from the renderer (zeros without one) and, with cacheTriangles, a new octree: at
    // once, or in the background from the next hit test on.
    virtual void rebuild();
    // Waits for an octree being built in the background (starting it if none is), so that the
    // next hit test uses it; returns without one when no thread can be started for it.
    void finishBuilding();

    // Not watched: a new topology is used by the next rebuild or uncached hit test.
    OxBindings::Property<OxGpu::PrimitiveTopology> topology{OxGpu::PrimitiveTopology::TriangleList};
    OxBindings::Property<bool> cacheTriangles{false};
    // False: every triangle is also taken reversed, so both faces are hit.
    OxBindings::Property<bool> backFaceCulling{true};
    // Not owned; cleared when the renderer is destroyed, so it must not be bound.
    OxBindings::Property<MeshRenderer*> meshRenderer{nullptr};
    // True: the octree is built on other threads, starting with the first hit test after a
    // rebuild, so that neither loading a model nor its first frame waits for it; hit tests
    // find nothing until it is ready, and each tries again to start it while no thread can be
    // started. Not watched: takes effect with the next rebuild.
    OxBindings::Property<bool> buildInBackground{false};

    // Null unless the last rebuild ran with cacheTriangles and its octree is ready.
    const TriangleOctree* octree() const { return m_octree.get(); }

private:
    struct Build;

    void onMeshRendererChanged(MeshRenderer* renderer);
    void startBuilding();
    void startBuildThread();
    void startWaitingBuild();
    void dropBuild();
    void adoptFinishedBuild();

    std::unique_ptr<TriangleOctree> m_octree;
    // A background build waiting for its first hit test, one whose thread could not be started
    // yet, and one in flight.
    bool m_buildPending = false;
    bool m_buildWaitsForThread = false;
    std::shared_ptr<Build> m_build;
    std::thread m_buildThread;
    OxBindings::ScopedConnection m_rendererDestroyedConnection;
    OxBindings::ScopedConnection m_rendererChangedConnection;
};

// ---- template implementation

template <typename Action>
void TriangleBoundingVolume::TriangleOctree::forEachTriangleNear(const MathUtils::Octree::Node* leaf,
                                                                 const MathUtils::Ray& segment,
                                                                 const Action& action) const
{
    const int index = leafIndex(leaf);
    if (index < 0)
        return;
    const Runs& runs = m_runs[size_t(index)];
    const std::vector<uint8_t> near = nearRuns(runs, segment);
    const uint32_t leafEnd = m_leafBegin[size_t(index) + 1];
    for (size_t r = 0; r < near.size(); ++r) {
        if (!near[r])
            continue;
        const uint32_t end = r + 1 < runs.begin.size() ? runs.begin[r + 1] : leafEnd;
        for (uint32_t t = runs.begin[r]; t < end; ++t)
            action(m_filed[t]);
    }
}

} // namespace Lumora
