/*
 * Checks the shape of a loose-free octree over a box and the leaves it returns for a line segment.
 * The tree is complete: countNodes walks it from the root, verifies the parent and depth links on
 * the way, and returns totals to compare. The segment tests compare bounds in order, so they also
 * fix the order of the children, which the results follow. Most trees span 0 to 8 on each axis,
 * where depth 3 gives cells of side 1.
 */
#include <Lumora/gui/Octree.h>

#include <gtest/gtest.h>

#include <functional>

using Lumora::MathUtils::AABB;
using Lumora::MathUtils::Octree;
using Lumora::MathUtils::Segment;

namespace {

struct TreeCounts
{
    int nodes = 0;
    int leaves = 0;
};

// Visits the tree depth first. The visitor is a std::function captured by reference so that it can
// call itself.
TreeCounts countNodes(const Octree& tree)
{
    TreeCounts counts;
    std::function<void(const Octree::Node&)> visit = [&](const Octree::Node& node) {
        ++counts.nodes;
        if (node.children.empty()) {
            ++counts.leaves;
            // Depth 0 still splits the root once, so its leaves lie at depth 1.
            EXPECT_EQ(node.depth, tree.maxDepth == 0 ? 1u : tree.maxDepth);
        }
        for (const auto& child : node.children) {
            EXPECT_EQ(child->parent, &node);
            EXPECT_EQ(child->depth, node.depth + 1);
            visit(*child);
        }
    };
    visit(tree.root);
    return counts;
}

AABB unitCell(float x, float y, float z)
{
    return {{x, y, z}, {x + 1, y + 1, z + 1}};
}

std::vector<AABB> boundsOf(const std::vector<const Octree::Node*>& nodes)
{
    std::vector<AABB> result;
    for (const auto* node : nodes)
        result.push_back(node->bounds);
    return result;
}

} // namespace

// Totals add a power of eight per level: depth 2 gives 1 + 8 + 64 = 73 nodes, 64 of them leaves.
struct DepthCase
{
    uint32_t maxDepth;
    int nodes;
    int leaves;
};

class OctreeDepth : public ::testing::TestWithParam<DepthCase>
{
};

TEST_P(OctreeDepth, BuildsTheCompleteTree)
{
    const auto [maxDepth, nodes, leaves] = GetParam();
    const Octree tree({{0, 0, 0}, {8, 8, 8}}, maxDepth);
    const TreeCounts counts = countNodes(tree);
    EXPECT_EQ(counts.nodes, nodes);
    EXPECT_EQ(counts.leaves, leaves);
    EXPECT_EQ(tree.root.parent, nullptr);
    EXPECT_EQ(tree.root.depth, 0u);
}

// The root is split even with depth 0.
INSTANTIATE_TEST_SUITE_P(Cases, OctreeDepth,
                         ::testing::Values(DepthCase{0, 9, 8}, DepthCase{1, 9, 8}, DepthCase{2, 73, 64},
                                           DepthCase{3, 585, 512}));

TEST(Octree, ChildrenFollowTheSplitOrder)
{
    const Octree tree({{0, 0, 0}, {8, 8, 8}}, 1);
    ASSERT_EQ(tree.root.children.size(), 8u);
    // Bit 0: high x; bit 1: LOW z; children 0..3 take the high y half.
    const AABB expected[8] = {
        {{0, 4, 4}, {4, 8, 8}}, {{4, 4, 4}, {8, 8, 8}}, {{0, 4, 0}, {4, 8, 4}}, {{4, 4, 0}, {8, 8, 4}},
        {{0, 0, 4}, {4, 4, 8}}, {{4, 0, 4}, {8, 4, 8}}, {{0, 0, 0}, {4, 4, 4}}, {{4, 0, 0}, {8, 4, 4}},
    };
    // Child 2, for example, has bit 0 clear (low x), bit 1 set (low z) and an index below 4 (high
    // y), which gives (0,4,0) to (4,8,4).
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(tree.root.children[i]->bounds, expected[i]) << "child " << i;
}

TEST(Octree, OddBoundsShareDividingPlanesExactly)
{
    // These bounds have no exact binary form. Siblings must share one computed plane value, since
    // separate calculations could round apart and leave a gap or an overlap, hence the exact
    // comparison.
    const Octree tree({{-1.3f, 0.7f, 2.1f}, {5.9f, 3.3f, 9.7f}}, 2);
    const auto& children = tree.root.children;
    EXPECT_EQ(children[0]->bounds.max.x, children[1]->bounds.min.x);
    EXPECT_EQ(children[0]->bounds.min.y, children[4]->bounds.max.y);
    EXPECT_EQ(children[0]->bounds.min.z, children[2]->bounds.max.z);
}

TEST(OctreeIntersectLine, ColumnComesHighZFirst)
{
    const Octree tree({{0, 0, 0}, {8, 8, 8}}, 3);
    const auto leaves = tree.intersectLine(Segment{{0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 7.5f}});
    std::vector<AABB> expected;
    for (int z = 7; z >= 0; --z)
        expected.push_back(unitCell(0, 0, float(z)));
    EXPECT_EQ(boundsOf(leaves), expected);
    for (const auto* leaf : leaves)
        EXPECT_EQ(leaf->depth, 3u);
}

TEST(OctreeIntersectLine, SegmentOnDividingPlaneTakesBothSides)
{
    const Octree tree({{0, 0, 0}, {8, 8, 8}}, 3);
    // x = 1 is the face between two cells, and touching counts as a hit. Each z level therefore
    // gives two cells, low x first, with the higher z level ahead.
    const auto leaves = tree.intersectLine(Segment{{1, 0.5f, 0.5f}, {1, 0.5f, 1.5f}});
    const std::vector<AABB> expected = {unitCell(0, 0, 1), unitCell(1, 0, 1), unitCell(0, 0, 0),
                                        unitCell(1, 0, 0)};
    EXPECT_EQ(boundsOf(leaves), expected);
}

TEST(OctreeIntersectLine, SlantedSegmentListsItsCellsInWalkOrder)
{
    const Octree tree({{0, 0, 0}, {8, 8, 8}}, 3);
    // Crosses y = 1 at x = 1.5: cells (0,0), (1,0), (1,1), (2,1) of the z 0..1 slab; within each
    // parent the high-y cells come first.
    const auto leaves = tree.intersectLine(Segment{{0.5f, 0.5f, 0.5f}, {2.5f, 1.5f, 0.5f}});
    // Not the order along the segment: the first three cells share the parent spanning x 0 to 2,
    // where high y leads, and cell (2,1) belongs to the next parent.
    EXPECT_EQ(boundsOf(leaves), (std::vector<AABB>{unitCell(1, 1, 0), unitCell(0, 0, 0), unitCell(1, 0, 0),
                                                   unitCell(2, 1, 0)}));
}

TEST(OctreeIntersectLine, MissesAndDepthZero)
{
    const Octree tree({{0, 0, 0}, {8, 8, 8}}, 3);
    EXPECT_TRUE(tree.intersectLine(Segment{{9, 9, 9}, {12, 9, 9}}).empty());
    // Parallel to a face but outside the box.
    EXPECT_TRUE(tree.intersectLine(Segment{{-1, 4, 4}, {-1, 4, 9}}).empty());
    // A line whose infinite extension would hit, but the segment stops short.
    EXPECT_TRUE(tree.intersectLine(Segment{{-5, 4, 4}, {-1, 4, 4}}).empty());

    const Octree flat({{0, 0, 0}, {8, 8, 8}}, 0);
    const auto leaves = flat.intersectLine(Segment{{1, 1, 1}, {2, 2, 2}});
    ASSERT_EQ(leaves.size(), 1u);
    // The query stops at maxDepth, so with depth 0 it returns the root itself although the root
    // has children.
    EXPECT_EQ(leaves[0], &flat.root);
}
