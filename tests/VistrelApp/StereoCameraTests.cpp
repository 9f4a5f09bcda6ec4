/*
 * Drives a stereo camera through its properties, setters, orbit and dolly, and checks both the
 * resulting values and the order in which view and projection changes are announced. The fixture
 * connects to both signals and appends one letter per announcement to a string, so a test compares
 * that string with the exact sequence it expects, and clears it after setup writes that announce
 * something. Parameterised cases run the same three checks over a table of writable properties.
 * The expected numbers rest on the default camera, which sits at the origin, looks along +z and
 * converges at distance 10.
 */
#include <app/OrbitalStereoCamera.h>

#include <bindings/Binding.h>
#include <bindings/ReadOnlyProperty.h>

#include <glm/geometric.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>

namespace {

using tvk::OrbitalStereoCamera;
using tvk::StereoCamera;

// Compared with what() character for character, so a rewording of the library's message fails the
// read-only test.
constexpr const char* ReadOnlyText = "Cannot set value on a read-only property. This property likely holds "
                                     "the result of a binding expression.";

// The tolerance is absolute and applies to each component separately, so results with large
// coordinates need a looser one than the default.
void expectNear(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Records the camera's announcements in order: "V" for viewChanged, "P" for projectionChanged.
class CameraTest : public testing::Test
{
protected:
    // The connections are made after the camera has been built, so a test starts with an empty
    // string and sees just its own writes. The pointer check proves that the signal passes its
    // sender.
    CameraTest()
    {
        camera.viewChanged.connect([this](StereoCamera* c) {
            EXPECT_EQ(c, &camera);
            signals += "V";
        });
        camera.projectionChanged.connect([this](StereoCamera* c) {
            EXPECT_EQ(c, &camera);
            signals += "P";
        });
    }

    OrbitalStereoCamera camera;
    std::string signals;
};

TEST_F(CameraTest, Defaults)
{
    EXPECT_EQ(camera.viewDirection.get(), glm::vec3(0, 0, 1));
    EXPECT_EQ(camera.upVector.get(), glm::vec3(0, 1, 0));
    EXPECT_EQ(camera.position.get(), glm::vec3(0));
    // The view centre is derived as position plus direction times convergence distance: (0, 0, 0)
    // + (0, 0, 1) * 10.
    EXPECT_EQ(camera.viewCenter.get(), glm::vec3(0, 0, 10));
    EXPECT_FLOAT_EQ(camera.horizontalFieldOfView.get(), 45.0f);
    EXPECT_FLOAT_EQ(camera.interocularDistance.get(), 0.06f);
    EXPECT_EQ(camera.mode.get(), StereoCamera::Mode::AsymmetricFrustum);
    EXPECT_EQ(camera.orbitCenter.get(), glm::vec3(0));
}

TEST_F(CameraTest, WideAspectRatioWidensHorizontalFieldOfViewWithOneProjectionChange)
{
    camera.aspectRatio.set(16.0f / 9.0f);
    // The horizontal angle follows from the vertical one as 2 * atan(tan(45° / 2) * 16 / 9), about
    // 72.734 degrees. At the default aspect ratio of 1 both angles are 45.
    EXPECT_NEAR(camera.horizontalFieldOfView.get(), 72.73435f, 1e-4f);
    EXPECT_EQ(signals, "P");
}

TEST_F(CameraTest, DerivedPropertiesAreReadOnly)
{
    // A plain try block is used here because the message is checked as well as the type; FAIL ends
    // the test if the write goes through.
    try {
        camera.viewCenter.set(glm::vec3(1));
        FAIL() << "viewCenter accepted a write";
    } catch (const OxBindings::ReadOnlyProperty& e) {
        EXPECT_STREQ(e.what(), ReadOnlyText);
    }
    EXPECT_THROW(camera.horizontalFieldOfView.set(10.0f), OxBindings::ReadOnlyProperty);
    // A refused write must leave the derived value as it was and announce nothing.
    EXPECT_EQ(camera.viewCenter.get(), glm::vec3(0, 0, 10));
    EXPECT_EQ(signals, "");
}

TEST_F(CameraTest, ConvergenceDistanceMovesViewCenter)
{
    camera.position.set(glm::vec3(1, 2, 3));
    // Drops the "V" of the position write, so that the string below belongs to the convergence
    // distance alone.
    signals.clear();
    camera.convergenceDistance.set(5.0f);
    // (1, 2, 3) + 5 * (0, 0, 1) gives (1, 2, 8).
    EXPECT_EQ(camera.viewCenter.get(), glm::vec3(1, 2, 8));
    EXPECT_EQ(signals, "VP");
}

// One row of the property table: a write that differs from the default, a write that equals it,
// and the announcements expected from the first.
struct WriteCase
{
    // Becomes the suffix of the test name, so it must be unique in the table and hold just
    // letters, digits or underscores.
    const char* name;
    std::function<void(OrbitalStereoCamera&)> changed;
    std::function<void(OrbitalStereoCamera&)> unchanged;
    // An empty string means that the value changes without either signal.
    const char* signals;
};

class CameraWrite : public CameraTest, public testing::WithParamInterface<WriteCase>
{
};

// The strings must match exactly, so "VP" also fixes that the view is announced before the
// projection, once each.
TEST_P(CameraWrite, AnnouncesChangesInOrder)
{
    GetParam().changed(camera);
    EXPECT_EQ(signals, GetParam().signals);
}

// Relies on the row's second write repeating the camera's default; if a default changes, the
// matching row has to change with it.
TEST_P(CameraWrite, EqualValueIsSilent)
{
    GetParam().unchanged(camera);
    EXPECT_EQ(signals, "");
}

// Suppression drops announcements rather than queueing them: lifting both flags after the write
// must not emit what was held back.
TEST_P(CameraWrite, SuppressedSignalsAreNotReplayed)
{
    camera.viewChangedSuppressed.set(true);
    camera.projectionChangedSuppressed.set(true);
    GetParam().changed(camera);
    camera.viewChangedSuppressed.set(false);
    camera.projectionChangedSuppressed.set(false);
    EXPECT_EQ(signals, "");
}

// The lambdas take auto& and are converted to the std::function members of WriteCase, so a
// property that does not exist on the camera fails to compile here. A new row gets all three
// checks above.
INSTANTIATE_TEST_SUITE_P(
    Properties, CameraWrite,
    testing::Values(WriteCase{"viewDirection",
                              [](auto& c) {
                                  // Turning the view is expected to announce the projection too,
                                  // unlike moving the eye or changing the up vector.
                                  c.viewDirection.set({0, 1, 0});
                              },
                              [](auto& c) {
                                  c.viewDirection.set({0, 0, 1});
                              },
                              "VP"},
                    WriteCase{"upVector",
                              [](auto& c) {
                                  c.upVector.set({1, 0, 0});
                              },
                              [](auto& c) {
                                  c.upVector.set({0, 1, 0});
                              },
                              "V"},
                    WriteCase{"position",
                              [](auto& c) {
                                  c.position.set({0, 0, 1});
                              },
                              [](auto& c) {
                                  c.position.set({0, 0, 0});
                              },
                              "V"},
                    WriteCase{"target",
                              [](auto& c) {
                                  // Writing the dolly target alters neither view nor projection,
                                  // hence the empty string below.
                                  c.target.set({1, 1, 1});
                              },
                              [](auto& c) {
                                  c.target.set({0, 0, 0});
                              },
                              ""},
                    WriteCase{"verticalFieldOfView", [](auto& c) { c.verticalFieldOfView.set(60.0f); },
                              [](auto& c) { c.verticalFieldOfView.set(45.0f); }, "P"},
                    WriteCase{"interocularDistance", [](auto& c) { c.interocularDistance.set(0.1f); },
                              [](auto& c) { c.interocularDistance.set(0.06f); }, "VP"},
                    WriteCase{"convergenceDistance", [](auto& c) { c.convergenceDistance.set(3.0f); },
                              [](auto& c) { c.convergenceDistance.set(10.0f); }, "VP"},
                    WriteCase{"flipped", [](auto& c) { c.flipped.set(true); },
                              [](auto& c) { c.flipped.set(false); }, "VP"},
                    WriteCase{"nearPlane", [](auto& c) { c.nearPlane.set(1.0f); },
                              [](auto& c) { c.nearPlane.set(0.1f); }, "P"},
                    WriteCase{"farPlane", [](auto& c) { c.farPlane.set(50.0f); },
                              [](auto& c) { c.farPlane.set(1000.0f); }, "P"},
                    WriteCase{"aspectRatio", [](auto& c) { c.aspectRatio.set(2.0f); },
                              [](auto& c) { c.aspectRatio.set(1.0f); }, "P"},
                    WriteCase{"mode", [](auto& c) { c.mode.set(StereoCamera::Mode::ToeIn); },
                              [](auto& c) { c.mode.set(StereoCamera::Mode::AsymmetricFrustum); }, "VP"},
                    WriteCase{"orbitCenter",
                              [](auto& c) {
                                  // Like the target, the orbit centre matters at the next orbit
                                  // and is silent when written.
                                  c.orbitCenter.set({1, 2, 3});
                              },
                              [](auto& c) {
                                  c.orbitCenter.set({0, 0, 0});
                              },
                              ""}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

// Suppression affects the signal, not the bindings: the derived view centre must follow the
// position even while nothing is announced.
TEST_F(CameraTest, SuppressedViewChangeStillUpdatesViewCenter)
{
    camera.viewChangedSuppressed.set(true);
    camera.position.set(glm::vec3(0, 1, 0));
    EXPECT_EQ(camera.viewCenter.get(), glm::vec3(0, 1, 10));
    camera.viewChangedSuppressed.set(false);
    EXPECT_EQ(signals, "");
    // The second write yields a single "V", which shows that the signal works again and that the
    // suppressed one did not return with it.
    camera.position.set(glm::vec3(0, 2, 0));
    EXPECT_EQ(signals, "V");
}

// The setters differ from writing the properties directly in that they scale the vector to length
// 1 first and skip input that has no direction: zero, NaN or infinite components.
TEST_F(CameraTest, DirectionSettersNormaliseAndIgnoreVectorsWithoutDirection)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    camera.setViewDirection(glm::vec3(0));
    camera.setViewDirection(glm::vec3(nan, 0, 1));
    camera.setUpVector(glm::vec3(0));
    camera.setUpVector(glm::vec3(0, inf, 0));
    EXPECT_EQ(signals, "");
    // (0, 0, 5) normalises to the current direction (0, 0, 1), so this counts as an equal value
    // and stays silent.
    camera.setViewDirection(glm::vec3(0, 0, 5));
    EXPECT_EQ(camera.viewDirection.get(), glm::vec3(0, 0, 1));
    EXPECT_EQ(signals, "");
    camera.setUpVector(glm::vec3(3, 0, 0));
    EXPECT_EQ(camera.upVector.get(), glm::vec3(1, 0, 0));
    camera.setViewDirection(glm::vec3(0, -2, 0));
    EXPECT_EQ(camera.viewDirection.get(), glm::vec3(0, -1, 0));
    // One "V" from the up vector, then "VP" from the direction; the five earlier calls add
    // nothing.
    EXPECT_EQ(signals, "VVP");
}

TEST_F(CameraTest, OrbitByNothingChangesNothing)
{
    EXPECT_FALSE(camera.orbit(0.0f, 0.0f));
    EXPECT_EQ(signals, "");
    EXPECT_EQ(camera.position.get(), glm::vec3(0));
    EXPECT_EQ(camera.viewDirection.get(), glm::vec3(0, 0, 1));
    EXPECT_EQ(camera.upVector.get(), glm::vec3(0, 1, 0));
}

// The return value of orbit tells whether the up vector was turned over. Half a turn about +x
// takes (0, 1, 0) to (0, -1, 0) and (0, 0, 1) to (0, 0, -1); the float angle is not exactly pi, so
// the results are compared with a tolerance.
TEST_F(CameraTest, OrbitByHalfTurnOfPitchTurnsUpVectorOver)
{
    EXPECT_TRUE(camera.orbit(0.0f, 3.1415927f));
    expectNear(camera.upVector.get(), glm::vec3(0, -1, 0));
    expectNear(camera.viewDirection.get(), glm::vec3(0, 0, -1));
}

TEST_F(CameraTest, OrbitBySmallPitchKeepsUpVector)
{
    EXPECT_FALSE(camera.orbit(0.0f, 0.1f));
    // Pitch about up x direction = +x, turning the direction (0, 0, 1) toward -y.
    expectNear(camera.viewDirection.get(), glm::vec3(0, -std::sin(0.1f), std::cos(0.1f)));
    // The up vector tilts with the pitch but must keep unit length.
    EXPECT_NEAR(glm::length(camera.upVector.get()), 1.0f, 1e-6f);
}

TEST_F(CameraTest, OrbitByYawTurnsAboutWorldVertical)
{
    // Writing the orbit centre announces nothing, so the string is still empty when the orbit
    // starts.
    camera.orbitCenter.set(glm::vec3(0, 0, 10));
    EXPECT_FALSE(camera.orbit(1.5707964f, 0.0f));
    // Rotation by -yaw about +y takes the eye from (0, 0, 0) to (10, 0, 10) around the centre.
    expectNear(camera.position.get(), glm::vec3(10, 0, 10), 1e-4f);
    expectNear(camera.viewDirection.get(), glm::vec3(-1, 0, 0));
    // Separate writes: the position announces the view, the direction view and projection (the up
    // vector may or may not move within float rounding).
    EXPECT_EQ(std::count(signals.begin(), signals.end(), 'P'), 1);
    EXPECT_EQ(signals.substr(0, 1), "V");
}

// Eye and direction go through the same rotation about the view centre, so the centre stays in
// place and the eye keeps its distance of 10, the default convergence distance. Here the centre is
// (1, 2, 13).
TEST_F(CameraTest, OrbitAroundViewCenterKeepsIt)
{
    camera.position.set(glm::vec3(1, 2, 3));
    camera.orbitCenter.set(camera.viewCenter.get());
    const glm::vec3 center = camera.viewCenter.get();
    camera.orbit(0.7f, -0.4f);
    expectNear(camera.viewCenter.get(), center, 1e-4f);
    EXPECT_NEAR(glm::length(camera.position.get() - center), 10.0f, 1e-4f);
}

// The pitch axis is the cross product of up vector and view direction. With both parallel it is
// zero and cannot be normalised, so orbit must return false and leave the camera as it is, without
// a partial yaw.
TEST_F(CameraTest, OrbitWithoutPitchAxisOrFiniteAnglesLeavesCamera)
{
    camera.upVector.set(glm::vec3(0, 0, 1)); // along the view direction
    signals.clear();
    EXPECT_FALSE(camera.orbit(0.2f, 0.3f));
    EXPECT_FALSE(camera.orbit(std::numeric_limits<float>::infinity(), 0.0f));
    EXPECT_FALSE(camera.orbit(0.0f, std::numeric_limits<float>::quiet_NaN()));
    EXPECT_EQ(signals, "");
    EXPECT_EQ(camera.position.get(), glm::vec3(0));
    EXPECT_EQ(camera.viewDirection.get(), glm::vec3(0, 0, 1));
}

// An up vector driven by a binding cannot be written, and orbit has to find that out before its
// first write; otherwise the exception would leave the camera half turned.
TEST_F(CameraTest, OrbitRefusesBoundUpVectorBeforeMovingTheEye)
{
    // Holds the default up vector, so binding to it changes no value and the string stays empty up
    // to the orbit.
    OxBindings::Property<glm::vec3> source{glm::vec3(0, 1, 0)};
    camera.upVector = OxBindings::makeBinding(source);
    EXPECT_THROW(camera.orbit(0.5f, 0.0f), OxBindings::ReadOnlyProperty);
    EXPECT_EQ(camera.position.get(), glm::vec3(0));
    EXPECT_EQ(signals, "");
}

// Expected eye position after one dolly from the origin toward a target.
struct DollyCase
{
    // Signed length along the line to the target; a negative value backs away from it.
    float distance;
    glm::vec3 target;
    glm::vec3 expected;
};

class Dolly : public CameraTest, public testing::WithParamInterface<DollyCase>
{
};

TEST_P(Dolly, MovesAlongLineToTarget)
{
    camera.target.set(GetParam().target);
    camera.dolly(GetParam().distance);
    EXPECT_EQ(camera.position.get(), GetParam().expected);
    // Dolly moves the eye without turning it, even when the target lies off the view direction.
    EXPECT_EQ(camera.viewDirection.get(), glm::vec3(0, 0, 1));
}

// With target (0, 4, 0) and distance 3 the unit direction is (0, 1, 0), so the eye ends at (0, 3,
// 0). Distance -2 toward (0, 0, 10) ends at (0, 0, -2). An infinite distance must leave the eye at
// the origin.
INSTANTIATE_TEST_SUITE_P(
    Distances, Dolly,
    testing::Values(DollyCase{2.0f, {0, 0, 10}, {0, 0, 2}}, DollyCase{-2.0f, {0, 0, 10}, {0, 0, -2}},
                    DollyCase{3.0f, {0, 4, 0}, {0, 3, 0}},
                    // At the target there is no direction: nothing moves.
                    DollyCase{2.0f, {0, 0, 0}, {0, 0, 0}},
                    DollyCase{std::numeric_limits<float>::infinity(), {0, 0, 10}, {0, 0, 0}}));

} // namespace
