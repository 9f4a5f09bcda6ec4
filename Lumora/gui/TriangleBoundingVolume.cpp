#include <Lumora/gui/TriangleBoundingVolume.h>

#include <Lumora/gui/MeshRenderer.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

namespace Lumora {

namespace {

using Triangle = TriangleBoundingVolume::Triangle;
using Node = MathUtils::Octree::Node;

// Triangles per run: long enough that a ray skips most of a leaf in few tests, short enough
// that the run's sphere stays small on a mesh stored in a spatially coherent order.
constexpr uint32_t RunLength = 16;

bool isFinite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float largestMagnitude(const glm::vec3& v)
{
    return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
}

struct RunSphere
{
    glm::vec3 center;
    float reach;
};

RunSphere sphereAround(const MathUtils::AABB& box)
{
    const glm::vec3 center = 0.5f * (box.min + box.max);
    // The relative and absolute widenings dwarf the rounding of both this sphere and the
    // exact triangle test.
    return {center, 1.001f * glm::length(box.max - center) + 1e-5f * largestMagnitude(center)};
}

// Whether the segment comes within reach (plus slack) of the centre; a NaN segment fails the
// comparison, as it fails every triangle test.
bool passesWithin(const MathUtils::Ray& segment, float slack, const glm::vec3& center, float reach)
{
    const glm::vec3 toCenter = center - segment.origin;
    const float along = std::min(std::max(glm::dot(toCenter, segment.direction), 0.0f), segment.length);
    const glm::vec3 offset = toCenter - along * segment.direction;
    const float widened = reach + slack;
    return glm::dot(offset, offset) <= widened * widened;
}

auto vertexNumbers(const Triangle& t)
{
    return std::tie(t.index0, t.index1, t.index2);
}

bool byVertexNumbers(const Triangle& a, const Triangle& b)
{
    return vertexNumbers(a) < vertexNumbers(b);
}

bool sameVertexNumbers(const Triangle& a, const Triangle& b)
{
    return vertexNumbers(a) == vertexNumbers(b);
}

MathUtils::AABB boxOf(const Triangle& t)
{
    return {glm::min(t.p0, glm::min(t.p1, t.p2)), glm::max(t.p0, glm::max(t.p1, t.p2))};
}

Triangle reversed(const Triangle& t)
{
    return {t.index2, t.index1, t.index0, t.p2, t.p1, t.p0};
}

bool isReversedCopy(const Triangle& previous, const Triangle& t)
{
    return t.index0 == previous.index2 && t.index1 == previous.index1 && t.index2 == previous.index0 &&
           t.p0 == previous.p2 && t.p1 == previous.p1 && t.p2 == previous.p0;
}

template <typename LeafAction>
void forEachLeafMeeting(const Node& node, uint32_t depth, const MathUtils::AABB& box,
                        const LeafAction& action)
{
    if (!node.bounds.intersects(box))
        return;
    if (node.depth < depth) {
        for (const auto& child : node.children)
            forEachLeafMeeting(*child, depth, box, action);
    } else {
        action(node);
    }
}

// The world segment's two ends in the volume's space: the local ray covers exactly the same
// stretch of space, so a hit's fraction of it is the fraction of the world segment as well.
MathUtils::Ray localRayOf(const MathUtils::Ray& ray, const glm::mat4& worldMatrix)
{
    const glm::mat4 inverse = glm::inverse(worldMatrix);
    const glm::vec3 start(inverse * glm::vec4(ray.origin, 1.0f));
    const glm::vec3 end(inverse * glm::vec4(ray.origin + ray.direction * ray.length, 1.0f));
    const glm::vec3 along = end - start;
    const float length = glm::length(along);
    MathUtils::Ray local;
    local.origin = start;
    local.direction = length > 0.0f ? along / length : glm::vec3(0.0f);
    local.length = length;
    return local;
}

// Tests the triangles of the crossed leaves in place. A triangle filed in several crossed
// leaves is tested once per leaf, but only its first hit is kept, and hits come out ordered
// by vertex numbers: the result equals testing the sorted, duplicate-free union of the leaves'
// triangles, without copying and sorting every triangle on the ray's path.
void testCachedTriangles(const TriangleBoundingVolume::TriangleOctree& octree,
                         TriangleBoundingVolume::HitTestContext& context)
{
    struct Found
    {
        Triangle triangle;
        RayHit hit;
    };
    std::vector<Found> found;
    const auto test = [&](const Triangle& t) {
        const size_t before = context.hits.size();
        context.testTriangle(t.index0, t.p0, t.index1, t.p1, t.index2, t.p2);
        if (context.hits.size() != before) {
            found.push_back({t, context.hits.back()});
            context.hits.pop_back();
        }
    };
    for (const Node* leaf : octree.octree().intersectLine(context.localRay.toSegment()))
        octree.forEachTriangleNear(leaf, context.localRay, test);
    std::stable_sort(found.begin(), found.end(),
                     [](const Found& a, const Found& b) { return byVertexNumbers(a.triangle, b.triangle); });
    const Found* previous = nullptr;
    for (const Found& f : found) {
        if (!previous || !sameVertexNumbers(previous->triangle, f.triangle))
            context.hits.push_back(f.hit);
        previous = &f;
    }
}

} // namespace

// ---- TriangleOctree

TriangleBoundingVolume::TriangleOctree::TriangleOctree(const MathUtils::AABB& bounds)
    : m_octree(bounds, Depth), m_leaves(8)
{
}

void TriangleBoundingVolume::TriangleOctree::insert(const Triangle& triangle)
{
    // No ray can hit a triangle with a corner that is not finite, and its box would poison the
    // run it joined: a NaN sphere is passed by every ray, hiding the run's real triangles.
    if (!isFinite(triangle.p0) || !isFinite(triangle.p1) || !isFinite(triangle.p2))
        return;
    forEachLeafMeeting(m_octree.root, m_octree.maxDepth, boxOf(triangle),
                       [&](const Node& leaf) { m_leaves[&leaf].add(triangle); });
}

void TriangleBoundingVolume::TriangleOctree::Leaf::add(const Triangle& triangle)
{
    const MathUtils::AABB box = boxOf(triangle);
    const auto position = static_cast<uint32_t>(triangles.size());
    // A triangle's reversed copy, filed right after it for two-sided picking, always joins
    // its original's run: the run's sphere covers it already. A triangle apart from the run
    // (the mesh went on elsewhere and came back into the leaf) starts a new one rather than
    // swell its sphere.
    const bool reversedCopy = !triangles.empty() && isReversedCopy(triangles.back(), triangle);
    if (runBegin.empty() ||
        (!reversedCopy && (position - runBegin.back() >= RunLength || !lastRunBox.intersects(box)))) {
        if (!runBegin.empty()) {
            const RunSphere sphere = sphereAround(lastRunBox);
            centerX.push_back(sphere.center.x);
            centerY.push_back(sphere.center.y);
            centerZ.push_back(sphere.center.z);
            reach.push_back(sphere.reach);
        }
        runBegin.push_back(position);
        lastRunBox = box;
    }
    triangles.push_back(triangle);
    lastRunBox.min = glm::min(lastRunBox.min, box.min);
    lastRunBox.max = glm::max(lastRunBox.max, box.max);
}

std::vector<Triangle> TriangleBoundingVolume::TriangleOctree::triangles(const Node* node) const
{
    std::vector<Triangle> result;
    if (!node)
        return result;
    const auto collect = [&](const auto& self, const Node& n) -> void {
        if (n.depth < m_octree.maxDepth) {
            for (const auto& child : n.children)
                self(self, *child);
        } else {
            const std::vector<Triangle>& list = leafTriangles(&n);
            result.insert(result.end(), list.begin(), list.end());
        }
    };
    collect(collect, *node);
    std::stable_sort(result.begin(), result.end(), byVertexNumbers);
    result.erase(std::unique(result.begin(), result.end(), sameVertexNumbers), result.end());
    return result;
}

const std::vector<Triangle>& TriangleBoundingVolume::TriangleOctree::leafTriangles(const Node* leaf) const
{
    static const std::vector<Triangle> none;
    const auto it = m_leaves.find(leaf);
    return it == m_leaves.end() ? none : it->second.triangles;
}

void TriangleBoundingVolume::TriangleOctree::forEachTriangleNear(
    const Node* leaf, const MathUtils::Ray& segment, const std::function<void(const Triangle&)>& action) const
{
    const auto it = m_leaves.find(leaf);
    if (it == m_leaves.end())
        return;
    const Leaf& entry = it->second;
    const float slack = 1e-5f * (largestMagnitude(segment.origin) + segment.length);
    const size_t runs = entry.runBegin.size();
    const auto testRun = [&](size_t r) {
        const size_t end = r + 1 < runs ? entry.runBegin[r + 1] : entry.triangles.size();
        for (size_t t = entry.runBegin[r]; t < end; ++t)
            action(entry.triangles[t]);
    };
    // The closed runs are measured a block at a time without branching, so that the loop
    // vectorises.
    const size_t closed = entry.reach.size();
    constexpr size_t Block = 64;
    std::array<bool, Block> near{};
    for (size_t first = 0; first < closed; first += Block) {
        const size_t count = std::min(Block, closed - first);
        for (size_t i = 0; i < count; ++i) {
            const size_t r = first + i;
            near[i] = passesWithin(segment, slack, {entry.centerX[r], entry.centerY[r], entry.centerZ[r]},
                                   entry.reach[r]);
        }
        for (size_t i = 0; i < count; ++i) {
            if (near[i])
                testRun(first + i);
        }
    }
    if (closed < runs) {
        const RunSphere last = sphereAround(entry.lastRunBox);
        if (passesWithin(segment, slack, last.center, last.reach))
            testRun(closed);
    }
}

// ---- HitTestContext

void TriangleBoundingVolume::HitTestContext::testTriangle(uint64_t, const glm::vec3& a, uint64_t,
                                                          const glm::vec3& b, uint64_t, const glm::vec3& c)
{
    float t = 0.0f;
    const auto weights = MathUtils::segmentTriangleIntersection(localRay, a, b, c, t);
    if (!weights)
        return;
    const glm::vec3 local = weights->x * a + weights->y * b + weights->z * c;
    const glm::vec3 world(worldMatrix * glm::vec4(local, 1.0f));
    hits.push_back(RayHit{entity, volume, t, world, 0, 0, -1});
}

// ---- Visitors

TriangleBoundingVolume::CachedTriangleVisitor::CachedTriangleVisitor(OxGpu::PrimitiveTopology topology,
                                                                     TriangleOctree& octree,
                                                                     bool backFaceCulling)
    : TriangleVisitor(topology), m_octree(octree), m_backFaceCulling(backFaceCulling)
{
}

void TriangleBoundingVolume::CachedTriangleVisitor::onTriangle(uint64_t indexA, const glm::vec3& a,
                                                               uint64_t indexB, const glm::vec3& b,
                                                               uint64_t indexC, const glm::vec3& c)
{
    const Triangle triangle{indexA, indexB, indexC, a, b, c};
    m_octree.insert(triangle);
    if (!m_backFaceCulling)
        m_octree.insert(reversed(triangle));
}

TriangleBoundingVolume::IntersectTriangleVisitor::IntersectTriangleVisitor(OxGpu::PrimitiveTopology topology,
                                                                           HitTestContext& context,
                                                                           bool backFaceCulling)
    : TriangleVisitor(topology), m_context(context), m_backFaceCulling(backFaceCulling)
{
}

void TriangleBoundingVolume::IntersectTriangleVisitor::onTriangle(uint64_t indexA, const glm::vec3& a,
                                                                  uint64_t indexB, const glm::vec3& b,
                                                                  uint64_t indexC, const glm::vec3& c)
{
    m_context.testTriangle(indexA, a, indexB, b, indexC, c);
    if (!m_backFaceCulling)
        m_context.testTriangle(indexC, c, indexB, b, indexA, a);
}

// ---- TriangleBoundingVolume

TriangleBoundingVolume::TriangleBoundingVolume()
{
    cacheTriangles.valueChanged().connect([this](const bool&) { rebuild(); });
    backFaceCulling.valueChanged().connect([this](const bool&) { rebuild(); });
    meshRenderer.valueChanged().connect(
        [this](MeshRenderer* const& renderer) { onMeshRendererChanged(renderer); });
}

TriangleBoundingVolume::~TriangleBoundingVolume() = default;

void TriangleBoundingVolume::onMeshRendererChanged(MeshRenderer* renderer)
{
    m_rendererChangedConnection = OxBindings::ConnectionHandle();
    m_rendererDestroyedConnection = OxBindings::ConnectionHandle();
    if (renderer) {
        m_rendererChangedConnection = renderer->changed.connect([this](MeshRenderer*) { rebuild(); });
        m_rendererDestroyedConnection =
            renderer->aboutToBeDestroyed.connect([this](MeshRenderer*) { meshRenderer = nullptr; });
    }
    rebuild();
}

void TriangleBoundingVolume::rebuild()
{
    m_octree.reset();
    MeshRenderer* const renderer = meshRenderer.get();
    if (!renderer) {
        localSphere = MathUtils::Sphere{};
        localAABB = MathUtils::AABB{};
        return;
    }
    const MeshRenderer::GeometryBounds bounds = renderer->geometryBounds();
    localSphere = bounds.sphere;
    localAABB = bounds.box;
    if (cacheTriangles.get()) {
        auto octree = std::make_unique<TriangleOctree>(bounds.box);
        CachedTriangleVisitor visitor(topology.get(), *octree, backFaceCulling.get());
        visitor.visit(renderer);
        m_octree = std::move(octree);
    }
}

std::vector<RayHit> TriangleBoundingVolume::hitTest(const MathUtils::Ray& ray)
{
    MeshRenderer* const renderer = meshRenderer.get();
    if (!renderer || BoundingVolume::hitTest(ray).empty() || !std::isfinite(ray.length))
        return {};

    HitTestContext context;
    context.worldMatrix = worldMatrix.get();
    context.worldRay = ray;
    context.localRay = localRayOf(ray, context.worldMatrix);
    context.entity = entity.get();
    context.volume = this;

    if (cacheTriangles.get()) {
        if (m_octree)
            testCachedTriangles(*m_octree, context);
    } else {
        IntersectTriangleVisitor visitor(topology.get(), context, backFaceCulling.get());
        visitor.visit(renderer);
    }
    return std::move(context.hits);
}

} // namespace Lumora
