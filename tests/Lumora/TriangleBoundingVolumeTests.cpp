#include <Lumora/gui/AspectEngine.h>
#include <Lumora/gui/Entity.h>
#include <Lumora/gui/MeshGenerators.h>
#include <Lumora/gui/SpatialAspect.h>
#include <Lumora/gui/SrtTransform.h>
#include <Lumora/gui/TriangleBoundingVolume.h>

#include "LogCapture.h"
#include "PositionRenderer.h"

#include <tests/OxUtils/HelperStartFailure.h>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <tuple>

using namespace Lumora;
using Ray = MathUtils::Ray;

namespace {

// One triangle in the z = 0 plane whose own normal (p1 - p0) x (p2 - p0) is +z: rays moving
// along +z meet its front.
const std::vector<glm::vec3> OneTriangle{{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}};

Ray upward(glm::vec3 origin, float length)
{
    return {origin, glm::vec3(0, 0, 1), length};
}

Ray downward(glm::vec3 origin, float length)
{
    return {origin, glm::vec3(0, 0, -1), length};
}

void expectNear(const glm::vec3& actual, const glm::vec3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// A volume over a renderer, uncached or cached as the test parameter says.
class TriangleVolumeTest : public ::testing::TestWithParam<bool>
{
protected:
    void use(PositionRenderer& renderer)
    {
        volume.meshRenderer = &renderer.renderer;
        volume.cacheTriangles = GetParam();
    }

    TriangleBoundingVolume volume;
    PositionRenderer scene{OneTriangle};
};

std::string cachedOrNot(const ::testing::TestParamInfo<bool>& info)
{
    return info.param ? "Cached" : "Uncached";
}

} // namespace

TEST(TriangleBoundingVolume, Defaults)
{
    TriangleBoundingVolume volume;
    EXPECT_EQ(volume.topology.get(), OxGpu::PrimitiveTopology::TriangleList);
    EXPECT_FALSE(volume.cacheTriangles.get());
    EXPECT_TRUE(volume.backFaceCulling.get());
    EXPECT_EQ(volume.meshRenderer.get(), nullptr);
    EXPECT_EQ(volume.octree(), nullptr);

    volume.cacheTriangles = true; // rebuilds, but there is nothing to cache
    EXPECT_EQ(volume.octree(), nullptr);
    EXPECT_EQ(volume.localAABB.get(), MathUtils::AABB{});
    EXPECT_EQ(volume.localSphere.get(), MathUtils::Sphere{});
    EXPECT_TRUE(volume.hitTest(upward({0, 0, -1}, 10)).empty());
}

TEST_P(TriangleVolumeTest, HitsTheFrontWithItsSegmentFractionAndWorldPoint)
{
    Entity entity;
    auto* owned = entity.addComponent(std::make_unique<TriangleBoundingVolume>());
    owned->meshRenderer = &scene.renderer;
    owned->cacheTriangles = GetParam();
    owned->worldMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0));
    EXPECT_EQ(owned->localAABB.get(), (MathUtils::AABB{{-1, -1, 0}, {1, 1, 0}}));
    EXPECT_FLOAT_EQ(owned->localSphere.get().radius, std::sqrt(2.0f));

    // Through the local point (-0.5, -0.25, 0): weights 0.375, 0.25, 0.375.
    const auto hits = owned->hitTest(upward({9.5f, -0.25f, -1}, 2));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].entity, &entity);
    EXPECT_EQ(hits[0].volume, owned);
    EXPECT_FLOAT_EQ(hits[0].distance, 0.5f);
    expectNear(hits[0].position, {9.5f, -0.25f, 0});
    EXPECT_EQ(std::tie(hits[0].reserved0, hits[0].reserved1, hits[0].reserved2), std::make_tuple(0u, 0u, -1));
}

TEST_P(TriangleVolumeTest, TheBackIsHitOnlyWithoutBackFaceCulling)
{
    use(scene);
    const Ray fromAbove = downward({-0.5f, -0.5f, 1}, 4);
    EXPECT_TRUE(volume.hitTest(fromAbove).empty());

    volume.backFaceCulling = false;
    const auto hits = volume.hitTest(fromAbove);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_FLOAT_EQ(hits[0].distance, 0.25f);
    expectNear(hits[0].position, {-0.5f, -0.5f, 0});
    // The front still gives exactly one hit.
    EXPECT_EQ(volume.hitTest(upward({-0.5f, -0.5f, -1}, 4)).size(), 1u);
}

TEST_P(TriangleVolumeTest, TheRayEndsAtItsLength)
{
    use(scene);
    EXPECT_TRUE(volume.hitTest(upward({0, 0, -1}, 0.999f)).empty());
    const auto atTheEnd = volume.hitTest(upward({-0.5f, -0.5f, -1}, 1.0f));
    ASSERT_EQ(atTheEnd.size(), 1u);
    EXPECT_FLOAT_EQ(atTheEnd[0].distance, 1.0f);
    // Starting on the triangle: distance 0.
    const auto atTheStart = volume.hitTest(upward({-0.5f, -0.5f, 0}, 1.0f));
    ASSERT_EQ(atTheStart.size(), 1u);
    EXPECT_FLOAT_EQ(atTheStart[0].distance, 0.0f);
    // A ray with no end has no fraction to report.
    EXPECT_TRUE(volume.hitTest(upward({-0.5f, -0.5f, -1}, std::numeric_limits<float>::infinity())).empty());
}

TEST_P(TriangleVolumeTest, AScalingWorldMatrixKeepsTheRayToItsWorldLength)
{
    use(scene);
    volume.worldMatrix = glm::scale(glm::mat4(1.0f), glm::vec3(2.0f));

    // Enters the world sphere but ends at z -1.5, short of the scaled triangle at z 0. Were
    // the local ray kept at 8.5 local units (17 world units), it would reach the triangle.
    EXPECT_TRUE(volume.hitTest(upward({-1, -1, -10}, 8.5f)).empty());

    const auto hits = volume.hitTest(upward({-1, -1, -10}, 20));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_FLOAT_EQ(hits[0].distance, 0.5f); // 0.5 of 20 world units
    expectNear(hits[0].position, {-1, -1, 0});
}

TEST_P(TriangleVolumeTest, RotatedAndStretchedWorldMatrix)
{
    use(scene);
    // Local +z becomes world -x, local x is stretched by 3, then moved by (5, 0, 0).
    glm::mat4 world = glm::translate(glm::mat4(1.0f), glm::vec3(5, 0, 0));
    world = glm::rotate(world, glm::radians(-90.0f), glm::vec3(0, 1, 0));
    world = glm::scale(world, glm::vec3(3, 1, 1));
    volume.worldMatrix = world;

    // Local point (-0.5, -0.5, 0) lies at world (5, -0.5, -1.5); rays along world -x (local +z)
    // meet the front.
    const glm::vec3 target(world * glm::vec4(-0.5f, -0.5f, 0, 1));
    const glm::vec3 localUp = glm::normalize(glm::vec3(world * glm::vec4(0, 0, 1, 0)));
    const Ray ray{target - 3.0f * localUp, localUp, 4};
    const auto hits = volume.hitTest(ray);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NEAR(hits[0].distance, 0.75f, 1e-5f);
    expectNear(hits[0].position, target);
}

TEST_P(TriangleVolumeTest, AMissedWorldSphereSkipsTheTriangles)
{
    use(scene);
    const Ray ray = upward({-0.5f, -0.5f, -1}, 4);
    ASSERT_EQ(volume.hitTest(ray).size(), 1u);

    // Same triangle, but the renderer claims an extent far away: the coarse sphere test
    // decides and the triangle is never looked at.
    scene.renderer.geometryExtentMin = glm::vec3(100, 100, 100);
    scene.renderer.geometryExtentMax = glm::vec3(101, 101, 101);
    volume.rebuild();
    EXPECT_TRUE(volume.hitTest(ray).empty());
}

TEST_P(TriangleVolumeTest, StripsAndFansArePickedThroughTheTopology)
{
    // A quad as a strip: (0,1,2) and (1,2,3), the second with its own normal -z.
    PositionRenderer quad({{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}, {1, 1, 0}});
    volume.topology = OxGpu::PrimitiveTopology::TriangleStrip;
    use(quad);
    EXPECT_EQ(volume.hitTest(upward({-0.5f, -0.5f, -1}, 4)).size(), 1u);
    EXPECT_EQ(volume.hitTest(downward({0.5f, 0.5f, 1}, 4)).size(), 1u);
    EXPECT_TRUE(volume.hitTest(upward({0.5f, 0.5f, -1}, 4)).empty());
}

INSTANTIATE_TEST_SUITE_P(TriangleBoundingVolume, TriangleVolumeTest, ::testing::Bool(), cachedOrNot);

// ---- Cached results equal uncached ones

namespace {

struct HitKey
{
    float distance;
    glm::vec3 position;
};

std::vector<HitKey> sortedKeys(const std::vector<RayHit>& hits)
{
    std::vector<HitKey> keys;
    for (const RayHit& hit : hits)
        keys.push_back({hit.distance, hit.position});
    // Hits on a shared edge tie in distance: the position decides their order.
    std::sort(keys.begin(), keys.end(), [](const HitKey& a, const HitKey& b) {
        return std::tie(a.distance, a.position.x, a.position.y, a.position.z) <
               std::tie(b.distance, b.position.x, b.position.y, b.position.z);
    });
    return keys;
}

} // namespace

TEST(TriangleBoundingVolume, CachedHitsEqualUncachedHits)
{
    Mesh mesh;
    ASSERT_TRUE(MeshGenerators::createSphereMesh(
        &mesh, 24, 32, 2.0f, glm::translate(glm::mat4(1.0f), glm::vec3(0.3f, -0.2f, 0.1f))));
    PositionRenderer scene({});
    scene.renderer.mesh = &mesh;

    TriangleBoundingVolume uncached, cached;
    uncached.meshRenderer = &scene.renderer;
    cached.meshRenderer = &scene.renderer;
    cached.cacheTriangles = true;
    const glm::mat4 world = glm::rotate(glm::scale(glm::mat4(1.0f), glm::vec3(1.5f, 0.5f, 2.0f)), 0.7f,
                                        glm::normalize(glm::vec3(1, 2, 3)));
    uncached.worldMatrix = world;
    cached.worldMatrix = world;

    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-4.0f, 4.0f);
    size_t hitsSeen = 0;
    for (const bool culling : {true, false}) {
        uncached.backFaceCulling = culling;
        cached.backFaceCulling = culling;
        for (int i = 0; i < 200; ++i) {
            const glm::vec3 from(coordinate(random), coordinate(random), coordinate(random));
            const glm::vec3 to(coordinate(random) * 0.3f, coordinate(random) * 0.3f,
                               coordinate(random) * 0.3f);
            const Ray ray{from, glm::normalize(to - from), 2.0f * glm::length(to - from)};
            const auto expected = sortedKeys(uncached.hitTest(ray));
            const auto actual = sortedKeys(cached.hitTest(ray));
            ASSERT_EQ(actual.size(), expected.size()) << "ray " << i << " culling " << culling;
            for (size_t h = 0; h < expected.size(); ++h) {
                EXPECT_EQ(actual[h].distance, expected[h].distance);
                EXPECT_EQ(actual[h].position, expected[h].position);
            }
            hitsSeen += expected.size();
        }
    }
    EXPECT_GT(hitsSeen, 100u); // the rays did meet the sphere
}

TEST(TriangleBoundingVolume, CachedHitsComeOrderedByVertexNumbers)
{
    // Three stacked triangles listed top first; the cache reports them by vertex numbers.
    std::vector<glm::vec3> stacked;
    for (float z : {2.0f, 1.0f, 0.0f}) {
        for (const glm::vec3& p : OneTriangle)
            stacked.push_back(p + glm::vec3(0, 0, z));
    }
    PositionRenderer scene(stacked, {6, 7, 8, 3, 4, 5, 0, 1, 2});
    TriangleBoundingVolume volume;
    volume.meshRenderer = &scene.renderer;
    const Ray ray = upward({-0.5f, -0.5f, -1}, 4);
    const auto walkOrder = volume.hitTest(ray);
    ASSERT_EQ(walkOrder.size(), 3u);
    EXPECT_FLOAT_EQ(walkOrder[0].distance, 0.25f);
    EXPECT_FLOAT_EQ(walkOrder[2].distance, 0.75f);

    volume.cacheTriangles = true;
    const auto sorted = volume.hitTest(ray);
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_FLOAT_EQ(sorted[0].distance, 0.75f);
    EXPECT_FLOAT_EQ(sorted[1].distance, 0.5f);
    EXPECT_FLOAT_EQ(sorted[2].distance, 0.25f);
}

TEST(TriangleBoundingVolume, ATriangleInSeveralCrossedLeavesIsHitOnce)
{
    // The extent is flat, so every leaf is; the triangle covers the whole extent and a ray
    // along z crosses all eight layers of leaves at the hit point, each of which holds it.
    PositionRenderer scene(OneTriangle);
    TriangleBoundingVolume volume;
    volume.meshRenderer = &scene.renderer;
    volume.cacheTriangles = true;
    const Ray ray = upward({-0.5f, -0.5f, -1}, 4);

    const auto& octree = *volume.octree();
    size_t leavesHoldingIt = 0;
    for (const auto* leaf : octree.octree().intersectLine(ray.toSegment()))
        leavesHoldingIt += octree.leafTriangles(leaf).size();
    ASSERT_GT(leavesHoldingIt, 1u);
    EXPECT_EQ(volume.hitTest(ray).size(), 1u);
}

// ---- Rebuilding

TEST(TriangleBoundingVolume, RebuildsOnItsSettingsAndTheRenderersChanges)
{
    PositionRenderer scene(OneTriangle);
    TriangleBoundingVolume volume;
    volume.meshRenderer = &scene.renderer;
    EXPECT_EQ(volume.octree(), nullptr);

    volume.cacheTriangles = true;
    const auto* first = volume.octree();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->triangles(&first->octree().root), std::vector<uint32_t>{0});

    // The topology alone rebuilds nothing: a point list would leave the octree empty.
    volume.topology = OxGpu::PrimitiveTopology::PointList;
    ASSERT_NE(volume.octree(), nullptr);
    EXPECT_EQ(volume.octree()->triangles(&volume.octree()->octree().root).size(), 1u);
    volume.topology = OxGpu::PrimitiveTopology::TriangleList;

    // Both faces are hit through the one filed winding, as the visitor reported it.
    volume.backFaceCulling = false;
    ASSERT_NE(volume.octree(), nullptr);
    EXPECT_EQ(volume.octree()->triangles(&volume.octree()->octree().root), std::vector<uint32_t>{0});
    const auto& corners = volume.octree()->corners(0);
    EXPECT_EQ(std::tie(corners.a, corners.b, corners.c), std::make_tuple(2u, 1u, 0u));

    // New vertex data reach the volume through the renderer's changed.
    scene.mesh.vertexBuffers.get()[0]->data = toBytes({{0, 0, 0}, {4, 0, 0}, {0, 4, 2}});
    EXPECT_EQ(volume.localAABB.get(), (MathUtils::AABB{{0, 0, 0}, {4, 4, 2}}));
    EXPECT_EQ(volume.localSphere.get().center, glm::vec3(2, 2, 1));

    volume.cacheTriangles = false;
    EXPECT_EQ(volume.octree(), nullptr);
}

TEST(TriangleBoundingVolume, InTheBackgroundTheOctreeComesAfterTheFirstHitTest)
{
    Mesh mesh;
    ASSERT_TRUE(MeshGenerators::createSphereMesh(&mesh, 300, 400, 2.0f, glm::mat4(1.0f)));
    PositionRenderer scene({});
    scene.renderer.mesh = &mesh;
    TriangleBoundingVolume volume;
    volume.buildInBackground = true;
    volume.cacheTriangles = true;
    volume.backFaceCulling = false;
    volume.meshRenderer = &scene.renderer;
    // The bounds are there at once; nothing of the octree is.
    EXPECT_EQ(volume.localAABB.get(), (MathUtils::AABB{glm::vec3(-2.0f), glm::vec3(2.0f)}));
    EXPECT_EQ(volume.octree(), nullptr);

    const Ray ray = upward({0.1f, 0.2f, -5}, 10);
    EXPECT_TRUE(volume.hitTest(ray).empty()) << "no hit until the octree is ready";
    volume.finishBuilding();
    ASSERT_NE(volume.octree(), nullptr);
    const auto hits = volume.hitTest(ray);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_NEAR(std::min(hits[0].position.z, hits[1].position.z), -std::sqrt(4.0f - 0.05f), 1e-2f);

    // A change while a build runs drops it; so does the volume's end.
    EXPECT_TRUE(volume.hitTest(ray).size() == 2u);
    scene.renderer.material = nullptr;
    scene.renderer.material = &scene.material;
    EXPECT_EQ(volume.octree(), nullptr);
    EXPECT_TRUE(volume.hitTest(ray).empty());
    auto ending = std::make_unique<TriangleBoundingVolume>();
    ending->buildInBackground = true;
    ending->cacheTriangles = true;
    ending->meshRenderer = &scene.renderer;
    EXPECT_TRUE(ending->hitTest(ray).empty());
    ending.reset();
    volume.finishBuilding();
    EXPECT_EQ(volume.hitTest(ray).size(), 2u);
}

// A tree that cannot be built, on this thread or in the background, leaves the mesh unpicked with
// a warning instead of ending the program; the next build after a change succeeds.
TEST(TriangleBoundingVolume, AFailedBuildLeavesTheMeshUnpicked)
{
    if (std::thread::hardware_concurrency() < 2)
        GTEST_SKIP() << "one hardware thread: the tree is built without helper threads";
    Mesh mesh;
    ASSERT_TRUE(MeshGenerators::createSphereMesh(&mesh, 300, 400, 2.0f, glm::mat4(1.0f)));
    PositionRenderer scene({});
    scene.renderer.mesh = &mesh;
    const Ray ray = upward({0.1f, 0.2f, -5}, 10);
    for (const bool background : {false, true}) {
        SCOPED_TRACE(background ? "in the background" : "on this thread");
        TriangleBoundingVolume volume;
        volume.buildInBackground = background;
        volume.cacheTriangles = true;
        volume.backFaceCulling = false;
        {
            const LogCapture log(true);
            // In the background the first start is the build's own thread.
            const OxUtilsTest::HelperStartFailure aSortingHelperFails(background ? 2 : 1);
            volume.meshRenderer = &scene.renderer;
            volume.finishBuilding();
            EXPECT_EQ(volume.octree(), nullptr);
            EXPECT_TRUE(volume.hitTest(ray).empty());
            EXPECT_NE(log.text().find("warning: The triangles of a mesh could not be sorted for picking"),
                      std::string::npos)
                << log.text();
        }
        scene.renderer.material = nullptr;
        scene.renderer.material = &scene.material;
        volume.finishBuilding();
        EXPECT_EQ(volume.hitTest(ray).size(), 2u);
    }
}

// Without a thread for the background build the mesh stays unpicked, with one warning however
// often hit tests try again; once a thread starts the mesh is picked.
TEST(TriangleBoundingVolume, ABuildThreadThatCannotStartIsTriedAgain)
{
    PositionRenderer scene(OneTriangle);
    TriangleBoundingVolume volume;
    volume.buildInBackground = true;
    volume.cacheTriangles = true;
    volume.meshRenderer = &scene.renderer;
    const Ray ray = upward({-0.5f, -0.5f, -1}, 2);
    const LogCapture log(true);
    {
        // Nested, the two make the next two starts fail.
        const OxUtilsTest::HelperStartFailure secondStartFails(1);
        const OxUtilsTest::HelperStartFailure firstStartFails(1);
        for (int attempt = 0; attempt < 2; ++attempt) {
            std::vector<RayHit> hits;
            EXPECT_NO_THROW(hits = volume.hitTest(ray));
            EXPECT_TRUE(hits.empty());
        }
        EXPECT_EQ(volume.octree(), nullptr);
        // Each hit test took one failing start, so this one goes through.
        volume.finishBuilding();
        EXPECT_NE(volume.octree(), nullptr);
    }
    EXPECT_EQ(volume.hitTest(ray).size(), 1u);
    const std::string text = log.text();
    const std::string warning = "warning: The triangles of a mesh could not be sorted for picking";
    const size_t first = text.find(warning);
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_EQ(text.find(warning, first + 1), std::string::npos) << text;
}

TEST(TriangleBoundingVolume, ForgetsADestroyedRenderer)
{
    PositionRenderer scene(OneTriangle);
    auto renderer = std::make_unique<MeshRenderer>();
    renderer->mesh = &scene.mesh;
    renderer->material = &scene.material;
    TriangleBoundingVolume volume;
    volume.cacheTriangles = true;
    volume.meshRenderer = renderer.get();
    ASSERT_NE(volume.octree(), nullptr);

    renderer.reset();
    EXPECT_EQ(volume.meshRenderer.get(), nullptr);
    EXPECT_EQ(volume.octree(), nullptr);
    EXPECT_EQ(volume.localAABB.get(), MathUtils::AABB{});
    EXPECT_EQ(volume.localSphere.get(), MathUtils::Sphere{});
    EXPECT_TRUE(volume.hitTest(upward({-0.5f, -0.5f, -1}, 4)).empty());
}

TEST(TriangleBoundingVolume, AReplacedRendererNoLongerRebuildsIt)
{
    PositionRenderer first(OneTriangle), second({{0, 0, 5}, {1, 0, 5}, {0, 1, 5}});
    TriangleBoundingVolume volume;
    volume.meshRenderer = &first.renderer;
    volume.meshRenderer = &second.renderer;
    const MathUtils::AABB box = volume.localAABB.get();
    first.mesh.vertexBuffers.get()[0]->data = toBytes({{7, 7, 7}, {8, 8, 8}, {9, 9, 9}});
    EXPECT_EQ(volume.localAABB.get(), box);
}

TEST(TriangleBoundingVolume, UnreadablePositionsGiveZeroBoundsAndNoHits)
{
    PositionRenderer scene(OneTriangle);
    scene.renderer.triangleParsingEnabled = false;
    TriangleBoundingVolume volume;
    volume.meshRenderer = &scene.renderer;
    EXPECT_EQ(volume.localAABB.get(), MathUtils::AABB{});
    EXPECT_TRUE(volume.hitTest(upward({0, 0, -1}, 4)).empty());
}

// ---- The triangle octree

TEST(TriangleOctree, FilesATriangleUnderEveryLeafItsBoxMeets)
{
    // Leaves are 1 unit wide. The first box touches x = 1 and x = 2 only at faces; the second
    // lies outside the extent, the third has a corner that is not finite, the fourth one past
    // the positions.
    const std::vector<glm::vec3> positions{{1, 0.2f, 0.2f},
                                           {2, 0.2f, 0.2f},
                                           {2, 0.8f, 0.8f},
                                           {9, 9, 9},
                                           {10, 9, 9},
                                           {9, 10, 9},
                                           {0.5f, std::nanf(""), 0.5f}};
    const TriangleBoundingVolume::TriangleOctree octree({{0, 0, 0}, {8, 8, 8}}, positions,
                                                        {{0, 1, 2}, {3, 4, 5}, {0, 1, 6}, {0, 1, 7}});

    size_t leaves = 0;
    for (const auto* leaf : octree.octree().intersectLine({{0, 0.5f, 0.5f}, {8, 0.5f, 0.5f}})) {
        if (!octree.leafTriangles(leaf).empty()) {
            ++leaves;
            EXPECT_GE(leaf->bounds.max.x, 1.0f);
            EXPECT_LE(leaf->bounds.min.x, 2.0f);
        }
    }
    EXPECT_EQ(leaves, 3u); // x in [0,1], [1,2] and [2,3]
    EXPECT_EQ(octree.triangles(&octree.octree().root), std::vector<uint32_t>{0});
    EXPECT_TRUE(octree.triangles(nullptr).empty());
    EXPECT_TRUE(octree.leafTriangles(&octree.octree().root).empty());
}

namespace {

// What a walk down the tree files under each leaf: the reference the direct cell computation
// must match.
std::map<const MathUtils::Octree::Node*, std::vector<uint32_t>>
walkedLeaves(const MathUtils::Octree& tree, const std::vector<glm::vec3>& positions,
             const std::vector<TriangleBoundingVolume::Corners>& triangles)
{
    std::map<const MathUtils::Octree::Node*, std::vector<uint32_t>> filed;
    for (uint32_t t = 0; t < triangles.size(); ++t) {
        const glm::vec3 &a = positions[triangles[t].a], &b = positions[triangles[t].b],
                        &c = positions[triangles[t].c];
        const MathUtils::AABB box{glm::min(a, glm::min(b, c)), glm::max(a, glm::max(b, c))};
        const auto walk = [&](const auto& self, const MathUtils::Octree::Node& node) -> void {
            if (!node.bounds.intersects(box))
                return;
            for (const auto& child : node.children)
                self(self, *child);
            if (node.children.empty())
                filed[&node].push_back(t);
        };
        walk(walk, tree.root);
    }
    return filed;
}

} // namespace

TEST(TriangleOctree, LeavesHoldWhatAWalkDownTheTreeFilesOnAnyNumberOfThreads)
{
    // Corners exactly on the cells' boundaries of an extent whose halves round, and random ones.
    const MathUtils::AABB extent{{-1.3f, 0.1f, -7.7f}, {2.9f, 0.73f, 3.3f}};
    std::vector<glm::vec3> positions;
    std::vector<TriangleBoundingVolume::Corners> triangles;
    const MathUtils::Octree cells(extent, TriangleBoundingVolume::TriangleOctree::Depth);
    std::mt19937 random(9);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    const glm::vec3 cell = (extent.max - extent.min) / 8.0f;
    // Near a leaf's corner, often exactly on it, or anywhere in (and a little beyond) the extent.
    const auto base = [&] {
        if (unit(random) < 0.3f) {
            const MathUtils::Octree::Node* node = &cells.root;
            while (!node->children.empty())
                node = node->children[size_t(unit(random) * 7.99f)].get();
            return unit(random) < 0.5f ? node->bounds.min : node->bounds.max;
        }
        return extent.min - cell +
               (extent.max - extent.min + 2.0f * cell) * glm::vec3(unit(random), unit(random), unit(random));
    };
    const auto near = [&](const glm::vec3& p) {
        return p + cell * glm::vec3(unit(random) < 0.5f ? 0.0f : unit(random) - 0.5f, unit(random) - 0.5f,
                                    unit(random) < 0.5f ? 0.0f : unit(random) - 0.5f);
    };
    // Enough triangles for several threads to share them.
    for (uint32_t t = 0; t < 300000; ++t) {
        const auto first = uint32_t(positions.size());
        const glm::vec3 p = base();
        positions.insert(positions.end(), {p, near(p), near(p)});
        triangles.push_back({first, first + 1, first + 2});
    }
    for (const unsigned threads : {1u, 3u, 8u}) {
        const TriangleBoundingVolume::TriangleOctree octree(extent, positions, triangles, threads);
        const auto expected = walkedLeaves(octree.octree(), positions, triangles);
        size_t leaves = 0;
        const auto visit = [&](const auto& self, const MathUtils::Octree::Node& node) -> void {
            for (const auto& child : node.children)
                self(self, *child);
            if (node.children.empty()) {
                ++leaves;
                const auto list = octree.leafTriangles(&node);
                const auto reference = expected.find(&node);
                EXPECT_EQ(std::vector<uint32_t>(list.begin(), list.end()),
                          reference == expected.end() ? std::vector<uint32_t>{} : reference->second)
                    << threads << " threads";
            }
        };
        visit(visit, octree.octree().root);
        EXPECT_EQ(leaves, 512u);
    }
}

namespace {

// A latitude-longitude sphere of radius 2 about the origin, as positions and a triangle table.
// Dense enough that a leaf holds many runs.
struct SphereTable
{
    SphereTable()
    {
        constexpr int Rings = 120, Slices = 160;
        for (int ring = 0; ring <= Rings; ++ring) {
            for (int slice = 0; slice <= Slices; ++slice) {
                const float theta = glm::pi<float>() * float(ring) / Rings;
                const float phi = glm::two_pi<float>() * float(slice) / Slices;
                positions.push_back(2.0f * glm::vec3(std::sin(theta) * std::cos(phi), std::cos(theta),
                                                     std::sin(theta) * std::sin(phi)));
            }
        }
        const auto number = [](int ring, int slice) { return uint32_t(ring * (Slices + 1) + slice); };
        for (int ring = 0; ring < Rings; ++ring) {
            for (int slice = 0; slice < Slices; ++slice) {
                triangles.push_back(
                    {number(ring, slice), number(ring + 1, slice), number(ring + 1, slice + 1)});
                triangles.push_back(
                    {number(ring, slice), number(ring + 1, slice + 1), number(ring, slice + 1)});
            }
        }
    }

    std::vector<glm::vec3> positions;
    std::vector<TriangleBoundingVolume::Corners> triangles;
};

// The numbers of the listed triangles the segment hits on either face, in list order.
template <typename List>
std::vector<uint32_t> hitNumbers(const List& list, const TriangleBoundingVolume::TriangleOctree& octree,
                                 const std::vector<glm::vec3>& positions, const Ray& segment)
{
    std::vector<uint32_t> hit;
    for (const uint32_t t : list) {
        const auto& c = octree.corners(t);
        float fraction = 0.0f;
        if (MathUtils::segmentTriangleIntersection(segment, positions[c.a], positions[c.b], positions[c.c],
                                                   fraction) ||
            MathUtils::segmentTriangleIntersection(segment, positions[c.c], positions[c.b], positions[c.a],
                                                   fraction))
            hit.push_back(t);
    }
    return hit;
}

Ray between(const glm::vec3& from, const glm::vec3& to)
{
    const float length = glm::length(to - from);
    return {from, length > 0.0f ? (to - from) / length : glm::vec3(0.0f), length};
}

} // namespace

TEST(TriangleOctree, TheTrianglesNearASegmentHoldEveryTriangleItHits)
{
    const SphereTable sphere;
    const TriangleBoundingVolume::TriangleOctree octree({glm::vec3(-2.0f), glm::vec3(2.0f)}, sphere.positions,
                                                        sphere.triangles);
    const auto& c = sphere.triangles[500];
    const glm::vec3 p0 = sphere.positions[c.a], p1 = sphere.positions[c.b], p2 = sphere.positions[c.c];

    std::vector<Ray> segments{
        between({-5, 0.3f, 0.2f}, {5, -0.1f, 0.4f}),      // through both sides
        between({0.1f, 0.2f, -0.3f}, {0.4f, 5, 1}),       // from inside: back faces
        between({0.2f, -1, 0.1f}, {0.3f, -1.2f, 0.2f}),   // wholly inside
        between({-5, 2, 0}, {5, 2, 0}),                   // grazing the pole
        between({-3, 1.999f, 0.01f}, {3, 1.999f, 0.01f}), // just below the pole
        between(p0 - (p1 - p0), p1 * 1.5f),               // along an edge
        between(p0 * 3.0f, p0),                           // ending on a vertex
        between(p0, p0 * 0.5f),                           // starting on a vertex
        between(p0, p0),                                  // a point on a vertex
        between(glm::vec3(0.0f), (p0 + p1 + p2) / 3.0f),  // ending on a face
    };
    std::mt19937 random(3);
    std::uniform_real_distribution<float> coordinate(-4.0f, 4.0f);
    for (int i = 0; i < 50; ++i) {
        const glm::vec3 a(coordinate(random), coordinate(random), coordinate(random));
        const glm::vec3 b(coordinate(random), coordinate(random), coordinate(random));
        segments.push_back(between(a, b));
        segments.push_back(between(a * 0.4f, b)); // often from inside
    }

    size_t filed = 0, near = 0, hits = 0;
    for (size_t i = 0; i < segments.size(); ++i) {
        const Ray& segment = segments[i];
        for (const auto* leaf : octree.octree().intersectLine(segment.toSegment())) {
            std::vector<uint32_t> candidates;
            octree.forEachTriangleNear(leaf, segment, [&](uint32_t t) { candidates.push_back(t); });
            const auto expected = hitNumbers(octree.leafTriangles(leaf), octree, sphere.positions, segment);
            EXPECT_EQ(hitNumbers(candidates, octree, sphere.positions, segment), expected) << "segment " << i;
            filed += octree.leafTriangles(leaf).size();
            near += candidates.size();
            hits += expected.size();
        }
    }
    EXPECT_GT(hits, 50u);
    EXPECT_LT(near, filed / 2); // whole runs were passed by, so the equality above means something
}

TEST(TriangleBoundingVolume, CachedHitsEqualUncachedHitsOnADenseMeshFromEverySide)
{
    Mesh mesh;
    ASSERT_TRUE(MeshGenerators::createSphereMesh(&mesh, 60, 80, 2.0f, glm::mat4(1.0f)));
    PositionRenderer scene({});
    scene.renderer.mesh = &mesh;
    TriangleBoundingVolume uncached, cached;
    uncached.meshRenderer = &scene.renderer;
    cached.meshRenderer = &scene.renderer;
    cached.cacheTriangles = true;

    std::mt19937 random(11);
    std::uniform_real_distribution<float> coordinate(-4.0f, 4.0f);
    size_t hitsSeen = 0;
    for (const bool culling : {true, false}) {
        uncached.backFaceCulling = culling;
        cached.backFaceCulling = culling;
        for (int i = 0; i < 100; ++i) {
            const glm::vec3 a(coordinate(random), coordinate(random), coordinate(random));
            const glm::vec3 b(coordinate(random), coordinate(random), coordinate(random));
            // Alternately from outside and from inside the sphere, so both faces are met.
            const Ray ray = between(i % 2 ? a * 0.3f : a, b);
            const auto expected = sortedKeys(uncached.hitTest(ray));
            const auto actual = sortedKeys(cached.hitTest(ray));
            ASSERT_EQ(actual.size(), expected.size()) << "ray " << i << " culling " << culling;
            for (size_t h = 0; h < expected.size(); ++h) {
                EXPECT_EQ(actual[h].distance, expected[h].distance);
                EXPECT_EQ(actual[h].position, expected[h].position);
            }
            hitsSeen += expected.size();
        }
    }
    EXPECT_GT(hitsSeen, 100u);
}

// ---- Picking through the spatial aspect

TEST(TriangleBoundingVolume, PickedThroughTheSpatialAspectUnderAScaledTransform)
{
    PositionRenderer resources(OneTriangle);
    AspectEngine engine;
    auto* spatial = engine.registerAspect(std::make_unique<SpatialAspect>());
    auto root = std::make_unique<Entity>();
    Entity* model = root->createChildEntity<Entity>();
    auto* transform = model->createComponent<SrtTransform>();
    transform->scale = glm::vec3(2.0f);
    transform->translation = glm::vec3(0, 0, -10);
    auto* renderer = model->createComponent<MeshRenderer>();
    renderer->mesh = &resources.mesh;
    renderer->material = &resources.material;
    auto* volume = model->createComponent<TriangleBoundingVolume>();
    volume->meshRenderer = renderer;
    volume->cacheTriangles = true;
    volume->backFaceCulling = false;
    engine.setRootEntity(std::move(root));
    spatial->processFrame();

    // Local (-0.5, -0.5, 0) is world (-1, -1, -10).
    const auto hits = spatial->castRay(downward({-1, -1, 0}, 20));
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].entity, model);
    EXPECT_FLOAT_EQ(hits[0].distance, 0.5f);
    expectNear(hits[0].position, {-1, -1, -10});
    EXPECT_TRUE(spatial->castRay(downward({-1, -1, 0}, 9.9f)).empty());

    engine.setRootEntity(nullptr);
}

// ---- Against an independent intersection

namespace {

// Whether the segment from `from` to `to` crosses the triangle, worked out in double precision
// (Moller-Trumbore); nothing when the crossing is too near an edge or an end to call.
struct ExactHit
{
    bool ambiguous = false;
    std::optional<double> fraction;
};

ExactHit exactHit(const glm::dvec3& from, const glm::dvec3& to, const glm::dvec3& a, const glm::dvec3& b,
                  const glm::dvec3& c, bool frontOnly)
{
    constexpr double margin = 1e-4;
    const glm::dvec3 direction = to - from;
    const glm::dvec3 ab = b - a, ac = c - a;
    const glm::dvec3 p = glm::cross(direction, ac);
    const double determinant = glm::dot(ab, p);
    if (!std::isfinite(determinant) || std::abs(determinant) < 1e-12)
        return {};
    // The volume's front: a ray running along the normal ab x ac meets it.
    if (frontOnly && glm::dot(direction, glm::cross(ab, ac)) <= 0.0)
        return {};
    const glm::dvec3 s = from - a;
    const double u = glm::dot(s, p) / determinant;
    const glm::dvec3 q = glm::cross(s, ab);
    const double v = glm::dot(direction, q) / determinant;
    const double t = glm::dot(ac, q) / determinant;
    const double w = 1.0 - u - v;
    const double closest = std::min({u, v, w, t, 1.0 - t});
    if (std::abs(closest) < margin)
        return {true, {}};
    if (closest < 0.0)
        return {};
    return {false, t};
}

// A wavy sheet over [-1, 1] x [-1, 1] whose triangles face +z, with triangles that have a
// corner holding `bad` (NaN or an infinity), in different corners, mixed in among them.
std::vector<glm::vec3> sheetWithBrokenTriangles(float bad)
{
    constexpr int Cells = 16;
    const auto point = [](int i, int j) {
        const float x = -1.0f + 2.0f * float(i) / Cells;
        const float y = -1.0f + 2.0f * float(j) / Cells;
        return glm::vec3(x, y, 0.2f * std::sin(3.0f * x) * std::cos(2.0f * y));
    };
    const std::vector<std::array<glm::vec3, 3>> broken{
        {glm::vec3(bad), glm::vec3(0.1f, 0, 0), glm::vec3(0, 0.1f, 0)},
        {glm::vec3(0.5f, 0.5f, 0), glm::vec3(0.6f, bad, 0), glm::vec3(0.5f, 0.6f, 0)},
        {glm::vec3(-0.5f, -0.5f, 0), glm::vec3(-0.4f, -0.5f, 0), glm::vec3(-0.5f, -0.4f, bad)},
        {glm::vec3(-bad, 0, 0), glm::vec3(0, -bad, 0), glm::vec3(0.3f, 0.3f, 0)},
    };
    std::vector<glm::vec3> positions;
    const auto add = [&](const glm::vec3& a, const glm::vec3& b, const glm::vec3& c) {
        positions.insert(positions.end(), {a, b, c});
    };
    size_t next = 0;
    for (int j = 0; j < Cells; ++j) {
        for (int i = 0; i < Cells; ++i) {
            // One broken triangle first, then one every 37 triangles: in runs of their own and
            // among real ones.
            if (next < broken.size() && (positions.empty() || (positions.size() / 3) % 37 == 5)) {
                add(broken[next][0], broken[next][1], broken[next][2]);
                ++next;
            }
            add(point(i, j), point(i + 1, j), point(i + 1, j + 1));
            add(point(i, j), point(i + 1, j + 1), point(i, j + 1));
        }
    }
    return positions;
}

} // namespace

class NonFiniteVertices : public ::testing::TestWithParam<float>
{
};

TEST_P(NonFiniteVertices, PickingFindsWhatAnExactIntersectionFinds)
{
    const std::vector<glm::vec3> positions = sheetWithBrokenTriangles(GetParam());
    PositionRenderer scene(positions);
    TriangleBoundingVolume uncached, cached;
    uncached.meshRenderer = &scene.renderer;
    cached.meshRenderer = &scene.renderer;
    cached.cacheTriangles = true;
    // The extent holds the finite vertices only: the broken ones neither hide nor stretch it.
    const MathUtils::AABB extent = cached.localAABB.get();
    EXPECT_EQ(glm::vec2(extent.min), glm::vec2(-1.0f));
    EXPECT_EQ(glm::vec2(extent.max), glm::vec2(1.0f));
    EXPECT_TRUE(extent.min.z >= -0.2f && extent.max.z <= 0.2f) << extent.min.z << " " << extent.max.z;

    std::mt19937 random(5);
    std::uniform_real_distribution<float> across(-1.1f, 1.1f);
    size_t compared = 0, hits = 0;
    for (const bool culling : {true, false}) {
        uncached.backFaceCulling = culling;
        cached.backFaceCulling = culling;
        for (int i = 0; i < 300; ++i) {
            // Mostly upward, onto the front; every fourth ray downward, onto the back.
            glm::vec3 from(across(random), across(random), -1.5f);
            glm::vec3 to(across(random), across(random), 1.5f);
            if (i % 4 == 3)
                std::swap(from, to);
            std::vector<double> expected;
            bool ambiguous = false;
            for (size_t t = 0; t + 2 < positions.size(); t += 3) {
                const ExactHit hit =
                    exactHit(from, to, positions[t], positions[t + 1], positions[t + 2], culling);
                ambiguous = ambiguous || hit.ambiguous;
                if (hit.fraction)
                    expected.push_back(*hit.fraction);
            }
            if (ambiguous)
                continue;
            std::sort(expected.begin(), expected.end());
            const Ray ray = between(from, to);
            for (TriangleBoundingVolume* volume : {&uncached, &cached}) {
                std::vector<double> actual;
                for (const RayHit& hit : volume->hitTest(ray))
                    actual.push_back(hit.distance);
                std::sort(actual.begin(), actual.end());
                ASSERT_EQ(actual.size(), expected.size())
                    << "ray " << i << (volume == &cached ? " cached" : " uncached") << " culling " << culling;
                for (size_t h = 0; h < expected.size(); ++h)
                    EXPECT_NEAR(actual[h], expected[h], 1e-4);
            }
            ++compared;
            hits += expected.size();
        }
    }
    EXPECT_GT(compared, 500u); // few rays came too near an edge to call
    EXPECT_GT(hits, 300u);
}

INSTANTIATE_TEST_SUITE_P(TriangleBoundingVolume, NonFiniteVertices,
                         ::testing::Values(std::numeric_limits<float>::quiet_NaN(),
                                           std::numeric_limits<float>::infinity()),
                         [](const ::testing::TestParamInfo<float>& info) {
                             return std::isnan(info.param) ? std::string("NaN") : std::string("Infinity");
                         });
