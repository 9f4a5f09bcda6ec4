/*
 * Builds a complete octree by recursive halving and finds the leaves a segment touches. The
 * constructor sets the root's box before splitting, since every child box derives from its
 * parent's. A query walks down from the root and drops a whole subtree once its box is separated
 * from the segment.
 */
#include <Lumora/gui/Octree.h>

#include <cmath>

namespace Lumora::MathUtils {

namespace {

// Children share the centre planes exactly, so no gap opens between them. For a box from 0 to 2 on
// each axis, child 5 gets x 1..2, y 0..1 and z 1..2.
void subdivide(Octree::Node& node, uint32_t maxDepth)
{
    const glm::vec3 lo = node.bounds.min;
    const glm::vec3 hi = node.bounds.max;
    const glm::vec3 c = lo + (hi - lo) * 0.5f;
    node.children.reserve(8);
    for (uint32_t i = 0; i < 8; ++i) {
        auto child = std::make_unique<Octree::Node>();
        const bool highX = (i & 1) != 0;
        const bool lowZ = (i & 2) != 0;
        const bool highY = i < 4;
        child->bounds.min = {highX ? c.x : lo.x, highY ? c.y : lo.y, lowZ ? lo.z : c.z};
        child->bounds.max = {highX ? hi.x : c.x, highY ? hi.y : c.y, lowZ ? c.z : hi.z};
        child->depth = node.depth + 1;
        child->parent = &node;
        if (child->depth < maxDepth)
            subdivide(*child, maxDepth);
        // Moving the pointer leaves the node in place, so the parent pointers its children took in
        // the recursion stay valid.
        node.children.push_back(std::move(child));
    }
}

// Separating-axis test of a segment against a box, with every quantity doubled so that no
// centre or half extent has to be formed.
bool segmentOverlapsBox(const Segment& s, const AABB& box)
{
    const glm::vec3 e = box.max - box.min;
    const glm::vec3 m = s.start + s.end - box.min - box.max;
    const glm::vec3 dl = s.end - s.start;
    // With a box from 0 to 2 and a segment from 3 to 5 on one axis, m is 6 against a limit of 4:
    // separated. A segment from 2 to 4 gives 4 against 4 and counts as touching.
    for (int axis = 0; axis < 3; ++axis) {
        if (std::fabs(m[axis]) > e[axis] + std::fabs(dl[axis]))
            return false;
    }
    // The epsilon keeps a segment lying in a box face from being separated by rounding.
    const glm::vec3 a = glm::abs(dl) + glm::vec3(1e-9f);
    if (std::fabs(m.y * dl.z - m.z * dl.y) > e.y * a.z + e.z * a.y)
        return false;
    if (std::fabs(m.z * dl.x - m.x * dl.z) > e.x * a.z + e.z * a.x)
        return false;
    if (std::fabs(m.x * dl.y - m.y * dl.x) > e.x * a.y + e.y * a.x)
        return false;
    return true;
}

void collectLeaves(const Octree::Node& node, uint32_t maxDepth, const Segment& segment,
                   std::vector<const Octree::Node*>& leaves)
{
    if (!segmentOverlapsBox(segment, node.bounds))
        return;
    // Depth decides what a leaf is, not missing children: with maxDepth 0 the root is split all
    // the same, yet is itself the result.
    if (node.depth < maxDepth) {
        for (const auto& child : node.children)
            collectLeaves(*child, maxDepth, segment, leaves);
    } else {
        leaves.push_back(&node);
    }
}

} // namespace

Octree::Octree(const AABB& bounds, uint32_t maxDepth) : maxDepth(maxDepth)
{
    root.bounds = bounds;
    root.depth = 0;
    root.parent = nullptr;
    subdivide(root, maxDepth);
}

std::vector<const Octree::Node*> Octree::intersectLine(const Segment& segment) const
{
    std::vector<const Node*> leaves;
    collectLeaves(root, maxDepth, segment, leaves);
    return leaves;
}

} // namespace Lumora::MathUtils
