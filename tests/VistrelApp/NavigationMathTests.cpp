/*
 * Checks the arithmetic behind mouse sensitivity, stereo focus, scene framing, dollying and
 * picture zoom with worked numbers, without a window or a loaded model. The framing result is also
 * fed into a stereo camera, whose matrices then project the corners of the scene's box. A dolly
 * step comes back as an optional value, where empty means that the eye must not move. Picture zoom
 * takes a view and returns the next one, so its test chains calls. The tests share no state and
 * can run in any order.
 */
#include <app/NavigationMath.h>

#include <Lumora/gui/StereoCamera.h>
#include <Lumora/gui/StereoCameraLens.h>
#include <Lumora/gui/Transform.h>

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace {

using namespace tvk::qt;

// The expected factors lie on two exponential curves that meet at sensitivity 5, where the factor
// is 1: below it two units make a factor of ten, above it two and a half do. So 3 gives 10^-1 and
// 7 gives 10^0.8 = 6.3096. The tolerance is relative, since the factors span four decades.
TEST(NavigationMath, SensitivityFactorIsContinuousFromAHundredthToAHundred)
{
    struct Case
    {
        float sensitivity;
        float factor;
    };
    for (const Case& c : {Case{1, 0.01f}, Case{3, 0.1f}, Case{5, 1.0f}, Case{7, 6.3096f}, Case{10, 100.0f}})
        EXPECT_NEAR(mouseSensitivityFactor(c.sensitivity), c.factor, c.factor * 1e-4f) << c.sensitivity;
}

// Ten percent of the range is 0.1 + 0.1 * 999.9 = 100.09, which pop-out then scales by 1 + popOut
// / 100. Pop-out is held between -99 and 100: 150 doubles the plane to 200.18, and -150 gives the
// same 1.0009 as -99, so the plane never reaches the eye.
TEST(NavigationMath, FocusPlaneFollowsFocusAndClampedPopOut)
{
    struct Case
    {
        float popOut;
        float plane;
    };
    // near 0.1, far 1000, focus at 10 %
    for (const Case& c : {Case{0, 100.09f}, Case{-99, 1.0009f}, Case{150, 200.18f}, Case{-150, 1.0009f}})
        EXPECT_NEAR(focusPlaneDistance(0.1f, 1000.0f, 10.0f, c.popOut), c.plane, c.plane * 1e-5f) << c.popOut;
}

TEST(NavigationMath, FocusPercentIsClampedToTheClippingRange)
{
    // The inverse of the focus part above: (100.09 - 0.1) / 999.9 is 10 %.
    EXPECT_NEAR(focusPercentForDistance(0.1f, 1000.0f, 100.09f), 10.0f, 1e-4f);
    EXPECT_EQ(focusPercentForDistance(0.1f, 1000.0f, 0.0f), 0.0f);
    EXPECT_EQ(focusPercentForDistance(0.1f, 1000.0f, 5000.0f), 100.0f);
}

TEST(NavigationMath, FramingSetsPlanesFromTheLargestExtent)
{
    struct Case
    {
        glm::vec3 extent;
        float farPlane;
        float nearPlane;
    };
    // The far plane is five times the largest extent, whichever axis holds it. The near plane is a
    // thousandth of that for the first and last case, but stays at 0.1 for the second, where a
    // thousandth would be 0.15.
    for (const Case& c : {Case{{2, 1, 0.5f}, 10.0f, 0.01f}, Case{{30, 4, 4}, 150.0f, 0.1f},
                          Case{{20, 20, 20}, 100.0f, 0.1f}}) {
        const SceneFraming framing = frameScene(glm::vec3(1, 2, 3), c.extent, 1.5f, 90.0f);
        EXPECT_FLOAT_EQ(framing.farPlane, c.farPlane);
        EXPECT_FLOAT_EQ(framing.nearPlane, c.nearPlane);
    }
    // The box (2, 1, 1) has a bounding sphere of radius sqrt(6) / 2; at 90 degrees it fits at
    // r / sin(45) with 5 % to spare, and a narrow window (its horizontal field the narrower) moves
    // the eye back.
    const float r = std::sqrt(6.0f) / 2.0f;
    const SceneFraming wide = frameScene(glm::vec3(1, 2, 3), glm::vec3(2, 1, 1), 1.5f, 90.0f);
    EXPECT_NEAR(wide.distance, r * 1.05f / std::sin(glm::radians(45.0f)), 1e-5f);
    // The eye sits on the negative z side of the centre, with x unchanged.
    EXPECT_NEAR(wide.position.z, 3.0f - wide.distance, 1e-5f);
    EXPECT_FLOAT_EQ(wide.position.x, 1.0f);
    // With an aspect ratio of 0.5 the tangent of half the horizontal field is 0.5 * tan(45) = 0.5,
    // hence the atan. The distance grows from about 1.82 to about 2.88.
    const SceneFraming narrow = frameScene(glm::vec3(0), glm::vec3(2, 1, 1), 0.5f, 90.0f);
    EXPECT_NEAR(narrow.distance, r * 1.05f / std::sin(std::atan(0.5f)), 1e-5f);
}

// After framing, every corner of the box lies inside both eyes' views and between the planes,
// for compact, round, long and flat scenes, in wide and narrow windows.
TEST(NavigationMath, FramingKeepsEveryCornerInsideBothEyes)
{
    struct Case
    {
        const char* name;
        glm::vec3 extent;
        float aspectRatio;
    };
    for (const Case& c :
         {Case{"cube", {1, 1, 1}, 16.0f / 9.0f}, Case{"sphere", {2, 2, 2}, 1.0f},
          Case{"long bar", {20, 0.5f, 0.5f}, 16.0f / 9.0f}, Case{"flat plate", {10, 0.01f, 10}, 0.6f},
          Case{"tiny part", {0.002f, 0.001f, 0.003f}, 4.0f / 3.0f}}) {
        SCOPED_TRACE(c.name);
        const glm::vec3 center(1, -2, 3);
        const float fieldOfView = 45.0f;
        const SceneFraming framing = frameScene(center, c.extent, c.aspectRatio, fieldOfView);
        // The eyes converge on the scene's centre, a thirtieth of the distance apart.
        Lumora::StereoCamera camera;
        camera.interocularDistance = framing.distance / 30.0f;
        camera.convergenceDistance = framing.distance;
        camera.lens()->setPerspectiveProjection(fieldOfView, c.aspectRatio, framing.nearPlane,
                                                framing.farPlane);
        Lumora::setTransformLookAt(&camera, framing.position, center, glm::vec3(0, 1, 0), false);
        // The camera has no parent here, so its world matrix equals the local one; it is set by
        // hand before the eye matrices are read.
        camera.transform()->worldMatrix = camera.transform()->localMatrix.get();
        const std::array<std::pair<glm::mat4, glm::mat4>, 2> eyes{
            {{camera.leftEyeViewMatrix.get(), camera.lens()->leftEyeProjectionMatrix.get()},
             {camera.rightEyeViewMatrix.get(), camera.lens()->rightEyeProjectionMatrix.get()}}};
        for (const auto& [view, projection] : eyes)
            for (int corner = 0; corner < 8; ++corner) {
                // The three bits of the index choose the side on x, y and z: corner 5 is (1, -1,
                // 1).
                const glm::vec3 sign((corner & 1) ? 1 : -1, (corner & 2) ? 1 : -1, (corner & 4) ? 1 : -1);
                const glm::vec4 seen = view * glm::vec4(center + sign * c.extent * 0.5f, 1.0f);
                const glm::vec4 clip = projection * seen;
                EXPECT_LT(std::abs(clip.x / clip.w), 1.0f) << "corner " << corner;
                EXPECT_LT(std::abs(clip.y / clip.w), 1.0f) << "corner " << corner;
                // The view looks along negative z, so -z is the depth in front of the eye. The
                // check is needed beside the two above, because a point behind the eye can also
                // pass them once divided by a negative w.
                EXPECT_GT(-seen.z, framing.nearPlane) << "corner " << corner;
                EXPECT_LT(-seen.z, framing.farPlane) << "corner " << corner;
            }
    }
}

TEST(NavigationMath, DollyStepGrowsNearTheSceneAndStopsAtTheLimits)
{
    const glm::vec3 extent(10.0f, 4.0f, 2.0f);
    // Farther than the largest extent: exactly zoomAmount percent of the distance.
    EXPECT_NEAR(*dollyDistance(20.0f, extent, 10.0f, true), 2.0f, 1e-5f);
    // A negative step leads away from the scene.
    EXPECT_NEAR(*dollyDistance(20.0f, extent, 10.0f, false), -2.0f, 1e-5f);
    // At half the extent the step is divided by exp(-0.5).
    EXPECT_NEAR(*dollyDistance(5.0f, extent, 10.0f, true), 0.5f / std::exp(-0.5f), 1e-5f);
    // Forward stops before a tenth of the smallest extent (0.2); backward beyond three times the largest
    // (30).
    EXPECT_FALSE(dollyDistance(0.21f, extent, 10.0f, true));
    EXPECT_TRUE(dollyDistance(0.3f, extent, 10.0f, true));
    // The limit applies to the distance after the step: 28 + 2.8 passes 30, while 27 + 2.7 stays
    // below it.
    EXPECT_FALSE(dollyDistance(28.0f, extent, 10.0f, false));
    EXPECT_TRUE(dollyDistance(27.0f, extent, 10.0f, false));
}

TEST(NavigationMath, DollyWithoutSceneOrDistanceDoesNothing)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_FALSE(dollyDistance(5.0f, glm::vec3(0.0f), 10.0f, true)) << "no model loaded";
    EXPECT_FALSE(dollyDistance(5.0f, glm::vec3(0.0f), 10.0f, false)) << "no model loaded";
    EXPECT_FALSE(dollyDistance(0.0f, glm::vec3(1.0f), 10.0f, false)) << "eye on the centre";
    // Comparisons with NaN are false, so range checks alone could let it through to the camera.
    EXPECT_FALSE(dollyDistance(nan, glm::vec3(1.0f), 10.0f, false));
    EXPECT_FALSE(dollyDistance(inf, glm::vec3(1.0f), 10.0f, true));
    EXPECT_FALSE(dollyDistance(5.0f, glm::vec3(nan), 10.0f, true));
}

TEST(NavigationMath, PictureZoomKeepsThePointUnderThePointerAndClamps)
{
    PictureView view;
    view = zoomPicture(view, 0.5f, -0.5f, true);
    EXPECT_FLOAT_EQ(view.zoom, 1.1f);
    // The picture point (0.5, -0.5) stays under the pointer.
    EXPECT_NEAR(0.5f - 0.5f * view.zoom, view.translation.x, 1e-6f);
    // A picture point p appears at p * zoom + translation, so at zoom 1.1 the translation must be
    // (-0.05, 0.05).
    EXPECT_NEAR(-0.5f + 0.5f * view.zoom, view.translation.y, 1e-6f);

    // More steps than needed: 1.1 to the 25th power is already above 10.
    for (int i = 0; i < 40; ++i)
        view = zoomPicture(view, 0.0f, 0.0f, true);
    EXPECT_FLOAT_EQ(view.zoom, 10.0f);
    // The pointer is off centre, so a translation worked out from the unclamped zoom would shift
    // the picture here.
    const PictureView atLimit = zoomPicture(view, 0.3f, 0.3f, true);
    EXPECT_EQ(atLimit.zoom, view.zoom);
    EXPECT_EQ(atLimit.translation, view.translation) << "nothing moves at the limit";

    // Zooming out to the window fit re-centres; below it stays at the fit.
    const PictureView fit = zoomPicture(PictureView{1.05f, {0.2f, 0.1f}}, 0.9f, 0.9f, false);
    // A step out from 1.05 would end below 1, so the zoom stops at 1 and the old translation is
    // dropped, wherever the pointer is.
    EXPECT_EQ(fit.zoom, 1.0f);
    EXPECT_EQ(fit.translation, glm::vec2(0.0f));
    const PictureView outAtFit = zoomPicture(PictureView{}, 0.9f, 0.9f, false);
    EXPECT_EQ(outAtFit.zoom, 1.0f);
    EXPECT_EQ(outAtFit.translation, glm::vec2(0.0f));
}

} // namespace
