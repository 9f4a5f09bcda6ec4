/*
 * Compares projection, picking, intersection and bounding-volume functions with values worked out
 * by hand. Most expectations rest on one convention: a right-handed view looking along -Z, clip y
 * pointing down and depth running from 0 at the near plane to 1 at the far plane. The perspective
 * with a 90 degree field of view, near 1 and far 11 recurs because its numbers stay simple.
 * Parameterised suites hold one geometric case per entry, and small helpers compare vectors and
 * matrices within a tolerance.
 */
#include <Lumora/gui/MathUtils.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Lumora::MathUtils;

namespace {

void expectVec3Near(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// glm matrices are indexed column first, so actual[3][2] is the depth translation and a failure
// message names the column before the row.
void expectMat4Near(const glm::mat4& actual, const glm::mat4& expected, float tolerance = 1e-6f)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(actual[c][r], expected[c][r], tolerance) << "m[" << c << "][" << r << "]";
}

// Returns the clip position before the division by w; callers working with a perspective matrix
// divide for themselves.
glm::vec4 clipOf(const glm::mat4& projection, const glm::vec3& viewPoint)
{
    return projection * glm::vec4(viewPoint, 1.0f);
}

} // namespace

TEST(MathUtilsProjection, PerspectiveMatchesHandComputedEntries)
{
    // With a 90 degree field of view the focal scale is 1 / tan(45°) = 1. Depth uses far / (near -
    // far) = 11 / -10 = -1.1 and near * far / (near - far) = -1.1, and the -1 in [2][3] makes clip
    // w equal to -z.
    const glm::mat4 m = perspective(90.0f, 1.0f, 1.0f, 11.0f, true);
    glm::mat4 expected(0.0f);
    expected[0][0] = 1.0f;
    expected[1][1] = -1.0f;
    expected[2][2] = -1.1f;
    expected[2][3] = -1.0f;
    expected[3][2] = -1.1f;
    expectMat4Near(m, expected);

    // At z = -1 the clip depth is 1.1 - 1.1 = 0 with w 1; at z = -11 it is 12.1 - 1.1 = 11 with w
    // 11, which divides to 1.
    const glm::vec4 nearClip = clipOf(m, {0, 0, -1});
    const glm::vec4 farClip = clipOf(m, {0, 0, -11});
    EXPECT_NEAR(nearClip.z / nearClip.w, 0.0f, 1e-6f);
    EXPECT_NEAR(farClip.z / farClip.w, 1.0f, 1e-6f);
}

TEST(MathUtilsProjection, PerspectiveAspectScalesOnlyX)
{
    const glm::mat4 m = perspective(90.0f, 2.0f, 1.0f, 11.0f, true);
    // The x scale is the focal scale 1 divided by the aspect 2, while y keeps the full scale.
    EXPECT_NEAR(m[0][0], 0.5f, 1e-6f);
    EXPECT_NEAR(m[1][1], -1.0f, 1e-6f);
}

TEST(MathUtilsProjection, OrthographicFlipsYAndMapsDepthZeroToOne)
{
    const glm::mat4 m = orthographic(-1, 1, -1, 1, 0, 1, true);
    EXPECT_FLOAT_EQ(m[0][0], 1.0f);
    EXPECT_FLOAT_EQ(m[1][1], -1.0f);
    EXPECT_FLOAT_EQ(m[2][2], -1.0f);
    EXPECT_FLOAT_EQ(m[3][3], 1.0f);

    // View-space +Y lands on the top edge of the framebuffer (clip y -1).
    const glm::vec4 clip = clipOf(m, {0, 1, -0.5f});
    expectVec3Near(glm::vec3(clip), {0, -1, 0.5f});
    EXPECT_FLOAT_EQ(clip.w, 1.0f);
}

TEST(MathUtilsProjection, OrthographicOffCentreTranslates)
{
    // The x range 0 to 4 maps to -1 to 1. The y range 1 to 3 maps to 1 to -1 because of the flip,
    // and the distances 2 to 6 map to depth 0 to 1.
    const glm::mat4 m = orthographic(0, 4, 1, 3, 2, 6, true);
    // Corners of the volume map to the clip cube's corners.
    expectVec3Near(glm::vec3(clipOf(m, {0, 1, -2})), {-1, 1, 0});
    expectVec3Near(glm::vec3(clipOf(m, {4, 3, -6})), {1, -1, 1});
}

struct FrustumCase
{
    float fov, aspect, n, f;
};

class MathUtilsFrustum : public ::testing::TestWithParam<FrustumCase>
{
};

TEST_P(MathUtilsFrustum, SymmetricFrustumEqualsPerspective)
{
    const auto [fov, aspect, n, f] = GetParam();
    // Half the height of the view at distance 1. Multiplied by n it gives the window's top edge on
    // the near plane, and the aspect widens that to the right edge.
    const float h = std::tan(glm::radians(fov) * 0.5f);
    // The tolerance is looser than the helper's default because the two sides reach the same
    // entries through different roundings.
    expectMat4Near(frustum(-n * h * aspect, n * h * aspect, -n * h, n * h, n, f, true),
                   perspective(fov, aspect, n, f, true), 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Cases, MathUtilsFrustum,
                         ::testing::Values(FrustumCase{90, 1, 1, 11}, FrustumCase{25, 1.777f, 0.1f, 1000},
                                           FrustumCase{60, 0.5f, 0.5f, 50}));

TEST(MathUtilsProjection, OffAxisFrustumShiftsThirdColumn)
{
    // Window shifted right by 1 on the near plane at distance 1.
    const glm::mat4 m = frustum(0, 2, -1, 1, 1, 11, true);
    // The shift is (right + left) / (right - left) = 2 / 2 = 1. For the window corner (2, 1, -1)
    // clip x is then 2 * 1 - 1 * 1 = 1, the right edge.
    EXPECT_FLOAT_EQ(m[2][0], 1.0f);
    EXPECT_FLOAT_EQ(m[2][1], 0.0f);
    const glm::vec4 clip = clipOf(m, {2, 1, -1});
    EXPECT_NEAR(clip.x / clip.w, 1.0f, 1e-6f);
    EXPECT_NEAR(clip.y / clip.w, -1.0f, 1e-6f);
}

TEST(MathUtilsProjection, LeftHandedNegatesThirdColumn)
{
    // In each pair the first matrix is right-handed and the second left-handed, with otherwise
    // equal arguments.
    const glm::mat4 builders[][2] = {
        {perspective(60, 1.5f, 0.1f, 100, true), perspective(60, 1.5f, 0.1f, 100, false)},
        {frustum(-1, 2, -1, 3, 1, 10, true), frustum(-1, 2, -1, 3, 1, 10, false)},
        {orthographic(-1, 2, -1, 3, 1, 10, true), orthographic(-1, 2, -1, 3, 1, 10, false)},
    };
    for (const auto& pair : builders) {
        glm::mat4 mirrored = pair[0];
        mirrored[2] = -mirrored[2];
        // Zero tolerance: switching handedness may change only the sign of the third column, not
        // the rounding of an entry.
        expectMat4Near(pair[1], mirrored, 0.0f);
    }
}

struct RoundTripCase
{
    glm::vec3 point;
    // Holds x, y, width and height; the origin may be non-zero or negative.
    glm::vec4 viewport;
};

class MathUtilsRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
};

TEST_P(MathUtilsRoundTrip, ProjectThenUnprojectReturnsThePoint)
{
    const auto& [point, viewport] = GetParam();
    // A tilted, off-origin camera, so that a mix-up between view space and world space cannot
    // cancel out.
    const glm::mat4 view = glm::lookAtRH(glm::vec3(1, 2, 5), glm::vec3(0, 0, -2), glm::vec3(0, 1, 0));
    for (const glm::mat4& projection :
         {perspective(45, 1.6f, 0.5f, 50, true), orthographic(-8, 8, -5, 5, 0.5f, 50, true),
          frustum(-0.3f, 0.1f, -0.2f, 0.25f, 0.5f, 50, true)}) {
        const glm::vec3 window = project(point, view, projection, viewport);
        // The points lie between the near and far planes of all three projections, so their window
        // depth has to stay within 0 to 1.
        EXPECT_GE(window.z, 0.0f);
        EXPECT_LE(window.z, 1.0f);
        // The tolerance is wide because unprojecting goes through an inverted matrix, and a far
        // plane at 50 against a near plane at 0.5 magnifies rounding in the depth.
        expectVec3Near(unproject(window, view, projection, viewport), point, 1e-3f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MathUtilsRoundTrip,
                         ::testing::Values(RoundTripCase{{0, 0, -2}, {0, 0, 640, 480}},
                                           RoundTripCase{{1.5f, -0.7f, 0.3f}, {0, 0, 640, 480}},
                                           RoundTripCase{{-2, 1, -10}, {100, 50, 320, 200}},
                                           RoundTripCase{{0.2f, 0.1f, 3.9f}, {-20, 10, 64, 32}}));

TEST(MathUtilsProject, MapsNdcToWindowWithYGrowingDownwards)
{
    const glm::mat4 projection = perspective(90, 1, 1, 11, true);
    const glm::vec4 viewport(10, 20, 100, 200);
    // The centre of the view goes to the viewport's centre; view +Y goes towards window y = 20.
    expectVec3Near(project({0, 0, -1}, glm::mat4(1.0f), projection, viewport), {60, 120, 0});
    expectVec3Near(project({0, 1, -1}, glm::mat4(1.0f), projection, viewport), {60, 20, 0});
    // At distance 11 clip x 5.5 is divided by w 11 to give 0.5, so window x is 10 + 100 * 0.75 =
    // 85; the point is on the far plane, hence depth 1.
    expectVec3Near(project({5.5f, 0, -11}, glm::mat4(1.0f), projection, viewport), {85, 120, 1});
}

TEST(MathUtilsProject, TinyWLeavesClipUndivided)
{
    // A point in the camera's plane has w 0: no division, no infinities.
    const glm::vec3 window =
        project({1, 0, 0}, glm::mat4(1.0f), perspective(90, 1, 1, 11, true), {0, 0, 100, 100});
    EXPECT_TRUE(std::isfinite(window.x));
    // The undivided clip x of 1 goes through the usual viewport mapping: (1 * 0.5 + 0.5) * 100 =
    // 100.
    EXPECT_FLOAT_EQ(window.x, 100.0f); // clip x 1 -> right edge
}

struct WindowRayCase
{
    const char* name;
    glm::vec2 position;
    glm::vec4 viewport;
    glm::vec3 origin;
    // Usable as a marker because the far plane lies at z = -11, so a real far point cannot be
    // zero.
    glm::vec3 farPoint; // zero when the default ray is expected
};

class MathUtilsWindowRay : public ::testing::TestWithParam<WindowRayCase>
{
};

TEST_P(MathUtilsWindowRay, MatchesHandComputedRay)
{
    const WindowRayCase& c = GetParam();
    const Ray ray =
        rayFromWindowPoint(c.position, c.viewport, glm::mat4(1.0f), perspective(90, 1, 1, 11, true));
    // A position on or beyond the border of the viewport gives a default ray, which is compared
    // exactly. The border itself is excluded: x = 0 and x = 100 both count as outside a viewport
    // 100 wide.
    if (c.farPoint == glm::vec3(0.0f)) {
        EXPECT_EQ(ray.origin, glm::vec3(0.0f));
        EXPECT_EQ(ray.direction, glm::vec3(0.0f));
        EXPECT_EQ(ray.length, std::numeric_limits<float>::infinity());
        return;
    }
    // For RightHalf, window x 75 becomes 0.5 in the -1 to 1 range, so the ray runs from x 0.5 on
    // the near plane to x 5.5 on the far plane. The difference is (5, 0, -10), with a length of
    // about 11.18.
    const glm::vec3 d = c.farPoint - c.origin;
    expectVec3Near(ray.origin, c.origin);
    expectVec3Near(ray.direction, glm::normalize(d));
    EXPECT_NEAR(ray.length, glm::length(d), 1e-4f);
    expectVec3Near(ray.toSegment().end, c.farPoint, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MathUtilsWindowRay,
    ::testing::Values(WindowRayCase{"Centre", {50, 50}, {0, 0, 100, 100}, {0, 0, -1}, {0, 0, -11}},
                      WindowRayCase{
                          "OffsetViewportCentre", {60, 70}, {10, 20, 100, 100}, {0, 0, -1}, {0, 0, -11}},
                      WindowRayCase{"RightHalf", {75, 50}, {0, 0, 100, 100}, {0.5f, 0, -1}, {5.5f, 0, -11}},
                      // Smaller window y is higher up in the view.
                      WindowRayCase{"UpperHalf", {50, 25}, {0, 0, 100, 100}, {0, 0.5f, -1}, {0, 5.5f, -11}},
                      WindowRayCase{"LeftEdge", {0, 50}, {0, 0, 100, 100}, {}, {}},
                      WindowRayCase{"TopEdge", {50, 0}, {0, 0, 100, 100}, {}, {}},
                      WindowRayCase{"RightEdge", {100, 50}, {0, 0, 100, 100}, {}, {}},
                      WindowRayCase{"BottomEdge", {50, 100}, {0, 0, 100, 100}, {}, {}},
                      WindowRayCase{"OffsetViewportEdge", {10, 50}, {10, 20, 100, 100}, {}, {}},
                      WindowRayCase{"Outside", {150, 50}, {0, 0, 100, 100}, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MathUtilsWindowRay, FollowsTheViewMatrix)
{
    // A camera at (3, 0, 0) looking along -Z: the centre ray starts one unit in front of it.
    const glm::mat4 view = glm::lookAtRH(glm::vec3(3, 0, 0), glm::vec3(3, 0, -1), glm::vec3(0, 1, 0));
    const Ray ray = rayFromWindowPoint({50, 50}, {0, 0, 100, 100}, view, perspective(90, 1, 1, 11, true));
    expectVec3Near(ray.origin, {3, 0, -1});
    expectVec3Near(ray.direction, {0, 0, -1});
    // The ray begins on the near plane and ends on the far plane, so along the view axis its
    // length is 11 - 1.
    EXPECT_NEAR(ray.length, 10.0f, 1e-4f);
}

struct SphereCase
{
    const char* name;
    Ray ray;
    Sphere sphere;
    // Distance from the ray's origin to the first hit, 0 when the origin is inside the sphere, and
    // -1 for a miss.
    float expected;
};

class MathUtilsRaySphere : public ::testing::TestWithParam<SphereCase>
{
};

TEST_P(MathUtilsRaySphere, GivesDistance)
{
    const SphereCase& c = GetParam();
    // Ahead gives 10 - 1 = 9. In Tangent the ray passes exactly one radius from the centre and
    // still hits, at distance 10. A NaN direction has to end as a miss instead of passing NaN on.
    EXPECT_NEAR(raySphereIntersection(c.ray, c.sphere), c.expected, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MathUtilsRaySphere,
    ::testing::Values(SphereCase{"Ahead", {{0, 0, 0}, {0, 0, -1}, 100}, {{0, 0, -10}, 1}, 9},
                      SphereCase{"OriginInside", {{0, 0, -10.5f}, {0, 0, -1}, 100}, {{0, 0, -10}, 1}, 0},
                      SphereCase{"Behind", {{0, 0, 0}, {0, 0, 1}, 100}, {{0, 0, -10}, 1}, -1},
                      SphereCase{"Tangent", {{1, 0, 0}, {0, 0, -1}, 100}, {{0, 0, -10}, 1}, 10},
                      SphereCase{"Miss", {{2, 0, 0}, {0, 0, -1}, 100}, {{0, 0, -10}, 1}, -1},
                      // The ray's length is not consulted.
                      SphereCase{"BeyondLength", {{0, 0, 0}, {0, 0, -1}, 1}, {{0, 0, -10}, 1}, 9},
                      SphereCase{"NaNDirection", {{0, 0, 0}, {NAN, 0, 0}, 100}, {{0, 0, -10}, 1}, -1},
                      SphereCase{
                          "ZeroRadiusThroughCentre", {{0, 0, 0}, {0, 0, -1}, 100}, {{0, 0, -4}, 0}, 4}),
    [](const auto& info) { return std::string(info.param.name); });

struct TriangleCase
{
    const char* name;
    Ray ray;
    // Weights of the corners A, B and C in that order, or empty when a miss is expected; t is then
    // not compared.
    std::optional<glm::vec3> weights;
    float t;
};

class MathUtilsSegmentTriangle : public ::testing::TestWithParam<TriangleCase>
{
};

// Counter-clockwise in the z = 0 plane seen from +Z: the normal points to +Z.
const glm::vec3 triA(0, 0, 0), triB(1, 0, 0), triC(0, 1, 0);

TEST_P(MathUtilsSegmentTriangle, HitsOnlyFromTheNormalSide)
{
    const TriangleCase& c = GetParam();
    // A value that no case expects, so a hit that left t unwritten would fail the comparison
    // below.
    float t = -123.0f;
    const auto weights = segmentTriangleIntersection(c.ray, triA, triB, triC, t);
    // Has to be an ASSERT: after a mismatch the test must stop before an empty optional is
    // dereferenced.
    ASSERT_EQ(weights.has_value(), c.weights.has_value());
    if (!weights)
        return;
    expectVec3Near(*weights, *c.weights);
    EXPECT_NEAR(t, c.t, 1e-6f);
    // Cross-checks both results: the weighted corners and the point at fraction t of the segment
    // have to coincide. As t is a fraction and not a distance, it is multiplied by the length;
    // FromFront has length 2 and t 0.5, so it hits after 1 unit.
    const glm::vec3 hit = (*weights).x * triA + (*weights).y * triB + (*weights).z * triC;
    expectVec3Near(hit, c.ray.origin + c.ray.direction * c.ray.length * t);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MathUtilsSegmentTriangle,
    ::testing::Values(
        TriangleCase{"FromFront", {{0.25f, 0.25f, 1}, {0, 0, -1}, 2}, glm::vec3(0.5f, 0.25f, 0.25f), 0.5f},
        TriangleCase{"FromBack", {{0.25f, 0.25f, -1}, {0, 0, 1}, 2}, std::nullopt, 0},
        TriangleCase{"EndsOnTriangle", {{0.25f, 0.25f, 1}, {0, 0, -1}, 1}, glm::vec3(0.5f, 0.25f, 0.25f), 1},
        TriangleCase{
            "StartsOnTriangle", {{0.25f, 0.25f, 0}, {0, 0, -1}, 1}, glm::vec3(0.5f, 0.25f, 0.25f), 0},
        TriangleCase{"TooShort", {{0.25f, 0.25f, 1}, {0, 0, -1}, 0.5f}, std::nullopt, 0},
        TriangleCase{"ThroughVertexA", {{0, 0, 1}, {0, 0, -1}, 2}, glm::vec3(1, 0, 0), 0.5f},
        TriangleCase{"OnEdgeBC", {{0.5f, 0.5f, 1}, {0, 0, -1}, 2}, glm::vec3(0, 0.5f, 0.5f), 0.5f},
        TriangleCase{"Outside", {{0.75f, 0.75f, 1}, {0, 0, -1}, 2}, std::nullopt, 0},
        TriangleCase{"Parallel", {{0.25f, 0.25f, 0}, {1, 0, 0}, 2}, std::nullopt, 0},
        TriangleCase{"ZeroLength", {{0.25f, 0.25f, 0}, {0, 0, -1}, 0}, std::nullopt, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MathUtilsSegmentTriangle, DegenerateTriangleNeverHits)
{
    float t = 0.0f;
    // The three corners lie on the x axis, so the triangle has no area and no normal. The ray
    // crosses that line at (0.5, 0, 0) and must still report no hit.
    const Ray ray{{0.5f, 0, 1}, {0, 0, -1}, 2};
    EXPECT_FALSE(segmentTriangleIntersection(ray, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, t));
}

struct BoxPairCase
{
    const char* name;
    AABB a;
    AABB b;
    // Boxes that merely touch count as intersecting, down to a single shared corner.
    bool intersects;
};

class MathUtilsAABBIntersects : public ::testing::TestWithParam<BoxPairCase>
{
};

TEST_P(MathUtilsAABBIntersects, IsSymmetric)
{
    const BoxPairCase& c = GetParam();
    EXPECT_EQ(c.a.intersects(c.b), c.intersects);
    // Swapping the operands must give the same answer, which catches a test that compares only one
    // side of an axis.
    EXPECT_EQ(c.b.intersects(c.a), c.intersects);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MathUtilsAABBIntersects,
    ::testing::Values(BoxPairCase{"Overlap", {{0, 0, 0}, {2, 2, 2}}, {{1, 1, 1}, {3, 3, 3}}, true},
                      BoxPairCase{"SharedFace", {{0, 0, 0}, {1, 1, 1}}, {{1, 0, 0}, {2, 1, 1}}, true},
                      BoxPairCase{"SharedCorner", {{0, 0, 0}, {1, 1, 1}}, {{1, 1, 1}, {2, 2, 2}}, true},
                      BoxPairCase{"Contained", {{0, 0, 0}, {4, 4, 4}}, {{1, 1, 1}, {2, 2, 2}}, true},
                      BoxPairCase{"ApartInX", {{0, 0, 0}, {1, 1, 1}}, {{1.5f, 0, 0}, {2, 1, 1}}, false},
                      BoxPairCase{"ApartInY", {{0, 0, 0}, {1, 1, 1}}, {{0, 1.5f, 0}, {1, 2, 1}}, false},
                      BoxPairCase{"ApartInZ", {{0, 0, 0}, {1, 1, 1}}, {{0, 0, -2}, {1, 1, -0.5f}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MathUtilsTransformAABB, RotatedBoxCoversEveryCorner)
{
    const glm::mat4 rotation = glm::rotate(glm::mat4(1.0f), glm::radians(45.0f), glm::vec3(0, 0, 1));
    // The corners (1, 1) and (1, -1) turn to (0, √2) and (√2, 0). Transforming only min and max
    // would give two points with x 0 and a box without width.
    const AABB box = transformAABB(rotation, {{-1, -1, 0}, {1, 1, 0}});
    const float r = std::sqrt(2.0f);
    expectVec3Near(box.min, {-r, -r, 0});
    expectVec3Near(box.max, {r, r, 0});
}

TEST(MathUtilsTransformAABB, TranslationAndMirrorKeepMinBelowMax)
{
    // The scale acts first, then the translation: x becomes 10 - 2x, so 0 to 1 turns into 10 to 8
    // and the ends must be swapped to keep min below max.
    const glm::mat4 m = glm::scale(glm::translate(glm::mat4(1.0f), glm::vec3(10, 0, 0)), glm::vec3(-2, 1, 3));
    const AABB box = transformAABB(m, {{0, 1, 2}, {1, 2, 3}});
    expectVec3Near(box.min, {8, 1, 6});
    expectVec3Near(box.max, {10, 2, 9});
}

TEST(MathUtilsTransformSphere, TakesTheLargestAxisScale)
{
    // The centre follows the matrix component by component, but the radius takes the largest
    // scale, 3, so that the result still encloses the stretched sphere.
    const Sphere scaled = transformSphere(glm::scale(glm::mat4(1.0f), glm::vec3(2, 3, 1)), {{1, 1, 1}, 1});
    expectVec3Near(scaled.center, {2, 3, 1});
    EXPECT_FLOAT_EQ(scaled.radius, 3.0f);

    const Sphere moved =
        transformSphere(glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, -10)), {{0, 0, 0}, 1});
    expectVec3Near(moved.center, {0, 0, -10});
    EXPECT_FLOAT_EQ(moved.radius, 1.0f);

    const glm::mat4 rotation =
        glm::mat4_cast(glm::angleAxis(glm::radians(30.0f), glm::normalize(glm::vec3(1, 2, 3))));
    // A rotation has axes of length 1, so the radius stays 2 apart from rounding.
    EXPECT_NEAR(transformSphere(rotation, {{0, 0, 0}, 2}).radius, 2.0f, 1e-5f);
}

TEST(MathUtilsNormalizePlane, DividesByNormalLength)
{
    EXPECT_EQ(normalizePlane({0, 0, 2, 4}), glm::vec4(0, 0, 1, 2));
    // The normal (3, 0, 4) has length 5. The distance term is divided as well, 10 / 5 = 2;
    // otherwise the plane would move.
    const glm::vec4 p = normalizePlane({3, 0, 4, 10});
    EXPECT_NEAR(p.x, 0.6f, 1e-6f);
    EXPECT_NEAR(p.z, 0.8f, 1e-6f);
    EXPECT_NEAR(p.w, 2.0f, 1e-6f);
}

TEST(MathUtilsRecords, DefaultsAndSegment)
{
    // These defaults are what rayFromWindowPoint returns for a position outside the viewport.
    const Ray ray;
    EXPECT_EQ(ray.direction, glm::vec3(0.0f));
    EXPECT_TRUE(std::isinf(ray.length));
    EXPECT_EQ(AABB{}, (AABB{{0, 0, 0}, {0, 0, 0}}));
    EXPECT_NE(Sphere{}, (Sphere{{0, 0, 0}, 1}));
    // The end is the origin plus direction times length, so y becomes 2 + 1 * 4 = 6.
    const Segment s = Ray{{1, 2, 3}, {0, 1, 0}, 4}.toSegment();
    EXPECT_EQ(s.start, glm::vec3(1, 2, 3));
    EXPECT_EQ(s.end, glm::vec3(1, 6, 3));
}
