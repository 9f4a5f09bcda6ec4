/*
 * Checks the camera data the stereo algorithm derives for an eye index, and how two such records
 * become one uniform buffer. The fixture ties a fake target to a render target record, and its
 * helper runs fillCameraData for the chosen eye, so a test sets the camera or target first and
 * then fills. Expected values come from the camera and lens properties or from hand-worked
 * matrices. The later tests join filled records through the bind group handler and compare its
 * size and set with a reflected shader block.
 */
#include "../render/TestShaders.h"
#include "StereoForwardTestSupport.h"

#include <Lumora/gui/SpirVSourceShaderProgram.h>
#include <Lumora/gui/StereoCamera.h>
#include <Lumora/gui/Transform.h>
#include <Lumora/gui/render/StandardUniformData.h>
#include <Lumora/gui/render/algorithm/building_blocks/BindGroupHandler.h>
#include <Lumora/gui/render/stereo_forward/RenderTargetData.h>
#include <Lumora/gui/render/stereo_forward/StereoCameraBindGroup.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <cstring>

using namespace Lumora;

namespace {

class StereoCameraData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        camera.lens()->setPerspectiveProjection(60, 16.0f / 9.0f, 0.5f, 100.0f);
        // A non-zero eye distance keeps the left and right matrices apart; at zero, mixing up the
        // eyes would go unnoticed.
        camera.interocularDistance = 0.1f;
        camera.convergenceDistance = 4.0f;
        camera.transform()->worldMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 2.0f, 10.0f));
        target.setExtent(1920, 1080);
        // The record refers to the fixture's target, so a test that calls setExtent again changes
        // what the next fill sees without touching the record.
        record.target = &target;
    }

    // Starts from a fresh CameraData on each call, so nothing from an earlier eye or extent can
    // leak into the result. Extent changes must come before the call.
    CameraData filled(uint32_t eye)
    {
        CameraData data;
        algorithm.fillCameraData(&camera, data, record, eye);
        return data;
    }

    TestStereoAlgorithm algorithm;
    StereoCamera camera;
    FakeRenderTarget target;
    StereoForwardAlgorithm::RenderTargetData record;
};

TEST_F(StereoCameraData, EachEyeTakesItsOwnViewAndProjection)
{
    // With equal views, the comparisons below would also hold if the eyes were swapped.
    ASSERT_NE(camera.leftEyeViewMatrix.get(), camera.rightEyeViewMatrix.get());
    struct Case
    {
        uint32_t eye;
        glm::mat4 view;
        glm::mat4 projection;
    };
    const StereoCameraLens* lens = camera.lens();
    // Index 0 selects left and 1 right; 2 and the arbitrary 7 both expect the centre view with the
    // lens's own projection, so an index past the eyes falls back to the centre.
    for (const Case& c : {Case{0, camera.leftEyeViewMatrix.get(), lens->leftEyeProjectionMatrix.get()},
                          Case{1, camera.rightEyeViewMatrix.get(), lens->rightEyeProjectionMatrix.get()},
                          Case{2, camera.centerViewMatrix.get(), lens->projectionMatrix.get()},
                          Case{7, camera.centerViewMatrix.get(), lens->projectionMatrix.get()}}) {
        const CameraData data = filled(c.eye);
        EXPECT_EQ(data.viewMatrix, c.view) << c.eye;
        EXPECT_EQ(data.projectionMatrix, c.projection) << c.eye;
        EXPECT_EQ(data.viewProjectionMatrix, c.projection * c.view) << c.eye;
        // Position and direction are the camera's own for whichever eye is filled, not shifted by
        // the eye offset. The w of 1 marks a point, the w of 0 a direction.
        EXPECT_EQ(data.position, glm::vec4(camera.position.get(), 1.0f));
        EXPECT_EQ(data.viewDirection, glm::vec4(camera.viewDirection.get(), 0.0f));
        EXPECT_EQ(data.viewCenter, camera.position.get() + camera.viewDirection.get());
        const glm::mat4 identity = data.viewProjectionMatrix * data.inverseViewProjectionMatrix;
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 4; ++row)
                EXPECT_NEAR(identity[col][row], col == row ? 1.0f : 0.0f, 1e-4f);
    }
}

TEST_F(StereoCameraData, PreRotationOfHalfATurnNegatesTheFirstTwoProjectionRows)
{
    const glm::mat4 upright = filled(2).projectionMatrix;
    // The third argument counts quarter turns: 2 is a half turn, which maps x to -x and y to -y.
    // Depth and w stay untouched, hence the exact comparisons for rows 2 and 3. Matrices are
    // indexed [column][row].
    target.setExtent(1920, 1080, 2);
    const glm::mat4 turned = filled(2).projectionMatrix;
    for (int col = 0; col < 4; ++col) {
        EXPECT_NEAR(turned[col][0], -upright[col][0], 1e-6f);
        EXPECT_NEAR(turned[col][1], -upright[col][1], 1e-6f);
        EXPECT_EQ(turned[col][2], upright[col][2]);
        EXPECT_EQ(turned[col][3], upright[col][3]);
    }
}

TEST_F(StereoCameraData, AQuarterTurnMapsTheCentreProjectionsXOntoY)
{
    target.setExtent(1920, 1080, 1);
    // Read from the lens because the target is already turned, so a filled record would hold the
    // rotated projection.
    const glm::mat4 upright = camera.lens()->projectionMatrix.get();
    const glm::mat4 turned = filled(2).projectionMatrix;
    // Rotating by 90 degrees about -Z: x' = y, y' = -x.
    for (int col = 0; col < 4; ++col) {
        EXPECT_NEAR(turned[col][0], upright[col][1], 1e-6f);
        EXPECT_NEAR(turned[col][1], -upright[col][0], 1e-6f);
    }
}

TEST_F(StereoCameraData, TheViewportMatrixUsesTheExtentNotTheRenderExtent)
{
    target.setExtent(1920, 1080, 1);
    // One quarter turn swaps the render extent to 1080 by 1920. This makes the two extents
    // distinguishable: a viewport built from the swapped one would scale x by 540 instead of 1920
    // / 2 = 960.
    ASSERT_EQ(record.renderExtent(), std::make_pair(1080u, 1920u));
    const glm::mat4 viewport = filled(0).viewportMatrix;
    const glm::mat4 expected(glm::vec4(960, 0, 0, 0), glm::vec4(0, 540, 0, 0),
                             glm::vec4(0, 0, (100.0f - 0.5f) / 2, 0), glm::vec4(960, 540, 0, 1));
    EXPECT_EQ(viewport, expected);
}

TEST_F(StereoCameraData, FrustumPlanesKeepWhatTheEyeSeesAndCullWhatLiesAside)
{
    const CameraData data = filled(0);
    const auto distance = [](const glm::vec4& plane, const glm::vec3& p) {
        return plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w;
    };
    // Five units ahead lies between the near distance 0.5 and the far distance 100, close to the
    // view's axis, so it must be on the positive side of all six planes.
    const glm::vec3 ahead = camera.position.get() + 5.0f * glm::normalize(camera.viewDirection.get());
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_GT(distance(data.frustumPlanes[i], ahead), 0.0f) << "plane " << i;
        // Unit normals make the plane equation a true distance in world units.
        EXPECT_NEAR(glm::length(glm::vec3(data.frustumPlanes[i])), 1.0f, 1e-5f) << "plane " << i;
    }
    const glm::vec3 farLeft = ahead - glm::vec3(100.0f, 0.0f, 0.0f);
    EXPECT_LT(distance(data.frustumPlanes[0], farLeft), 0.0f);
    // Plane 4 must reject a point behind the camera, as the near plane does; plane 0 above rejects
    // the far left.
    const glm::vec3 behind = camera.position.get() - 5.0f * glm::normalize(camera.viewDirection.get());
    EXPECT_LT(distance(data.frustumPlanes[4], behind), 0.0f);
}

TEST_F(StereoCameraData, ANullCameraKeepsThePreviousRecord)
{
    CameraData data;
    // Filled for the right eye while the null call asks for the left, so a partial overwrite would
    // show as a difference.
    algorithm.fillCameraData(&camera, data, record, 1);
    const std::vector<uint8_t> before = Render::cameraUniformData(data);
    const std::array<glm::vec4, 6> planes = data.frustumPlanes;

    algorithm.fillCameraData(nullptr, data, record, 0);

    EXPECT_EQ(Render::cameraUniformData(data), before);
    EXPECT_EQ(data.frustumPlanes, planes);
}

TEST_F(StereoCameraData, MonoUploadsTheCentreBlockTwiceOtherwiseLeftThenRight)
{
    StereoForwardAlgorithm::StereoCameraBindGroup handler;
    algorithm.fillCameraData(&camera, handler.left, record, 0);
    algorithm.fillCameraData(&camera, handler.right, record, 1);
    algorithm.fillCameraData(&camera, handler.centre, record, 2);
    const auto block = [](const CameraData& data) { return Render::cameraUniformData(data); };
    // Takes the first block by value, so appending leaves the caller's bytes alone.
    const auto joined = [](std::vector<uint8_t> first, const std::vector<uint8_t>& second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };
    // Identical blocks would hide a wrong order in the joined buffer.
    ASSERT_NE(block(handler.left), block(handler.right));

    EXPECT_EQ(handler.uniformData(), joined(block(handler.left), block(handler.right)));
    // Switching the flag alone changes the upload; the three records are not filled again.
    handler.mono = true;
    EXPECT_EQ(handler.uniformData(), joined(block(handler.centre), block(handler.centre)));
    EXPECT_EQ(handler.uniformData().size(), StereoForwardAlgorithm::StereoCameraBindGroup::bufferSize);
}

// The block a multiview shader declares for both eyes is what the handler fills and binds.
TEST(StereoCameraBlock, AReflectedTwoEyeCameraBlockIs896BytesAtTheHandlersSet)
{
    SpirVSourceShaderProgram program;
    program.vertexSource.set(testShaderCode("stereo_camera.vert.spv"));
    const auto matches = Render::BuildingBlocks::BindGroups::findResourceSetsForBindingsTarget(
        program.resourceFormat(), {Render::StandardResourceType::Camera});
    // Stops the test before the indexing below could run past an empty result.
    ASSERT_EQ(matches.size(), 1u);
    ASSERT_EQ(matches[0].bindings.size(), 1u);
    const ResourceBinding& binding = matches[0].bindings[0];
    // Two camera blocks of 448 bytes each, left and right, make 896.
    EXPECT_EQ(binding.block.size, 896u);
    EXPECT_EQ(binding.block.size, StereoForwardAlgorithm::StereoCameraBindGroup::bufferSize);
    StereoForwardAlgorithm::StereoCameraBindGroup handler;
    EXPECT_EQ(matches[0].set.get().set, handler.options.set);
}

} // namespace
