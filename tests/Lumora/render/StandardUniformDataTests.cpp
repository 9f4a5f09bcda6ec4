/*
 * Checks the exact bytes that the Render functions produce for the camera, entity, lights and
 * material uniform blocks. The tests set values on scene objects, build a block as a byte vector
 * and read typed values back at fixed offsets, so a changed layout shows up as a wrong value or
 * size. Lights take an extra step: LightStorage holds a packed record for each added light,
 * update() repacks it, and lightPositions() fills in world positions afterwards.
 */
#include <Lumora/gui/Entity.h>
#include <Lumora/gui/Light.h>
#include <Lumora/gui/Material.h>
#include <Lumora/gui/Transform.h>
#include <Lumora/gui/render/CameraData.h>
#include <Lumora/gui/render/LightStorage.h>
#include <Lumora/gui/render/StandardUniformData.h>

#include "../LogCapture.h"

#include <OxUtils/Logger.h>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace Lumora;

namespace {

// Copies the value out with memcpy, since a byte vector at some offset cannot portably be read
// through a cast pointer.
template <typename T> T read(const std::vector<uint8_t>& bytes, size_t offset)
{
    T value;
    EXPECT_LE(offset + sizeof(T), bytes.size());
    std::memcpy(&value, bytes.data() + offset, sizeof(T));
    return value;
}

// A matrix with the value on its diagonal. Giving each member a different value makes swapped
// matrices visible.
glm::mat4 marker(float value)
{
    return glm::mat4(value);
}

// Pairs a CameraData matrix with the byte offset expected for it.
struct CameraMember
{
    glm::mat4 CameraData::*member;
    size_t offset;
};

class CameraBlockOffsets : public ::testing::TestWithParam<CameraMember>
{
};

TEST_P(CameraBlockOffsets, MatrixLandsAtItsOffset)
{
    CameraData camera;
    camera.viewMatrix = marker(1);
    camera.inverseViewMatrix = marker(2);
    camera.projectionMatrix = marker(3);
    camera.inverseProjectionMatrix = marker(4);
    camera.viewProjectionMatrix = marker(5);
    camera.inverseViewProjectionMatrix = marker(6);
    camera.viewportMatrix = marker(7);
    camera.position = glm::vec4(99.0f); // host-only fields stay out of the block

    const std::vector<uint8_t> bytes = Render::cameraUniformData(camera);
    // Seven matrices of 64 bytes each: 7 * 64 = 448, with no room for further fields.
    ASSERT_EQ(bytes.size(), 448u);
    EXPECT_EQ(read<glm::mat4>(bytes, GetParam().offset), camera.*(GetParam().member));
}

INSTANTIATE_TEST_SUITE_P(Camera, CameraBlockOffsets,
                         ::testing::Values(CameraMember{&CameraData::viewMatrix, 0},
                                           CameraMember{&CameraData::inverseViewMatrix, 64},
                                           CameraMember{&CameraData::projectionMatrix, 128},
                                           CameraMember{&CameraData::inverseProjectionMatrix, 192},
                                           CameraMember{&CameraData::viewProjectionMatrix, 256},
                                           CameraMember{&CameraData::inverseViewProjectionMatrix, 320},
                                           CameraMember{&CameraData::viewportMatrix, 384}));

TEST(EntityUniformData, WorldMatrixOfTheNearestTransform)
{
    Entity root;
    // Without a Transform the world matrix is the identity.
    EXPECT_EQ(read<glm::mat4>(Render::entityUniformData(&root), 0), glm::mat4(1.0f));
    // A null entity still gives a block of full size.
    EXPECT_EQ(Render::entityUniformData(nullptr).size(), 64u);

    auto* transform = root.createComponent<Transform>();
    const glm::mat4 world = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3));
    transform->worldMatrix.set(world);
    // The child has no Transform of its own, so the matrix has to come from its parent.
    Entity* child = root.createChildEntity<Entity>();
    const std::vector<uint8_t> bytes = Render::entityUniformData(child);
    ASSERT_EQ(bytes.size(), 64u);
    EXPECT_EQ(read<glm::mat4>(bytes, 0), world);
}

class LightsBlock : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the LightStorage is made, so that a logger requested from then on writes into
        // the capture.
        OxUtils::loggerFactory = [this](const std::string&, int) { return log.logger(); };
        storage = std::make_unique<LightStorage>(nullptr);
    }
    // The factory is global and captures this fixture, so it must not stay installed after the
    // test.
    void TearDown() override { OxUtils::loggerFactory = nullptr; }

    Light* addLight(Entity& entity)
    {
        Light* light = entity.createComponent<Light>();
        storage->add(light);
        return light;
    }

    // Declared before the storage and so destroyed after it.
    LogCapture log;
    std::unique_ptr<LightStorage> storage;
};

TEST_F(LightsBlock, DefaultLightPacksAtItsOffsets)
{
    Entity entity;
    Light* light = addLight(entity);
    const std::vector<uint8_t> bytes = Render::lightsUniformData(*storage);
    // Eight light slots of 80 bytes make 640; the count and its padding add 16, giving 656.
    ASSERT_EQ(bytes.size(), 656u);
    EXPECT_EQ(read<glm::vec4>(bytes, 0), glm::vec4(1, 1, 1, 1));
    // A vec3 fills 12 bytes and the float behind it uses the remaining 4: the direction sits at 16
    // to 27 and the intensity at 28.
    EXPECT_EQ(read<glm::vec3>(bytes, 16), glm::vec3(0, -1, 0));
    EXPECT_EQ(read<float>(bytes, 28), 0.5f);
    EXPECT_EQ(read<int32_t>(bytes, 32), 0);
    EXPECT_EQ(read<float>(bytes, 36), 1.0f);
    EXPECT_EQ(read<float>(bytes, 40), 0.0f);
    EXPECT_EQ(read<float>(bytes, 44), 0.0f);
    EXPECT_EQ(read<glm::vec3>(bytes, 48), glm::vec3(0, -1, 0));
    EXPECT_EQ(read<float>(bytes, 60), 45.0f);
    EXPECT_EQ(read<glm::vec3>(bytes, 64), glm::vec3(0));
    EXPECT_EQ(read<uint32_t>(bytes, 640), 1u);

    light->type.set(Light::Type::Directional);
    light->intensity.set(2.0f);
    light->parameter2.set(7.0f);
    light->angle.set(30.0f);
    // Repacks the record after the setters, before the block is built again.
    storage->update(light);
    const std::vector<uint8_t> changed = Render::lightsUniformData(*storage);
    // The second round ties offsets to properties: 32 is the type, 28 the intensity, 40 parameter2
    // and 60 the angle.
    EXPECT_EQ(read<int32_t>(changed, 32), 1);
    EXPECT_EQ(read<float>(changed, 28), 2.0f);
    EXPECT_EQ(read<float>(changed, 40), 7.0f);
    EXPECT_EQ(read<float>(changed, 60), 30.0f);
}

TEST_F(LightsBlock, NineLightsGiveTheFirstEight)
{
    Entity entity;
    std::vector<Light*> lights;
    for (int i = 0; i < 9; ++i) {
        lights.push_back(addLight(entity));
        // Intensities 1 to 9 identify the lights by the order in which they were added.
        lights.back()->intensity.set(float(i + 1));
        storage->update(lights.back());
    }
    const std::vector<uint8_t> bytes = Render::lightsUniformData(*storage);
    EXPECT_EQ(read<uint32_t>(bytes, 640), 8u);
    // Slots are 80 bytes apart with the intensity 28 bytes in: light 3 is read at 3 * 80 + 28 =
    // 268 and holds 4.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(read<float>(bytes, i * 80 + 28), float(i + 1)) << "light " << i;
    // The count takes bytes 640 to 643; the padding behind it must be zero.
    for (size_t offset = 644; offset < 656; ++offset)
        EXPECT_EQ(bytes[offset], 0u);

    // Removing the first light leaves eight, so the ninth, left out before, now appears in the
    // last slot at byte 588.
    storage->remove(lights[0]);
    EXPECT_EQ(read<float>(Render::lightsUniformData(*storage), 7 * 80 + 28), 9.0f);
}

TEST_F(LightsBlock, NoLightsIsZerosWithCountZero)
{
    const std::vector<uint8_t> bytes = Render::lightsUniformData(*storage);
    ASSERT_EQ(bytes.size(), 656u);
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), 656);
}

TEST_F(LightsBlock, PositionFromTheEntityTranslationWhateverItsRotation)
{
    Entity parent;
    auto* transform = parent.createComponent<Transform>();
    Entity* child = parent.createChildEntity<Entity>();
    Light* light = addLight(*child);
    // An entity without a Transform places its light at the origin.
    Entity loose;
    Light* untransformed = addLight(loose);

    // The rotation is applied before the translation, so the matrix's translation column stays (1,
    // 2, 3).
    const glm::mat4 world =
        glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3)), 1.0f, glm::vec3(0, 1, 0));
    transform->worldMatrix.set(world);
    // Writes the positions into the stored records, where the checks below read them.
    Render::lightPositions(*storage);
    EXPECT_EQ(storage->resource(light)->worldPosition, glm::vec3(1, 2, 3));
    EXPECT_EQ(storage->resource(untransformed)->worldPosition, glm::vec3(0));

    // Packing again clears the position until the next lightPositions.
    storage->update(light);
    EXPECT_EQ(storage->resource(light)->worldPosition, glm::vec3(0));
}

TEST_F(LightsBlock, MissingRecordWarnsAndChangesNothing)
{
    Entity entity;
    entity.objectName = "lamp post";
    Light* light = entity.createComponent<Light>();
    // The light was never added to the storage, so update() finds no record and only warns, naming
    // the entity.
    storage->update(light);
    EXPECT_NE(log.text().find("warning: Unable to find renderer resource for Light attached to lamp post"),
              std::string::npos)
        << log.text();
    // Removing an unknown light is tolerated as well.
    storage->remove(light);
    EXPECT_EQ(storage->lights().size(), 0u);
}

TEST(MaterialUniformData, BytesOfTheCallbackOrNothing)
{
    Material material;
    // No callback is set yet, which gives an empty block, not an error.
    EXPECT_TRUE(Render::materialUniformData(&material, 3, 1).empty());
    material.setUBODataCallback([](uint32_t set, uint32_t binding) {
        return std::vector<uint8_t>{uint8_t(set), uint8_t(binding)};
    });
    // Different numbers for set and binding would expose swapped arguments.
    EXPECT_EQ(Render::materialUniformData(&material, 3, 1), (std::vector<uint8_t>{3, 1}));
}

} // namespace
