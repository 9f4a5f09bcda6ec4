/*
 * Checks the geometry and render settings of camera frustums drawn from above, the top view's
 * projection and placement, and a blended rectangle over the whole view. Frustum tests set a
 * projection, a view or a convergence distance and read the line and triangle buffers back. Lines
 * and fill share their corner positions, while the colour and the view-projection matrix have
 * blocks of their own, so several tests make sure that changing one leaves the others alone.
 */
#include "MarkerTestSupport.h"

#include <renderer/lumora/Frustum.h>
#include <renderer/lumora/FrustumRect.h>
#include <renderer/lumora/TopViewCamera.h>

#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/Camera.h>
#include <Lumora/gui/MathUtils.h>
#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/StereoCamera.h>
#include <bindings/Binding.h>

#include <glm/glm.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tvk::lumora::Frustum;
using tvk::lumora::FrustumRect;

namespace {

void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Input of one top view projection and the x and y it must give. The depth range, 0.1 to 1000, and
// the eye distance, 0.06, are the same for each case.
struct ProjectionCase
{
    const char* name;
    float fieldOfView;
    float aspect;
    bool toeIn;
    float x;
    float y;
};

class TopViewProjection : public ::testing::TestWithParam<ProjectionCase>
{
};

} // namespace

TEST_P(TopViewProjection, CoversTheDepthRangeAndTheEyesSpread)
{
    const ProjectionCase& c = GetParam();
    const auto info =
        tvk::lumora::topViewProjectionFrom(0.1f, 1000.0f, c.fieldOfView, c.aspect, 0.06f, c.toeIn);
    EXPECT_NEAR(info.x, c.x, 0.005f);
    EXPECT_NEAR(info.y, c.y, 0.005f);
    EXPECT_FLOAT_EQ(info.nearPlane, 0.1f);
    // The far plane is three times the source camera's 1000, while the near plane is taken over
    // unchanged.
    EXPECT_FLOAT_EQ(info.farPlane, 3000.0f);
}

// Toed in, the half width is 999.9 x tan(45 degrees) x 2 = 1999.80; shifted eyes add 0.12, twice
// their distance. In the narrow case 999.9 x tan(12.5 degrees) is only about 222, so half the
// depth range, 499.95, is used. y is the half width times the aspect ratio in all three cases.
INSTANTIATE_TEST_SUITE_P(
    Frustums, TopViewProjection,
    ::testing::Values(ProjectionCase{"WideShifted", 90.0f, 2.0f, false, -1999.92f, 3999.84f},
                      ProjectionCase{"WideToedIn", 90.0f, 2.0f, true, -1999.80f, 3999.60f},
                      // Narrow: half the depth range is wider than the frustum.
                      ProjectionCase{"NarrowHalfDepthWins", 25.0f, 1.0f, false, -499.95f, 499.95f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TopViewLookAt, StandsAboveTheMiddleOfTheDepthRangeLookingDown)
{
    // The middle of the range is (0.1 + 1000) / 2 = 500.05, which is used twice: as the distance
    // ahead of the camera and as the height above that point.
    const auto info = tvk::lumora::topViewLookAtFrom({0, 0, 0}, {0, 0, -1}, {0, 1, 0}, 0.1f, 1000.0f);
    expectNear(info.center, {0, 0, -500.05f}, 1e-2f);
    expectNear(info.position, {0, 500.05f, -500.05f}, 1e-2f);
    // The source camera's far end is at the top of the view.
    expectNear(info.up, {0, 0, -1});
}

class FrustumTest : public ::testing::Test
{
protected:
    FrustumTest()
    {
        // A projection and a convergence distance are enough for the geometry; the view matrix
        // keeps its default, which puts the eye at the origin looking along -z.
        frustum.projectionMatrix = Lumora::MathUtils::perspective(60.0f, 1.5f, 1.0f, 100.0f, true);
        frustum.convergenceDistance = 10.0f;
    }

    std::vector<glm::vec3> lines() const { return valuesOf<glm::vec3>(frustum.linesVertexBuffer()); }
    std::vector<glm::vec3> triangles() const { return valuesOf<glm::vec3>(frustum.trianglesVertexBuffer()); }

    RuntimeFolder runtime;
    Frustum frustum;
};

TEST_F(FrustumTest, SliceRunsFromBeforeTheNearPlaneToTheFarPlane)
{
    const auto positions = lines();
    ASSERT_EQ(positions.size(), 12u);
    // Six lines of two positions, 12 bytes each. In order: near edge, convergence edge, far edge,
    // the two sides and the line of sight.
    EXPECT_EQ(frustum.linesVertexBuffer()->size.get(), 144u);
    // Line of sight from the eye to the convergence point.
    expectNear(positions[10], {0, 0, 0});
    expectNear(positions[11], {0, 0, -10});
    // Near edge at about half the near distance, convergence edge on its plane, far edge.
    EXPECT_NEAR(positions[0].z, -0.5f, 0.01f);
    EXPECT_NEAR(positions[2].z, -10.0f, 1e-3f);
    EXPECT_NEAR(positions[3].z, -10.0f, 1e-3f);
    EXPECT_NEAR(positions[4].z, -100.0f, 1e-2f);
    // The slice is as wide as the frustum at each depth: tan(30 degrees) x 1.5 x 10 on the plane.
    EXPECT_NEAR(positions[3].x - positions[2].x, 2.0f * std::tan(glm::radians(30.0f)) * 1.5f * 10.0f, 1e-3f);
    // The sides join near and far corners.
    EXPECT_EQ(positions[6], positions[0]);
    EXPECT_EQ(positions[7], positions[4]);
    EXPECT_EQ(positions[8], positions[1]);
    EXPECT_EQ(positions[9], positions[5]);
    // The fill is the whole slice from near to far.
    EXPECT_EQ(triangles(), (std::vector<glm::vec3>{positions[0], positions[1], positions[4], positions[4],
                                                   positions[1], positions[5]}));
}

TEST_F(FrustumTest, ConvergenceMovesOnlyTheConvergenceEdgeAndTheLineOfSight)
{
    const auto before = lines();
    const auto fillBefore = triangles();
    frustum.convergenceDistance = 20.0f;
    const auto after = lines();
    // These are compared exactly, not within a tolerance, since none of their inputs has changed.
    for (size_t i : {0u, 1u, 4u, 5u, 6u, 7u, 8u, 9u, 10u})
        EXPECT_EQ(after[i], before[i]) << "position " << i;
    EXPECT_NEAR(after[2].z, -20.0f, 1e-3f);
    EXPECT_NEAR(after[3].z, -20.0f, 1e-3f);
    expectNear(after[11], {0, 0, -20});
    EXPECT_EQ(triangles(), fillBefore);
}

TEST_F(FrustumTest, FollowsTheEyeItIsBoundTo)
{
    Lumora::StereoCamera eyes;
    eyes.interocularDistance = 0.5f;
    // The bindings are made before the eyes are moved, so the frustum can only get the values
    // expected below by following later changes.
    frustum.viewMatrix = OxBindings::makeBinding(eyes.leftEyeViewMatrix);
    frustum.projectionMatrix = OxBindings::makeBinding(eyes.lens()->leftEyeProjectionMatrix);
    frustum.convergenceDistance = OxBindings::makeBinding(eyes.convergenceDistance);
    eyes.convergenceDistance = 8.0f;
    placeCamera(eyes, {0, 0, 5}, {0, 0, 0});

    // The left eye sits half the interocular distance to the left and looks along -z.
    const auto positions = lines();
    expectNear(positions[10], {-0.25f, 0, 5});
    // The line ends one convergence distance ahead of the eye: 5 - 8 = -3. The x of -0.25 at both
    // ends shows that the eyes look in parallel.
    expectNear(positions[11], {-0.25f, 0, -3});
}

TEST_F(FrustumTest, ColorFillsOnlyTheColourBlock)
{
    const auto geometry = lines();
    frustum.color = glm::vec4(1.0f, 0.5019608f, 0.5019608f, 0.5647059f);
    EXPECT_EQ(valuesOf<glm::vec4>(frustum.colorBlock()),
              (std::vector<glm::vec4>{{1.0f, 0.5019608f, 0.5019608f, 0.5647059f}}));
    // The colour is not part of the vertices, so the lines have to be identical.
    EXPECT_EQ(lines(), geometry);
}

TEST_F(FrustumTest, HidingDetachesBothMeshesAndKeepsTheGeometry)
{
    // Remembered because showing must attach these same meshes again, not new ones.
    auto* linesMesh = frustum.linesRenderer()->mesh.get();
    auto* trianglesMesh = frustum.trianglesRenderer()->mesh.get();
    ASSERT_NE(linesMesh, nullptr);
    ASSERT_NE(trianglesMesh, nullptr);
    const auto geometry = lines();

    frustum.visible = false;
    EXPECT_EQ(frustum.linesRenderer()->mesh.get(), nullptr);
    EXPECT_EQ(frustum.trianglesRenderer()->mesh.get(), nullptr);
    EXPECT_EQ(lines(), geometry);

    frustum.visible = true;
    EXPECT_EQ(frustum.linesRenderer()->mesh.get(), linesMesh);
    EXPECT_EQ(frustum.trianglesRenderer()->mesh.get(), trianglesMesh);
}

TEST_F(FrustumTest, DrawsLinesTwoPixelsWideAndTakesNoPartInPicking)
{
    const auto& lineStates = frustum.linesRenderer()->renderStates.get();
    EXPECT_EQ(lineStates.primitiveRasterizerState().topology.get(), OxGpu::PrimitiveTopology::LineList);
    EXPECT_FLOAT_EQ(lineStates.primitiveRasterizerState().lineWidth.get(), 2.0f);
    EXPECT_TRUE(lineStates.primitiveRasterizerStateOverridden());
    EXPECT_EQ(frustum.trianglesRenderer()->renderStates.get().primitiveRasterizerState().topology.get(),
              OxGpu::PrimitiveTopology::TriangleList);
    EXPECT_FALSE(frustum.linesRenderer()->triangleParsingEnabled.get());
    EXPECT_FALSE(frustum.trianglesRenderer()->triangleParsingEnabled.get());
}

TEST_F(FrustumTest, ViewProjectionBlockFollowsTheTopViewCamera)
{
    Lumora::Camera topView;
    frustum.camera = &topView;
    // Connecting refreshes nothing by itself.
    EXPECT_TRUE(frustum.viewProjectionBlock()->data.get().empty());

    const auto geometry = lines();
    // A change of the lens alone refreshes the block, and so does the change of the view below.
    topView.lens()->setFrustumProjection(-10.0f, 10.0f, 5.0f, -5.0f, 0.1f, 300.0f);
    // The view is applied first and the projection second, so the projection is on the left. The
    // source frustum's own matrices play no part, as its vertices are already in world space.
    EXPECT_EQ(valuesOf<glm::mat4>(frustum.viewProjectionBlock()),
              std::vector<glm::mat4>{topView.lens()->projectionMatrix.get() * topView.viewMatrix.get()});
    placeCamera(topView, {0, 50, 0}, {0, 0, 0}, {0, 0, -1});
    EXPECT_EQ(valuesOf<glm::mat4>(frustum.viewProjectionBlock()),
              std::vector<glm::mat4>{topView.lens()->projectionMatrix.get() * topView.viewMatrix.get()});
    EXPECT_EQ(lines(), geometry);

    // A geometry update refreshes the block too; without a camera nothing follows any more.
    frustum.camera = nullptr;
    // Taken after the camera was disconnected. Neither moving that camera nor the geometry update
    // that follows may change it.
    const auto block = frustum.viewProjectionBlock()->data.get();
    placeCamera(topView, {0, 80, 0}, {0, 0, 0}, {0, 0, -1});
    frustum.convergenceDistance = 30.0f;
    EXPECT_EQ(frustum.viewProjectionBlock()->data.get(), block);
}

TEST(FrustumRect, UploadsItsParametersAtOnceAndOnEveryChange)
{
    RuntimeFolder runtime;
    FrustumRect rect;
    // Twelve floats, 48 bytes: the fill colour comes first, the border width is the ninth, and
    // three zeros complete the last group of four.
    const std::vector<float> defaults{0, 0, 0, 0.5f, 1, 1, 1, 1, 2.0f, 0, 0, 0};
    EXPECT_EQ(valuesOf<float>(rect.parameterBlock()), defaults);
    EXPECT_EQ(rect.parameterBlock()->size.get(), 48u);

    rect.borderWidth = 3.0f;
    rect.fillColor = glm::vec4(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_EQ(valuesOf<float>(rect.parameterBlock()),
              (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 1, 1, 1, 1, 3.0f, 0, 0, 0}));
}

TEST(FrustumRect, CoversTheWholeViewBlendedOverTheScene)
{
    RuntimeFolder runtime;
    FrustumRect rect;
    // Two triangles given directly in clip space, where -1 to 1 is the full view, so no camera is
    // needed.
    EXPECT_EQ(
        valuesOf<glm::vec3>(rect.vertexBuffer()),
        (std::vector<glm::vec3>{{-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}));
    const auto& states = rect.meshRenderer()->renderStates.get();
    ASSERT_TRUE(states.colorBlendStateOverridden());
    const auto& targets = states.colorBlendState().attachments.get();
    ASSERT_EQ(targets.size(), 1u);
    EXPECT_TRUE(targets[0].blending.blendingEnabled);
    // 15 has the bits of all four channels set, so alpha is written as well.
    EXPECT_EQ(targets[0].writeMask, 15u);
    // The result is source x alpha + scene x (1 - alpha). The default fill, black with alpha 0.5,
    // therefore halves the brightness of the scene behind it.
    EXPECT_EQ(targets[0].blending.color.srcFactor, OxGpu::BlendFactor::SrcAlpha);
    EXPECT_EQ(targets[0].blending.color.dstFactor, OxGpu::BlendFactor::OneMinusSrcAlpha);
    EXPECT_EQ(targets[0].blending.alpha, targets[0].blending.color);

    auto* mesh = rect.meshRenderer()->mesh.get();
    rect.visible = false;
    EXPECT_EQ(rect.meshRenderer()->mesh.get(), nullptr);
    rect.visible = true;
    EXPECT_EQ(rect.meshRenderer()->mesh.get(), mesh);
}
