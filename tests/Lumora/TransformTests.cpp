/*
 * Checks how transforms and bounding volumes derive their read-only outputs from writable inputs,
 * and when their signals fire. Tables of cases feed the matrix and ray tests, while fixtures own
 * the entities and keep raw pointers to components created inside them. Signal handlers add to
 * counters, so the assertions within such a test depend on the order of the assignments before
 * them. World matrices are assigned by hand here, with no engine running to compute them.
 */
#include <Lumora/gui/BoundingVolume.h>
#include <Lumora/gui/Entity.h>
#include <Lumora/gui/SrtTransform.h>
#include <Lumora/gui/Transform.h>

#include <bindings/ReadOnlyProperty.h>

#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Lumora;
using MathUtils::AABB;
using MathUtils::Ray;
using MathUtils::Sphere;

namespace {

// The tolerance is absolute and applies to each component separately. Rotations built from rounded
// square roots need it, since exact equality would fail on the last bits.
void expectVec3Near(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// With w = 1 the translation column takes effect. Tests that follow a direction multiply by a
// vector with w = 0 instead, which drops the translation.
glm::vec3 transformPoint(const glm::mat4& m, const glm::vec3& p)
{
    return glm::vec3(m * glm::vec4(p, 1.0f));
}

} // namespace

struct SrtCase
{
    const char* name;
    glm::vec3 scale;
    // Brace values are in the order w, x, y, z, so {1, 0, 0, 0} is the identity rotation.
    glm::quat rotation;
    glm::vec3 translation;
    glm::vec3 point;
    glm::vec3 expected;
};

class SrtTransformMatrix : public ::testing::TestWithParam<SrtCase>
{
};

TEST_P(SrtTransformMatrix, ScalesThenRotatesThenTranslates)
{
    const SrtCase& c = GetParam();
    SrtTransform t;
    t.scale = c.scale;
    t.rotation = c.rotation;
    t.translation = c.translation;
    expectVec3Near(transformPoint(t.localMatrix.get(), c.point), c.expected);
    // The free function must agree with the property, so both are held to the same expected point.
    expectVec3Near(transformPoint(update_local_transform_matrix(c.scale, c.rotation, c.translation), c.point),
                   c.expected);
}

// Sine and cosine of 45 degrees, about 0.7071. A quaternion stores half the angle, so this value
// as w and as one axis component makes a 90 degree turn.
const float halfSqrt2 = std::sqrt(0.5f);

// The expected points pin the order of the steps. In ScaleThenTranslate, x = 1 becomes 1 * 2 + 1 =
// 3, whereas translating first would give (1 + 1) * 2 = 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, SrtTransformMatrix,
    ::testing::Values(
        SrtCase{"Identity", {1, 1, 1}, {1, 0, 0, 0}, {0, 0, 0}, {1, 2, 3}, {1, 2, 3}},
        SrtCase{"ScaleThenTranslate", {2, 2, 2}, {1, 0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {3, 0, 0}},
        SrtCase{"RotateAboutZThenTranslate",
                {1, 1, 1},
                {halfSqrt2, 0, 0, halfSqrt2},
                {0, 0, 5},
                {1, 0, 0},
                {0, 1, 5}},
        // Non-uniform scale before the rotation: x is stretched, then turned onto y.
        SrtCase{
            "ScaleBeforeRotation", {2, 1, 1}, {halfSqrt2, 0, 0, halfSqrt2}, {0, 0, 0}, {1, 0, 0}, {0, 2, 0}},
        SrtCase{"RotateAboutX", {1, 1, 1}, {halfSqrt2, halfSqrt2, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SrtTransform, AnnouncesOnlyRealChangesWithTheNewMatrixInPlace)
{
    SrtTransform t;
    const glm::mat4 moved = glm::translate(glm::mat4(1.0f), glm::vec3(1, 0, 0));
    int matrixChanges = 0;
    int changes = 0;
    t.localMatrix.valueChanged().connect([&](const glm::mat4&) { ++matrixChanges; });
    t.changed.connect([&](Transform* source) {
        EXPECT_EQ(source, &t);
        // Read inside the handler on purpose: a listener must already see the new matrix when the
        // signal arrives.
        EXPECT_EQ(t.localMatrix.get(), moved);
        ++changes;
    });

    // The translation is already zero, so assigning an equal value must stay silent.
    t.translation = glm::vec3(0.0f);
    EXPECT_EQ(matrixChanges, 0);
    EXPECT_EQ(changes, 0);

    t.translation = glm::vec3(1, 0, 0);
    EXPECT_EQ(matrixChanges, 1);
    EXPECT_EQ(changes, 1);
}

TEST(SrtTransform, LocalMatrixIsReadOnly)
{
    SrtTransform t;
    EXPECT_THROW(t.localMatrix = glm::mat4(2.0f), OxBindings::ReadOnlyProperty);
    // The refused write must also leave the value untouched, here still the identity.
    EXPECT_EQ(t.localMatrix.get(), glm::mat4(1.0f));
}

TEST(Transform, ChangedFollowsLocalMatrixAndEntityButNotWorldMatrix)
{
    Entity entity;
    auto owned = std::make_unique<Transform>();
    Transform* t = owned.get();
    int changes = 0;
    t->changed.connect([&](Transform*) { ++changes; });

    t->worldMatrix = glm::mat4(3.0f);
    EXPECT_EQ(changes, 0);
    t->localMatrix = glm::mat4(2.0f);
    EXPECT_EQ(changes, 1);
    t->localMatrix = glm::mat4(2.0f);
    EXPECT_EQ(changes, 1);
    // Attaching the component to an entity counts as a change of its own, without any matrix being
    // touched.
    entity.addComponent(std::move(owned));
    EXPECT_EQ(changes, 2);
}

TEST(Transform, DestructionIsAnnouncedFirst)
{
    Transform* announced = nullptr;
    auto t = std::make_unique<SrtTransform>();
    Transform* raw = t.get();
    t->aboutToBeDestroyed.connect([&](Transform* source) { announced = source; });
    t.reset();
    // Only the address is compared. The object is gone by now, so neither pointer may be
    // dereferenced.
    EXPECT_EQ(announced, raw);
}

class BoundingVolumeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        volume = entity.createComponent<BoundingVolume>();
        // Set before the handler is connected, so the setup itself is not counted and each test
        // starts with changes at 0.
        volume->localSphere = Sphere{{0, 0, 0}, 1};
        volume->changed.connect([this](BoundingVolume* source) {
            EXPECT_EQ(source, volume);
            ++changes;
        });
    }

    Entity entity;
    BoundingVolume* volume = nullptr;
    int changes = 0;
};

TEST_F(BoundingVolumeTest, WorldVolumesFollowWorldMatrix)
{
    volume->localAABB = AABB{{-1, -1, -1}, {1, 1, 1}};
    EXPECT_EQ(changes, 1);
    volume->worldMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, -10));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(volume->worldSphere.get(), (Sphere{{0, 0, -10}, 1}));
    EXPECT_EQ(volume->worldAABB.get(), (AABB{{-1, -1, -11}, {1, 1, -9}}));

    // A rotated box is bounded by all eight corners.
    volume->worldMatrix = glm::rotate(glm::mat4(1.0f), glm::radians(45.0f), glm::vec3(0, 0, 1));
    const AABB world = volume->worldAABB.get();
    // The corner (1, 1) turns to (0, sqrt 2) and (1, -1) to (sqrt 2, 0). Transforming just the min
    // and max corners would give a box with no width in x.
    expectVec3Near(world.min, {-std::sqrt(2.0f), -std::sqrt(2.0f), -1});
    expectVec3Near(world.max, {std::sqrt(2.0f), std::sqrt(2.0f), 1});
}

TEST_F(BoundingVolumeTest, ChangedOnLocalVolumesAndEntityOnly)
{
    volume->localSphere = Sphere{{0, 0, 0}, 2};
    EXPECT_EQ(changes, 1);
    volume->localSphere = Sphere{{0, 0, 0}, 2};
    EXPECT_EQ(changes, 1);

    Entity other;
    volume->entity = &other;
    EXPECT_EQ(changes, 2);
    // Points the volume back at its owner before `other` goes out of scope, so it isn't left with
    // a dangling entity pointer.
    volume->entity = &entity;
    EXPECT_EQ(changes, 3);
}

TEST_F(BoundingVolumeTest, WorldOutputsAreReadOnly)
{
    EXPECT_THROW(volume->worldSphere = Sphere{}, OxBindings::ReadOnlyProperty);
    EXPECT_THROW(volume->worldAABB = AABB{}, OxBindings::ReadOnlyProperty);
}

struct HitCase
{
    const char* name;
    Ray ray;
    bool hit;
    // Compared only when a hit is expected; the misses carry 0 as filler.
    float distance;
};

// The base fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class BoundingVolumeHitTest : public BoundingVolumeTest, public ::testing::WithParamInterface<HitCase>
{
};

TEST_P(BoundingVolumeHitTest, TestsTheWorldSphereWithinTheRayLength)
{
    volume->worldMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, -10));
    const HitCase& c = GetParam();
    const auto hits = volume->hitTest(c.ray);
    // Must be an ASSERT: if the expected hit is absent, the test has to stop before hits[0] is
    // read.
    ASSERT_EQ(hits.size(), c.hit ? 1u : 0u);
    if (!c.hit)
        return;
    EXPECT_EQ(hits[0].entity, &entity);
    EXPECT_EQ(hits[0].volume, volume);
    EXPECT_FLOAT_EQ(hits[0].distance, c.distance);
    // Origin plus direction times distance gives the point because the directions of the hitting
    // cases have unit length. For Ahead that is (0, 0, -9).
    expectVec3Near(hits[0].position, c.ray.origin + c.ray.direction * c.distance);
    EXPECT_EQ(hits[0].reserved0, 0u);
    EXPECT_EQ(hits[0].reserved1, 0u);
    EXPECT_EQ(hits[0].reserved2, -1);
}

// The sphere of radius 1 sits at z = -10, so a ray from the origin along -z meets it at distance
// 9. Length 5 falls short, and length 9 still counts because the end is inclusive. A ray starting
// inside reports 0, not the distance to its exit.
INSTANTIATE_TEST_SUITE_P(Cases, BoundingVolumeHitTest,
                         ::testing::Values(HitCase{"Ahead", {{0, 0, 0}, {0, 0, -1}, 100}, true, 9},
                                           HitCase{"BeyondLength", {{0, 0, 0}, {0, 0, -1}, 5}, false, 0},
                                           HitCase{"ExactlyAtLength", {{0, 0, 0}, {0, 0, -1}, 9}, true, 9},
                                           HitCase{"OriginInside", {{0, 0, -10}, {1, 0, 0}, 100}, true, 0},
                                           HitCase{"Behind", {{0, 0, 0}, {0, 0, 1}, 100}, false, 0},
                                           HitCase{"Aside", {{3, 0, 0}, {0, 0, -1}, 100}, false, 0},
                                           // A degenerate ray gives NaN, which is a miss.
                                           HitCase{"NaNDirection", {{0, 0, 0}, {NAN, 0, 0}, 100}, false, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BoundingVolume, DestructionIsAnnouncedFirst)
{
    BoundingVolume* announced = nullptr;
    auto volume = std::make_unique<BoundingVolume>();
    BoundingVolume* raw = volume.get();
    volume->aboutToBeDestroyed.connect([&](BoundingVolume* source) { announced = source; });
    volume.reset();
    EXPECT_EQ(announced, raw);
}

class TransformLookAt : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parentTransform = parent.createComponent<Transform>();
        child = parent.createChildEntity<Entity>();
        childTransform = child->createComponent<Transform>();
    }

    Entity parent;
    Transform* parentTransform = nullptr;
    Entity* child = nullptr;
    Transform* childTransform = nullptr;
};

TEST_F(TransformLookAt, PlacesTheEntityLookingAlongMinusZAtTheTarget)
{
    setTransformLookAt(child, {1, 2, 3}, {1, 2, -7}, {0, 1, 0}, false);
    const glm::mat4 m = childTransform->localMatrix.get();
    expectVec3Near(transformPoint(m, {0, 0, 0}), {1, 2, 3});
    expectVec3Near(glm::vec3(m * glm::vec4(0, 0, -1, 0)), {0, 0, -1});
    expectVec3Near(glm::vec3(m * glm::vec4(0, 1, 0, 0)), {0, 1, 0});

    // The up vector has length 3, so this also checks that its length doesn't scale the result.
    setTransformLookAt(child, {0, 0, 0}, {5, 0, 0}, {0, 3, 0}, false);
    const glm::mat4 turned = childTransform->localMatrix.get();
    expectVec3Near(glm::vec3(turned * glm::vec4(0, 0, -1, 0)), {1, 0, 0});
    // Local x is the right-hand side, forward cross up: (1, 0, 0) x (0, 1, 0) = (0, 0, 1).
    expectVec3Near(glm::vec3(turned * glm::vec4(1, 0, 0, 0)), {0, 0, 1});
}

TEST_F(TransformLookAt, WorldSpaceInputsGoThroughTheAncestorsInverse)
{
    // The inverse of this matrix takes the world position (5, 0, 0) to the parent's origin. With
    // the last argument false, the same position is stored as given.
    parentTransform->worldMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(5, 0, 0));
    setTransformLookAt(child, {5, 0, 0}, {5, 0, -1}, {0, 1, 0}, true);
    expectVec3Near(transformPoint(childTransform->localMatrix.get(), {0, 0, 0}), {0, 0, 0});

    setTransformLookAt(child, {5, 0, 0}, {5, 0, -1}, {0, 1, 0}, false);
    expectVec3Near(transformPoint(childTransform->localMatrix.get(), {0, 0, 0}), {5, 0, 0});
}

TEST_F(TransformLookAt, RefusesEntitiesWithoutAWritableTransform)
{
    Entity bare;
    EXPECT_THROW(setTransformLookAt(&bare, {0, 0, 0}, {0, 0, -1}, {0, 1, 0}, false), std::invalid_argument);
    EXPECT_THROW(setTransformLookAt(nullptr, {0, 0, 0}, {0, 0, -1}, {0, 1, 0}, false), std::invalid_argument);

    Entity srt;
    srt.createComponent<SrtTransform>();
    // An SrtTransform is found, but its local matrix is computed from scale, rotation and
    // translation, so the write fails with a different exception than a missing transform does.
    EXPECT_THROW(setTransformLookAt(&srt, {0, 0, 0}, {0, 0, -1}, {0, 1, 0}, false),
                 OxBindings::ReadOnlyProperty);
}
