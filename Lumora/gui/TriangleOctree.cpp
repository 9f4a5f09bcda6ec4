#include <Lumora/gui/TriangleBoundingVolume.h>

#include <OxUtils/InParts.h>

#include <algorithm>
#include <cmath>

namespace Lumora {

namespace {

using TriangleOctree = TriangleBoundingVolume::TriangleOctree;
using Corners = TriangleBoundingVolume::Corners;
using Node = MathUtils::Octree::Node;

constexpr uint32_t CellsPerAxis = 1u << TriangleOctree::Depth;

// Triangles per run: long enough that a ray skips most of a leaf in few tests, short enough
// that the run's sphere stays small on a mesh stored in a spatially coherent order.
constexpr uint32_t RunLength = 16;

// Fewer triangles than this per thread are not worth a thread.
constexpr size_t TrianglesPerThread = 1u << 15;

float largestMagnitude(const glm::vec3& v)
{
    return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
}

bool isFinite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Leaf cell (x, y, z) -> number x + 8 y + 64 z.
uint32_t cellNumber(uint32_t x, uint32_t y, uint32_t z)
{
    return x + CellsPerAxis * (y + CellsPerAxis * z);
}

// The octree's leaves by cell, and per axis the nine coordinates that bound the cells, taken
// from the leaves themselves so that they are bit for bit the boxes a walk down the tree meets.
struct CellGrid
{
    explicit CellGrid(const MathUtils::Octree& octree) { visit(octree.root, 0, 0, 0, CellsPerAxis); }

    void visit(const Node& node, uint32_t x, uint32_t y, uint32_t z, uint32_t span)
    {
        if (node.children.empty()) {
            leaves[cellNumber(x, y, z)] = &node;
            const uint32_t cell[3] = {x, y, z};
            for (int axis = 0; axis < 3; ++axis) {
                bounds[axis][cell[axis]] = node.bounds.min[axis];
                bounds[axis][cell[axis] + 1] = node.bounds.max[axis];
            }
            return;
        }
        const uint32_t half = span / 2;
        for (uint32_t i = 0; i < node.children.size(); ++i) {
            // Child i takes the high x half for bit 0, the low z half for bit 1, high y for i < 4.
            const uint32_t cx = x + ((i & 1) ? half : 0);
            const uint32_t cy = y + (i < 4 ? half : 0);
            const uint32_t cz = z + ((i & 2) ? 0 : half);
            visit(*node.children[i], cx, cy, cz, half);
        }
    }

    // The cells [first, last] on one axis whose closed intervals meet [lo, hi]; first > last
    // when none does.
    void cellRange(int axis, float lo, float hi, uint32_t& first, uint32_t& last) const
    {
        const auto& b = bounds[axis];
        if (b[0] > hi || b[CellsPerAxis] < lo) {
            first = 1;
            last = 0;
            return;
        }
        first = 0;
        while (first + 1 < CellsPerAxis && b[first + 1] < lo)
            ++first;
        last = CellsPerAxis - 1;
        while (last > 0 && b[last] > hi)
            --last;
    }

    std::array<const Node*, CellsPerAxis * CellsPerAxis * CellsPerAxis> leaves{};
    std::array<std::array<float, CellsPerAxis + 1>, 3> bounds{};
};

// The leaf cells a triangle's box meets, as a range per axis; empty for a triangle that no ray
// can hit.
struct CellBox
{
    uint32_t first[3] = {1, 1, 1};
    uint32_t last[3] = {0, 0, 0};

    template <typename Action> void forEachCell(const Action& action) const
    {
        for (uint32_t z = first[2]; z <= last[2]; ++z)
            for (uint32_t y = first[1]; y <= last[1]; ++y)
                for (uint32_t x = first[0]; x <= last[0]; ++x)
                    action(cellNumber(x, y, z));
    }
};

bool boxOf(const Corners& t, std::span<const glm::vec3> positions, MathUtils::AABB& box)
{
    if (t.a >= positions.size() || t.b >= positions.size() || t.c >= positions.size())
        return false;
    const glm::vec3& p0 = positions[t.a];
    const glm::vec3& p1 = positions[t.b];
    const glm::vec3& p2 = positions[t.c];
    if (!isFinite(p0) || !isFinite(p1) || !isFinite(p2))
        return false;
    box = {glm::min(p0, glm::min(p1, p2)), glm::max(p0, glm::max(p1, p2))};
    return true;
}

CellBox cellsOf(const Corners& t, std::span<const glm::vec3> positions, const CellGrid& grid)
{
    CellBox cells;
    MathUtils::AABB box;
    if (!boxOf(t, positions, box))
        return cells;
    for (int axis = 0; axis < 3; ++axis)
        grid.cellRange(axis, box.min[axis], box.max[axis], cells.first[axis], cells.last[axis]);
    return cells;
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

} // namespace

TriangleOctree::TriangleOctree(const MathUtils::AABB& bounds, std::span<const glm::vec3> positions,
                               std::vector<Corners> triangles, unsigned threads)
    : m_octree(bounds, Depth), m_triangles(std::move(triangles))
{
    const CellGrid grid(m_octree);
    for (uint32_t i = 0; i < LeafCount; ++i)
        m_leafIndices.emplace(grid.leaves[i], i);

    const size_t count = m_triangles.size();
    const unsigned parts = threads == 0 ? OxUtils::partsFor(count, TrianglesPerThread) : threads;

    // Each part counts what it files per leaf; a leaf's list then holds the parts' shares in
    // part order, so that it comes out ascending as if filed one by one.
    std::vector<std::array<uint32_t, LeafCount>> offsets(parts);
    OxUtils::inParts(count, parts, [&](unsigned part, size_t begin, size_t end) {
        auto& counts = offsets[part];
        counts.fill(0);
        for (size_t t = begin; t < end; ++t)
            cellsOf(m_triangles[t], positions, grid).forEachCell([&](uint32_t leaf) { ++counts[leaf]; });
    });
    uint32_t total = 0;
    for (uint32_t leaf = 0; leaf < LeafCount; ++leaf) {
        m_leafBegin[leaf] = total;
        for (auto& share : offsets) {
            const uint32_t n = share[leaf];
            share[leaf] = total;
            total += n;
        }
    }
    m_leafBegin[LeafCount] = total;
    m_filed.resize(total);
    OxUtils::inParts(count, parts, [&](unsigned part, size_t begin, size_t end) {
        auto& next = offsets[part];
        for (size_t t = begin; t < end; ++t)
            cellsOf(m_triangles[t], positions, grid).forEachCell([&](uint32_t leaf) {
                m_filed[next[leaf]++] = uint32_t(t);
            });
    });

    // A triangle apart from the current run (the mesh went on elsewhere and came back into the
    // leaf) starts a new one rather than swell the run's sphere.
    OxUtils::inParts(LeafCount, parts, [&](unsigned, size_t first, size_t last) {
        for (size_t leaf = first; leaf < last; ++leaf) {
            Runs& runs = m_runs[leaf];
            MathUtils::AABB runBox;
            const auto close = [&] {
                const RunSphere sphere = sphereAround(runBox);
                runs.centerX.push_back(sphere.center.x);
                runs.centerY.push_back(sphere.center.y);
                runs.centerZ.push_back(sphere.center.z);
                runs.reach.push_back(sphere.reach);
            };
            for (uint32_t i = m_leafBegin[leaf]; i < m_leafBegin[leaf + 1]; ++i) {
                MathUtils::AABB box;
                boxOf(m_triangles[m_filed[i]], positions, box);
                if (runs.begin.empty() || i - runs.begin.back() >= RunLength || !runBox.intersects(box)) {
                    if (!runs.begin.empty())
                        close();
                    runs.begin.push_back(i);
                    runBox = box;
                }
                runBox.min = glm::min(runBox.min, box.min);
                runBox.max = glm::max(runBox.max, box.max);
            }
            if (!runs.begin.empty())
                close();
        }
    });
}

int TriangleOctree::leafIndex(const Node* node) const
{
    const auto it = m_leafIndices.find(node);
    return it == m_leafIndices.end() ? -1 : int(it->second);
}

std::vector<uint32_t> TriangleOctree::triangles(const Node* node) const
{
    std::vector<uint32_t> result;
    if (!node)
        return result;
    const auto collect = [&](const auto& self, const Node& n) -> void {
        if (!n.children.empty()) {
            for (const auto& child : n.children)
                self(self, *child);
        } else {
            const auto list = leafTriangles(&n);
            result.insert(result.end(), list.begin(), list.end());
        }
    };
    collect(collect, *node);
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

std::span<const uint32_t> TriangleOctree::leafTriangles(const Node* leaf) const
{
    const int index = leafIndex(leaf);
    if (index < 0)
        return {};
    const uint32_t begin = m_leafBegin[size_t(index)];
    return std::span(m_filed).subspan(begin, m_leafBegin[size_t(index) + 1] - begin);
}

std::vector<uint8_t> TriangleOctree::nearRuns(const Runs& runs, const MathUtils::Ray& segment) const
{
    const float slack = 1e-5f * (largestMagnitude(segment.origin) + segment.length);
    // Measured without branching, so that the loop vectorises.
    std::vector<uint8_t> near(runs.reach.size());
    for (size_t r = 0; r < near.size(); ++r)
        near[r] =
            passesWithin(segment, slack, {runs.centerX[r], runs.centerY[r], runs.centerZ[r]}, runs.reach[r]);
    return near;
}

} // namespace Lumora
