/*
 * Checks the numbers on the two paths that meet in a rendered picture: from a transform's world
 * matrix through position, view direction and up vector to the view matrices, and from the lens
 * values to the projection matrices. A stereo camera adds a left and a right eye to both paths and
 * copies its stereo values into its lens. Most results are compared with small hand calculations
 * or with MathUtils; the off-axis test joins both paths and compares where a point lands for each
 * eye. Degenerate input is expected to give NaN views, not exceptions.
 */
#include <Lumora/gui/Camera.h>
#include <Lumora/gui/MathUtils.h>
#include <Lumora/gui/StereoCamera.h>
#include <Lumora/gui/Transform.h>

#include <bindings/Binding.h>
#include <bindings/ReadOnlyProperty.h>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace Lumora;
using ProjectionType = AbstractLens::ProjectionType;

namespace {

void expectVec3Near(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// glm matrices are indexed column first, so [3][0] is the x translation and [2][0] the horizontal
// shift of a frustum. A NaN element fails as well, since no difference to NaN is within a
// tolerance.
void expectMat4Near(const glm::mat4& actual, const glm::mat4& expected, float tolerance = 1e-5f)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(actual[c][r], expected[c][r], tolerance) << "m[" << c << "][" << r << "]";
}

// Takes a world point to normalized device coordinates. The division by w has no meaning for a
// point in the plane of the eye, where w is 0 under a perspective.
glm::vec3 ndc(const glm::mat4& projection, const glm::mat4& view, const glm::vec3& world)
{
    const glm::vec4 clip = projection * view * glm::vec4(world, 1.0f);
    return glm::vec3(clip) / clip.w;
}

// Places a camera the way the spatial aspect would: local matrix by look-at, world = local. A
// placement at the origin looking along -Z leaves the world matrix at the identity and so
// announces nothing; the views are then brought up to date by hand.
void place(AbstractCamera& camera, const glm::vec3& position, const glm::vec3& target, const glm::vec3& up)
{
    setTransformLookAt(&camera, position, target, up, false);
    camera.transform()->worldMatrix = camera.transform()->localMatrix.get();
    // Refreshes position, view direction and up vector, from which updateViewMatrix() then builds
    // the views, so it has to come first.
    camera.syncFromTransform();
    camera.updateViewMatrix();
}

} // namespace

TEST(CameraLens, DefaultsGiveTheDefaultPerspective)
{
    Camera camera;
    CameraLens* lens = camera.lens();
    ASSERT_NE(lens, nullptr);
    EXPECT_FALSE(lens->isStereo());
    EXPECT_EQ(lens->projectionType.get(), ProjectionType::Perspective);
    EXPECT_FLOAT_EQ(lens->nearPlane.get(), 0.1f);
    EXPECT_FLOAT_EQ(lens->farPlane.get(), 1000.0f);
    EXPECT_FLOAT_EQ(lens->verticalFieldOfView.get(), 25.0f);
    EXPECT_FLOAT_EQ(lens->aspectRatio.get(), 1.0f);
    // Exact comparison works here because the lens and the test pass the same values to the same
    // function.
    EXPECT_EQ(lens->projectionMatrix.get(), MathUtils::perspective(25, 1, 0.1f, 1000, true));
}

TEST(CameraLens, ProjectionFollowsEveryPropertyAndAnnouncesIt)
{
    Camera camera;
    CameraLens* lens = camera.lens();
    int changes = 0;
    lens->changed.connect([&](AbstractLens* source) {
        EXPECT_EQ(source, lens);
        ++changes;
    });

    lens->setPerspectiveProjection(90, 1, 1, 11);
    EXPECT_EQ(lens->projectionMatrix.get(), MathUtils::perspective(90, 1, 1, 11, true));
    // The setter writes several properties, and the number of announcements depends on how many of
    // them really change, so only their presence is checked.
    EXPECT_GT(changes, 0);

    changes = 0;
    lens->setPerspectiveProjection(90, 1, 1, 11);
    EXPECT_EQ(changes, 0);

    lens->aspectRatio = 2.0f;
    EXPECT_EQ(changes, 1);
    // The matrix is already up to date when the write returns: 1 / (aspect * tan(45°)) = 1 / (2 *
    // 1) = 0.5.
    EXPECT_FLOAT_EQ(lens->projectionMatrix.get()[0][0], 0.5f);
}

TEST(CameraLens, OrthographicSettersNameTheirEdges)
{
    Camera camera;
    CameraLens* lens = camera.lens();
    // Mind the order of the edges: this setter takes top before bottom, while
    // setFrustumProjection() and MathUtils::orthographic() take bottom before top.
    lens->setOrthographicProjection(-2, 2, 1, -1, 0.1f, 10); // left, right, top, bottom
    EXPECT_EQ(lens->projectionType.get(), ProjectionType::Orthographic);
    EXPECT_FLOAT_EQ(lens->top.get(), 1.0f);
    EXPECT_FLOAT_EQ(lens->bottom.get(), -1.0f);
    const glm::mat4 expected = MathUtils::orthographic(-2, 2, -1, 1, 0.1f, 10, true);
    EXPECT_EQ(lens->projectionMatrix.get(), expected);
    // A height of 2 gives a factor of 2 / 2 = 1; the minus sign comes from the flipped y axis.
    EXPECT_FLOAT_EQ(lens->projectionMatrix.get()[1][1], -1.0f);

    // Switches the type away, so that the orthographic type found below must come from
    // setFrustumProjection().
    lens->setPerspectiveProjection(90, 1, 1, 11);
    lens->setFrustumProjection(-2, 2, -1, 1, 0.1f, 10); // left, right, bottom, top
    EXPECT_EQ(lens->projectionType.get(), ProjectionType::Orthographic);
    EXPECT_EQ(lens->projectionMatrix.get(), expected);
}

TEST(CameraLens, MatrixIsReadOnlyAndFailedSettersKeepEarlierValues)
{
    Camera camera;
    CameraLens* lens = camera.lens();
    EXPECT_THROW(lens->projectionMatrix = glm::mat4(1.0f), OxBindings::ReadOnlyProperty);

    // A bound input stops the setter part-way; what was set before stays set.
    OxBindings::Property<float> source{50.0f};
    lens->farPlane = OxBindings::makeBinding(source);
    // The field of view and the near plane are written before the far plane refuses. Nothing is
    // rolled back, so after the exception the lens holds a mix of new and old values.
    EXPECT_THROW(lens->setPerspectiveProjection(60, 2, 0.5f, 20), OxBindings::ReadOnlyProperty);
    EXPECT_FLOAT_EQ(lens->verticalFieldOfView.get(), 60.0f);
    EXPECT_FLOAT_EQ(lens->nearPlane.get(), 0.5f);
    EXPECT_FLOAT_EQ(lens->farPlane.get(), 50.0f);
}

TEST(Camera, ViewMatrixFollowsTheTransform)
{
    Camera camera;
    EXPECT_FALSE(camera.isStereo());
    EXPECT_EQ(camera.viewMatrix.get(), glm::mat4(1.0f));

    setTransformLookAt(&camera, {1, 2, 3}, {1, 2, -7}, {0, 1, 0}, false);
    EXPECT_EQ(camera.viewMatrix.get(), glm::mat4(1.0f)); // the local matrix alone moves nothing
    // Writing the world matrix is what makes the camera update itself; position, vectors and view
    // are current right after it.
    camera.transform()->worldMatrix = camera.transform()->localMatrix.get();
    expectVec3Near(camera.position.get(), {1, 2, 3});
    expectVec3Near(camera.viewDirection.get(), {0, 0, -1});
    expectVec3Near(camera.upVector.get(), {0, 1, 0});
    // The expected target is only one unit ahead instead of ten, because a look-at matrix depends
    // on the direction and not on the distance.
    expectMat4Near(camera.viewMatrix.get(),
                   glm::lookAtRH(glm::vec3(1, 2, 3), glm::vec3(1, 2, 2), glm::vec3(0, 1, 0)));
    // The camera's own position is the origin of its view space.
    expectVec3Near(glm::vec3(camera.viewMatrix.get() * glm::vec4(1, 2, 3, 1)), {0, 0, 0});
}

TEST(Camera, IdentityWorldMatrixFallsBackToLocalMatrix)
{
    Camera camera;
    camera.transform()->localMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 5));
    // Called by hand because a change of the local matrix alone does not reach the camera.
    camera.syncFromTransform();
    expectVec3Near(camera.position.get(), {0, 0, 5});

    camera.transform()->worldMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(1, 0, 0));
    expectVec3Near(camera.position.get(), {1, 0, 0});
    // An identity world matrix is treated as absent, so the camera returns to the local (0, 0, 5)
    // rather than going to the origin.
    camera.transform()->worldMatrix = glm::mat4(1.0f);
    expectVec3Near(camera.position.get(), {0, 0, 5});
}

TEST(Camera, ScaledTransformGivesScaledVectors)
{
    Camera camera;
    camera.transform()->worldMatrix = glm::scale(glm::mat4(1.0f), glm::vec3(2.0f));
    // The vectors are taken from the matrix as they are, with its scale. Code that needs unit
    // length must normalize them itself.
    expectVec3Near(camera.viewDirection.get(), {0, 0, -2});
    expectVec3Near(camera.upVector.get(), {0, 2, 0});
}

class StereoCameraTest : public ::testing::Test
{
protected:
    // Done here and not in a constructor, since ASSERT macros can only be used in functions that
    // return void.
    void SetUp() override
    {
        lens = camera.lens();
        ASSERT_NE(lens, nullptr);
        // At 90 degrees, aspect 1 and near plane 1 the near window runs from -1 to 1 both ways, so
        // a shift of the window shows up unchanged in m[2][0].
        lens->setPerspectiveProjection(90, 1, 1, 11);
    }

    StereoCamera camera;
    // Owned by the camera.
    StereoCameraLens* lens = nullptr;
};

TEST_F(StereoCameraTest, LensStartsWithTheCamerasStereoValues)
{
    EXPECT_TRUE(camera.isStereo());
    EXPECT_TRUE(lens->isStereo());
    EXPECT_FLOAT_EQ(lens->convergenceDistance.get(), camera.convergenceDistance.get());
    EXPECT_FLOAT_EQ(lens->interocularDistance.get(), camera.interocularDistance.get());
    EXPECT_EQ(lens->toeIn.get(), camera.toeIn.get());

    // Setting the default again changes nothing and announces nothing.
    int changes = 0;
    lens->changed.connect([&](AbstractLens*) { ++changes; });
    // 0.5 is the default convergence distance, so this write is no change and the lens stays
    // silent.
    camera.convergenceDistance = 0.5f;
    EXPECT_EQ(changes, 0);

    // With only the eye distance set, the frusta meet where the views aim (0.5 ahead).
    lens->nearPlane = 0.1f;
    camera.interocularDistance = 0.2f;
    place(camera, {0, 0, 0}, {0, 0, -1}, {0, 1, 0});
    const glm::vec3 aimed(0, 0, -0.5f);
    // The left eye sits at -0.1, so the point has x = 0.1 and z = -0.5 in its view. Its frustum is
    // shifted by 0.1 * 0.1 / 0.5 = 0.02, which gives m[2][0] = 0.02 / 0.1 = 0.2, and the clip x is
    // 0.1 - 0.2 * 0.5 = 0.
    EXPECT_NEAR(ndc(lens->leftEyeProjectionMatrix.get(), camera.leftEyeViewMatrix.get(), aimed).x, 0.0f,
                1e-5f);
    EXPECT_NEAR(ndc(lens->rightEyeProjectionMatrix.get(), camera.rightEyeViewMatrix.get(), aimed).x, 0.0f,
                1e-5f);
}

// Until the transform first moves, the camera stands at the transform's pose: changing a
// stereo value then gives usable views, not NaN ones that stay until the transform moves.
TEST_F(StereoCameraTest, StereoValueChangedBeforeTheTransformMovesGivesFiniteViews)
{
    expectVec3Near(camera.viewDirection.get(), {0, 0, -1});
    expectVec3Near(camera.upVector.get(), {0, 1, 0});
    camera.interocularDistance = 0.2f;
    // A view matrix moves the world against the eye: the left eye at x = -0.1 yields a translation
    // of +0.1.
    EXPECT_NEAR(camera.leftEyeViewMatrix.get()[3][0], 0.1f, 1e-6f);
    EXPECT_NEAR(camera.rightEyeViewMatrix.get()[3][0], -0.1f, 1e-6f);
    expectMat4Near(camera.centerViewMatrix.get(), glm::mat4(1.0f), 1e-6f);
}

TEST_F(StereoCameraTest, StereoValuesReachTheLens)
{
    camera.convergenceDistance = 10.0f;
    camera.interocularDistance = 0.2f;
    camera.toeIn = true;
    EXPECT_FLOAT_EQ(lens->convergenceDistance.get(), 10.0f);
    EXPECT_FLOAT_EQ(lens->interocularDistance.get(), 0.2f);
    EXPECT_TRUE(lens->toeIn.get());
    // Both names refer to the same property object, so code that knows only the mono matrix gets
    // the centre projection of a stereo lens.
    EXPECT_EQ(&lens->centerProjectionMatrix, &lens->projectionMatrix);
}

TEST_F(StereoCameraTest, ViewsFollowTransformAndStereoValues)
{
    camera.interocularDistance = 0.2f;
    camera.toeIn = true;
    camera.transform()->worldMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 5));
    // An eye that aims at the target has it on its axis, x and y at 0, and in front of it, which
    // is negative z in view space.
    const auto aimsAt = [&](const glm::vec3& target) {
        for (const glm::mat4& view : {camera.leftEyeViewMatrix.get(), camera.rightEyeViewMatrix.get()}) {
            const glm::vec3 p(view * glm::vec4(target, 1.0f));
            EXPECT_NEAR(p.x, 0.0f, 1e-5f);
            EXPECT_NEAR(p.y, 0.0f, 1e-5f);
            EXPECT_LT(p.z, 0.0f);
        }
    };
    // The camera stands at z = 5 and converges at the default 0.5, so the eyes aim at 5 - 0.5 =
    // 4.5.
    aimsAt({0, 0, 4.5f});
    camera.convergenceDistance = 2.0f;
    // The stereo value alone rebuilds the views, without a move of the transform: 5 - 2 = 3.
    aimsAt({0, 0, 3});
}

TEST_F(StereoCameraTest, ParallelEyesGetShiftedFrusta)
{
    camera.convergenceDistance = 10.0f;
    camera.interocularDistance = 0.2f;
    // s0 = 0.1 * 1 / 10.
    EXPECT_NEAR(lens->leftEyeProjectionMatrix.get()[2][0], 0.01f, 1e-6f);
    // The window becomes (-1 - 0.01, 1 - 0.01), and m[2][0] is the sum of its edges over its
    // width: -0.02 / 2 = -0.01. The centre keeps the unshifted window.
    EXPECT_NEAR(lens->rightEyeProjectionMatrix.get()[2][0], -0.01f, 1e-6f);
    EXPECT_FLOAT_EQ(lens->projectionMatrix.get()[2][0], 0.0f);
    EXPECT_EQ(lens->projectionMatrix.get(), MathUtils::perspective(90, 1, 1, 11, true));
}

TEST_F(StereoCameraTest, ToeInUsesTheMonoProjection)
{
    camera.convergenceDistance = 10.0f;
    camera.interocularDistance = 0.2f;
    camera.toeIn = true;
    // Toed-in eyes are turned towards the convergence point, so their frusta need no shift and
    // equal the centre one exactly.
    EXPECT_EQ(lens->leftEyeProjectionMatrix.get(), lens->projectionMatrix.get());
    EXPECT_EQ(lens->rightEyeProjectionMatrix.get(), lens->projectionMatrix.get());
}

TEST_F(StereoCameraTest, TinyConvergenceCountsAsOneCentimetre)
{
    camera.interocularDistance = 0.2f;
    // Unlimited, 0 would divide by zero, -3 would turn the shift to the other side, and 0.005
    // would double it to 20. All three are raised to 0.01.
    for (float convergence : {0.0f, -3.0f, 0.005f}) {
        camera.convergenceDistance = convergence;
        // s0 = 0.1 * 1 / 0.01 = 10: the window (-1 + 10, 1 + 10) has m[2][0] = 10.
        EXPECT_NEAR(lens->leftEyeProjectionMatrix.get()[2][0], 10.0f, 1e-4f) << convergence;
    }
}

TEST_F(StereoCameraTest, ZeroEyeDistanceGivesTheCentreEverywhere)
{
    camera.convergenceDistance = 10.0f;
    place(camera, {1, 2, 3}, {4, 2, -1}, {0, 1, 0});
    // A tolerance is needed although the shift is 0: the eye matrices are computed from the
    // window's edges, which rounds differently from the mono perspective.
    expectMat4Near(lens->leftEyeProjectionMatrix.get(), lens->projectionMatrix.get(), 1e-6f);
    expectMat4Near(lens->rightEyeProjectionMatrix.get(), lens->projectionMatrix.get(), 1e-6f);
    EXPECT_EQ(camera.leftEyeViewMatrix.get(), camera.centerViewMatrix.get());
    EXPECT_EQ(camera.rightEyeViewMatrix.get(), camera.centerViewMatrix.get());
}

TEST_F(StereoCameraTest, EyesSitHalfTheDistanceToEitherSide)
{
    camera.convergenceDistance = 10.0f;
    camera.interocularDistance = 0.2f;
    place(camera, {0, 0, 0}, {0, 0, -1}, {0, 1, 0});
    EXPECT_NEAR(camera.leftEyeViewMatrix.get()[3][0], 0.1f, 1e-6f);
    EXPECT_NEAR(camera.rightEyeViewMatrix.get()[3][0], -0.1f, 1e-6f);
    expectMat4Near(camera.centerViewMatrix.get(), glm::mat4(1.0f), 1e-6f);
    // Parallel: both eyes look straight ahead.
    expectVec3Near(glm::vec3(camera.leftEyeViewMatrix.get() * glm::vec4(-0.1f, 0, -10, 1)), {0, 0, -10});

    camera.toeIn = true;
    // Toe-in: both eyes aim at the convergence point.
    for (const glm::mat4& view : {camera.leftEyeViewMatrix.get(), camera.rightEyeViewMatrix.get()}) {
        // The same point that a parallel eye at x = -0.1 would see 0.1 to the right now lies on
        // the axis of each eye.
        const glm::vec3 p(view * glm::vec4(0, 0, -10, 1));
        EXPECT_NEAR(p.x, 0.0f, 1e-5f);
        EXPECT_NEAR(p.y, 0.0f, 1e-5f);
    }
}

TEST_F(StereoCameraTest, OffAxisPairAgreesOnTheConvergencePlane)
{
    // An uneven aspect ratio and a slanted view keep errors from cancelling out by symmetry, as
    // they could for a camera at the origin.
    lens->setPerspectiveProjection(60, 1.5f, 0.1f, 100);
    camera.convergenceDistance = 4.0f;
    camera.interocularDistance = 0.065f;
    place(camera, {1, 2, 3}, {3, 1, -2}, {0, 1, 0});

    const glm::vec3 eye = camera.position.get();
    // Normalized so that the distances below are in world units, even if the camera's vectors
    // carried a scale.
    const glm::vec3 forward = glm::normalize(camera.viewDirection.get());
    const glm::vec3 side = glm::normalize(glm::cross(forward, camera.upVector.get()));
    const glm::vec3 up = glm::cross(side, forward);
    const auto leftNdc = [&](const glm::vec3& p) {
        return ndc(lens->leftEyeProjectionMatrix.get(), camera.leftEyeViewMatrix.get(), p);
    };
    const auto rightNdc = [&](const glm::vec3& p) {
        return ndc(lens->rightEyeProjectionMatrix.get(), camera.rightEyeViewMatrix.get(), p);
    };

    // Zero parallax on the convergence plane, also off the axis; never vertical parallax.
    for (const glm::vec3& offset : {glm::vec3(0.0f), side * 0.7f + up * 0.4f, -side * 1.1f - up * 0.9f}) {
        // The 4.0 has to match the convergence distance set above; only in that plane do both eyes
        // agree on x.
        const glm::vec3 p = eye + forward * 4.0f + offset;
        EXPECT_NEAR(leftNdc(p).x, rightNdc(p).x, 1e-5f);
        EXPECT_NEAR(leftNdc(p).y, rightNdc(p).y, 1e-5f);
    }
    // On the axis behind the plane the eyes see the point on opposite sides, the left eye to the
    // left; in front of it the other way round.
    const glm::vec3 behind = eye + forward * 20.0f;
    EXPECT_LT(leftNdc(behind).x, 0.0f);
    EXPECT_GT(rightNdc(behind).x, 0.0f);
    // With half the eye distance h, a point at depth d lands for the left eye in proportion to h *
    // (1 - d / 4): at 20 that is -4h, to the left, and here at 1 it is 0.75h, to the right.
    const glm::vec3 inFront = eye + forward * 1.0f;
    EXPECT_GT(leftNdc(inFront).x, 0.0f);
    EXPECT_LT(rightNdc(inFront).x, 0.0f);
}

TEST_F(StereoCameraTest, DegenerateStereoViewsAreNaN)
{
    camera.interocularDistance = 0.2f;
    // View direction parallel to the up vector: no side vector.
    place(camera, {0, 0, 0}, {0, 5, 0}, {0, 0, -1});
    // With both vectors parallel the cross product for the side vector is zero, and normalizing a
    // zero vector gives NaN.
    camera.upVector = camera.viewDirection.get();
    camera.updateViewMatrix();
    EXPECT_TRUE(std::isnan(camera.leftEyeViewMatrix.get()[3][0]));
}

TEST_F(StereoCameraTest, OrthographicEyesShiftTheirEdges)
{
    // The near plane is 1 here too, so the shift is the same 0.01 as for the perspective. Both
    // edges of an eye move together, and the width stays 4.
    lens->setOrthographicProjection(-2, 2, 1, -1, 1, 11);
    camera.convergenceDistance = 10.0f;
    camera.interocularDistance = 0.2f;
    // s0 = 0.1 * 1 / 10: the left eye's edges move right by s0, the right eye's left.
    expectMat4Near(lens->leftEyeProjectionMatrix.get(),
                   MathUtils::orthographic(-1.99f, 2.01f, -1, 1, 1, 11, true), 1e-6f);
    expectMat4Near(lens->rightEyeProjectionMatrix.get(),
                   MathUtils::orthographic(-2.01f, 1.99f, -1, 1, 1, 11, true), 1e-6f);
    EXPECT_EQ(lens->projectionMatrix.get(), MathUtils::orthographic(-2, 2, -1, 1, 1, 11, true));
}

TEST_F(StereoCameraTest, ViewsAreSetCentreThenLeftThenRight)
{
    camera.convergenceDistance = 10.0f;
    camera.interocularDistance = 0.2f;
    // Connected after the stereo values are set, so each letter comes from the single write to the
    // transform below.
    std::string order;
    camera.centerViewMatrix.valueChanged().connect([&](const glm::mat4&) { order += "C"; });
    camera.leftEyeViewMatrix.valueChanged().connect([&](const glm::mat4&) { order += "L"; });
    camera.rightEyeViewMatrix.valueChanged().connect([&](const glm::mat4&) { order += "R"; });
    camera.transform()->worldMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, 5));
    // Each view is set once per move. A listener on the centre view still finds the old eye views;
    // one on the right eye's view finds all three up to date.
    EXPECT_EQ(order, "CLR");
}

struct ZeroConvergenceCase
{
    const char* name;
    bool toeIn;
    // Whether both eye views are expected to be NaN, not just the centre one.
    bool eyesDegenerate;
};

// The fixture already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would bring in Test a second time.
class StereoCameraZeroConvergence : public StereoCameraTest,
                                    public ::testing::WithParamInterface<ZeroConvergenceCase>
{
};

// The view target then coincides with the eye position: the centre view has no direction. Toe-in
// eyes still aim at it from either side; parallel eyes look at themselves.
TEST_P(StereoCameraZeroConvergence, CentreViewIsDegenerate)
{
    camera.interocularDistance = 0.2f;
    camera.toeIn = GetParam().toeIn;
    place(camera, {0, 0, 0}, {0, 0, -1}, {0, 1, 0});
    // Set after the camera was placed with a valid distance, so the NaN comes from this write
    // alone.
    camera.convergenceDistance = 0.0f;
    EXPECT_TRUE(std::isnan(camera.centerViewMatrix.get()[3][0]));
    EXPECT_EQ(std::isnan(camera.leftEyeViewMatrix.get()[3][0]), GetParam().eyesDegenerate);
    EXPECT_EQ(std::isnan(camera.rightEyeViewMatrix.get()[3][0]), GetParam().eyesDegenerate);
    // The projections stay finite: the shift uses 0.01 for the convergence.
    EXPECT_FALSE(std::isnan(lens->leftEyeProjectionMatrix.get()[2][0]));
}

// The last argument names each case after its `name` field, which therefore has to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, StereoCameraZeroConvergence,
                         ::testing::Values(ZeroConvergenceCase{"Parallel", false, true},
                                           ZeroConvergenceCase{"ToeIn", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StereoCameraTest, CopyIntoABoundLensPropertyThrows)
{
    OxBindings::Property<float> source{7.0f};
    lens->convergenceDistance = OxBindings::makeBinding(source);
    // The camera takes the new value first and then fails to copy it into the lens. The exception
    // does not undo the first step, so camera and lens disagree afterwards, 3 against 7.
    EXPECT_THROW(camera.convergenceDistance = 3.0f, OxBindings::ReadOnlyProperty);
    EXPECT_FLOAT_EQ(camera.convergenceDistance.get(), 3.0f);
    EXPECT_FLOAT_EQ(lens->convergenceDistance.get(), 7.0f);
    // The other stereo values still reach the lens.
    camera.interocularDistance = 0.2f;
    EXPECT_FLOAT_EQ(lens->interocularDistance.get(), 0.2f);
}

TEST(Lens, DestructionIsAnnouncedWhileTheMatricesAreAlive)
{
    glm::mat4 seen(0.0f);
    // Only compared with null later: once the scope below has ended, the lens it points to is
    // gone.
    AbstractLens* announced = nullptr;
    {
        StereoCameraLens lens;
        lens.aboutToBeDestroyed.connect([&](AbstractLens* source) {
            announced = source;
            // The eye matrix belongs to the derived class, so the signal has to be sent before
            // that class's members are destroyed; a base class destructor would be too late for
            // this read.
            seen = static_cast<StereoCameraLens*>(source)->leftEyeProjectionMatrix.get();
        });
    }
    EXPECT_NE(announced, nullptr);
    // The eye matrix in its frustum form: the default perspective within rounding.
    expectMat4Near(seen, MathUtils::perspective(25, 1, 0.1f, 1000, true), 1e-4f);

    // Cleared so that the second check cannot pass on the pointer left by the first lens.
    announced = nullptr;
    {
        CameraLens lens;
        lens.aboutToBeDestroyed.connect([&](AbstractLens* source) {
            announced = source;
            seen = static_cast<CameraLens*>(source)->projectionMatrix.get();
        });
    }
    EXPECT_NE(announced, nullptr);
    // The mono lens uses the same function as the test, so this comparison can be exact, unlike
    // the one for the eye matrix.
    EXPECT_EQ(seen, MathUtils::perspective(25, 1, 0.1f, 1000, true));
}
