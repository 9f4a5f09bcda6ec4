#pragma once

#include <Lumora/gui/MathUtils.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Lumora::MathUtils {

// A box split into eight equal children, recursively, down to maxDepth; built completely up
// front so that queries allocate only their result. Node addresses stay stable for the
// octree's lifetime (callers key maps by node pointer), hence neither copyable nor movable.
class Octree
{
public:
    struct Node
    {
        AABB bounds;
        uint32_t depth = 0;
        Node* parent = nullptr;
        // Empty or eight. Child i takes the high x half when bit 0 is set, the LOW z half when
        // bit 1 is set, and the high y half for i < 4.
        std::vector<std::unique_ptr<Node>> children;
    };

    Octree(const AABB& bounds, uint32_t maxDepth);
    Octree(const Octree&) = delete;
    Octree& operator=(const Octree&) = delete;

    // The leaves whose boxes the segment overlaps, depth first in split order; with maxDepth 0
    // the root alone.
    std::vector<const Node*> intersectLine(const Segment& segment) const;

    Node root;
    uint32_t maxDepth = 0;
};

} // namespace Lumora::MathUtils
