#pragma once

#include <Lumora/gui/BoundingVolume.h>
#include <Lumora/gui/Octree.h>
#include <Lumora/gui/TriangleVisitor.h>

#include <OxGpu/Enums.h>
#include <bindings/Property.h>
#include <bindings/ScopedConnection.h>

#include <glm/glm.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Lumora {

class Entity;
class MeshRenderer;

// A bounding volume that answers a ray with the exact triangles of one mesh renderer: one hit
// per triangle the ray meets from its front side (either side with backFaceCulling off), after
// the world sphere let the ray through. A hit's distance is the fraction (0..1) of the ray's
// segment, not a distance in world units. With cacheTriangles the triangles are filed into a
// depth-3 octree over the renderer's extent at rebuild, and a ray tests only the triangles of
// the leaves its segment crosses.
class TriangleBoundingVolume : public BoundingVolume
{
public:
    struct Triangle
    {
        // Vertex numbers as the visitor reports them; equal numbers mean the same triangle.
        uint64_t index0 = 0;
        uint64_t index1 = 0;
        uint64_t index2 = 0;
        glm::vec3 p0{0.0f};
        glm::vec3 p1{0.0f};
        glm::vec3 p2{0.0f};
    };

    // Files each triangle under every leaf whose box meets the triangle's box.
    class TriangleOctree
    {
    public:
        static constexpr uint32_t Depth = 3;

        explicit TriangleOctree(const MathUtils::AABB& bounds);

        void insert(const Triangle& triangle);
        // Every triangle under the node, sorted by vertex numbers, each once.
        std::vector<Triangle> triangles(const MathUtils::Octree::Node* node) const;
        // The leaf's own list, in insertion order; empty for a leaf holding nothing.
        const std::vector<Triangle>& leafTriangles(const MathUtils::Octree::Node* leaf) const;
        // The leaf's triangles that the segment may meet, in leafTriangles order: only whole
        // runs of consecutive triangles that the segment clearly passes by are left out.
        void forEachTriangleNear(const MathUtils::Octree::Node* leaf, const MathUtils::Ray& segment,
                                 const std::function<void(const Triangle&)>& action) const;

        const MathUtils::Octree& octree() const { return m_octree; }

    private:
        // Besides its list, a leaf splits it into runs of a few consecutive triangles, each
        // with a sphere holding all of them, widened by a margin for rounding, so that a ray
        // skips a run with one test. Run data sits in separate arrays, tested several at once.
        struct Leaf
        {
            void add(const Triangle& triangle);

            std::vector<Triangle> triangles;
            std::vector<uint32_t> runBegin;
            // The spheres of every run but the last, which still grows: its box stands in.
            std::vector<float> centerX, centerY, centerZ, reach;
            MathUtils::AABB lastRunBox;
        };

        MathUtils::Octree m_octree;
        std::unordered_map<const MathUtils::Octree::Node*, Leaf> m_leaves;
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

    class CachedTriangleVisitor : public TriangleVisitor
    {
    public:
        CachedTriangleVisitor(OxGpu::PrimitiveTopology topology, TriangleOctree& octree,
                              bool backFaceCulling);
        void onTriangle(uint64_t indexA, const glm::vec3& a, uint64_t indexB, const glm::vec3& b,
                        uint64_t indexC, const glm::vec3& c) override;

    private:
        TriangleOctree& m_octree;
        bool m_backFaceCulling;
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
    // numbers with it. Empty without a renderer, when the world sphere is missed, and for a ray
    // of infinite length (no fraction of it can be given).
    std::vector<RayHit> hitTest(const MathUtils::Ray& ray) override;
    // Bounds from the renderer (zeros without one) and, with cacheTriangles, a new octree.
    virtual void rebuild();

    // Not watched: a new topology is used by the next rebuild or uncached hit test.
    OxBindings::Property<OxGpu::PrimitiveTopology> topology{OxGpu::PrimitiveTopology::TriangleList};
    OxBindings::Property<bool> cacheTriangles{false};
    // False: every triangle is also taken reversed, so both faces are hit.
    OxBindings::Property<bool> backFaceCulling{true};
    // Not owned; cleared when the renderer is destroyed, so it must not be bound.
    OxBindings::Property<MeshRenderer*> meshRenderer{nullptr};

    // Null unless the last rebuild ran with cacheTriangles.
    const TriangleOctree* octree() const { return m_octree.get(); }

private:
    void onMeshRendererChanged(MeshRenderer* renderer);

    std::unique_ptr<TriangleOctree> m_octree;
    OxBindings::ScopedConnection m_rendererDestroyedConnection;
    OxBindings::ScopedConnection m_rendererChangedConnection;
};

} // namespace Lumora
