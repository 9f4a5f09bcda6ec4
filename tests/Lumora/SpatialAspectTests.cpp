/*
 * Checks the frame update that turns local transforms into world matrices and world-space bounding
 * spheres, and the ray queries on those spheres. Writes to components or to the tree only mark
 * work as pending; processFrame() carries it out, so tests write, run a frame and then read. The
 * fixture hands a small entity tree to the engine and runs one frame, so its tests start with
 * nothing pending. To show that a node was skipped, tests plant the Stale matrix and expect it to
 * survive the frame. The last tests work without a scene, or drive a tracker by hand.
 */
#include <Lumora/gui/AspectEngine.h>
#include <Lumora/gui/BoundingVolume.h>
#include <Lumora/gui/Entity.h>
#include <Lumora/gui/MathUtils.h>
#include <Lumora/gui/SpatialAspect.h>
#include <Lumora/gui/SrtTransform.h>
#include <Lumora/gui/Transform.h>
#include <Lumora/gui/spatial/BoundingVolumeTracker.h>
#include <Lumora/gui/spatial/EntityTracker.h>
#include <Lumora/gui/spatial/TransformTracker.h>

#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <memory>

using namespace Lumora;

namespace {

glm::mat4 translation(float x, float y, float z)
{
    return glm::translate(glm::mat4(1.0f), glm::vec3(x, y, z));
}

// A value no frame would compute: a world matrix still holding it was not visited.
const glm::mat4 Stale = glm::mat4(7.0f);

class SpatialAspectTest : public ::testing::Test
{
protected:
    // The scene: root (no transform)
    //              +-- arm (translation 1, 0, 0)
    //              |     +-- joint (no transform, holds `jointVolume`)
    //              |           +-- hand (translation 0, 2, 0, holds `handVolume`)
    //              |                 +-- finger (translation 0, 0, 3)
    //              +-- other (translation 0, 0, -10)
    void SetUp() override
    {
        // Ownership moves to the engine below, but the entities stay where they are, so the raw
        // pointers collected here remain valid as long as the tree is set.
        auto scene = std::make_unique<Entity>();
        root = scene.get();
        arm = root->createChildEntity<Entity>();
        armTransform = arm->createComponent<SrtTransform>();
        armTransform->translation = glm::vec3(1, 0, 0);
        joint = arm->createChildEntity<Entity>();
        jointVolume = joint->createComponent<BoundingVolume>();
        hand = joint->createChildEntity<Entity>();
        handTransform = hand->createComponent<SrtTransform>();
        handTransform->translation = glm::vec3(0, 2, 0);
        handVolume = hand->createComponent<BoundingVolume>();
        handVolume->localSphere = MathUtils::Sphere{glm::vec3(0.0f), 0.5f};
        finger = hand->createChildEntity<Entity>();
        fingerTransform = finger->createComponent<SrtTransform>();
        fingerTransform->translation = glm::vec3(0, 0, 3);
        other = root->createChildEntity<Entity>();
        otherTransform = other->createComponent<SrtTransform>();
        otherTransform->translation = glm::vec3(0, 0, -10);
        engine.setRootEntity(std::move(scene));
        // Uses up the work caused by building the scene; otherwise the first frame of a test would
        // recompute everything and hide what the test changed.
        spatial->processFrame();
    }

    // Releases the tree while the aspect and its trackers still exist, instead of leaving that to
    // the engine's destructor.
    void TearDown() override { engine.setRootEntity(nullptr); }

    // Must be declared before spatial, whose initialiser already calls it.
    AspectEngine engine;
    // The engine takes the aspect over; this pointer only borrows it.
    SpatialAspect* spatial = engine.registerAspect(std::make_unique<SpatialAspect>());
    Entity* root = nullptr;
    Entity* arm = nullptr;
    Entity* joint = nullptr;
    Entity* hand = nullptr;
    Entity* finger = nullptr;
    Entity* other = nullptr;
    SrtTransform* armTransform = nullptr;
    SrtTransform* handTransform = nullptr;
    SrtTransform* fingerTransform = nullptr;
    SrtTransform* otherTransform = nullptr;
    BoundingVolume* jointVolume = nullptr;
    BoundingVolume* handVolume = nullptr;
};

} // namespace

TEST_F(SpatialAspectTest, FirstFrameComputesTheWholeTreeThroughUntransformedEntities)
{
    EXPECT_EQ(spatial->objectName, "Spatial Aspect");
    // The root has no transform: top-level world matrices are their local ones.
    EXPECT_EQ(armTransform->worldMatrix.get(), translation(1, 0, 0));
    EXPECT_EQ(otherTransform->worldMatrix.get(), translation(0, 0, -10));
    // The joint has no transform: the hand builds on the arm.
    EXPECT_EQ(handTransform->worldMatrix.get(), translation(1, 2, 0));
    // Translations add up along the path: (1, 0, 0) + (0, 2, 0) + (0, 0, 3), with the joint adding
    // nothing.
    EXPECT_EQ(fingerTransform->worldMatrix.get(), translation(1, 2, 3));
    // A volume on an entity without a transform takes the nearest transformed ancestor's.
    EXPECT_EQ(jointVolume->worldMatrix.get(), translation(1, 0, 0));
    EXPECT_EQ(handVolume->worldMatrix.get(), translation(1, 2, 0));
    EXPECT_EQ(handVolume->worldSphere.get().center, glm::vec3(1, 2, 0));
    // A finished frame leaves no flag behind.
    EXPECT_EQ(spatial->dirtyFlags(), 0u);
}

TEST_F(SpatialAspectTest, LeafMoveUpdatesOnlyItsSubtree)
{
    // Writing a world matrix directly does not request an update, so this value stays unless the
    // frame visits the entity.
    otherTransform->worldMatrix = Stale;
    int armAnnouncements = 0;
    // Connected after the first frame, so only changes made by the next one are counted.
    armTransform->worldMatrix.valueChanged().connect([&](const glm::mat4&) { ++armAnnouncements; });

    handTransform->translation = glm::vec3(0, 5, 0);
    spatial->processFrame();

    EXPECT_EQ(handTransform->worldMatrix.get(), translation(1, 5, 0));
    EXPECT_EQ(fingerTransform->worldMatrix.get(), translation(1, 5, 3));
    EXPECT_EQ(handVolume->worldSphere.get().center, glm::vec3(1, 5, 0));
    EXPECT_EQ(otherTransform->worldMatrix.get(), Stale);
    // The arm is above the moved hand: its matrix is used as input but must not change.
    EXPECT_EQ(armAnnouncements, 0);
}

TEST_F(SpatialAspectTest, ChangesInSiblingSubtreesRecomputeFromTheirCommonParent)
{
    // The finger is three levels below the arm, so overwriting this value shows that the update
    // reaches the bottom of the subtree.
    fingerTransform->worldMatrix = Stale;
    otherTransform->translation = glm::vec3(0, 0, -20);
    // The second change is in another branch than the first. Restarting at either entity alone
    // would miss one of them, so the update has to cover both.
    armTransform->translation = glm::vec3(2, 0, 0);
    spatial->processFrame();

    EXPECT_EQ(otherTransform->worldMatrix.get(), translation(0, 0, -20));
    EXPECT_EQ(handTransform->worldMatrix.get(), translation(2, 2, 0));
    EXPECT_EQ(fingerTransform->worldMatrix.get(), translation(2, 2, 3));
    EXPECT_EQ(jointVolume->worldMatrix.get(), translation(2, 0, 0));
}

TEST_F(SpatialAspectTest, VolumeChangeAloneRecomputesOnlyVolumes)
{
    fingerTransform->worldMatrix = Stale;
    handVolume->localSphere = MathUtils::Sphere{glm::vec3(0, 0, 1), 2.0f};
    spatial->processFrame();

    // The local centre (0, 0, 1) is moved by the hand's (1, 2, 0); the radius stays 2 because the
    // matrix does not scale.
    EXPECT_EQ(handVolume->worldSphere.get().center, glm::vec3(1, 2, 1));
    EXPECT_EQ(handVolume->worldSphere.get().radius, 2.0f);
    // The stale matrix is still there, so a changed volume did not trigger a pass over the
    // transforms.
    EXPECT_EQ(fingerTransform->worldMatrix.get(), Stale);
}

TEST_F(SpatialAspectTest, OnlyTheFirstTransformOfAnEntityCounts)
{
    auto* second = hand->createComponent<Transform>();
    // Large enough to be noticed: if this transform counted as well, the finger's x would be 101
    // instead of 1.
    second->localMatrix = translation(100, 0, 0);
    second->worldMatrix = Stale;
    spatial->processFrame();

    EXPECT_FALSE(spatial->tracker<Transform>()->isTracked(second));
    EXPECT_EQ(second->worldMatrix.get(), Stale);
    EXPECT_EQ(fingerTransform->worldMatrix.get(), translation(1, 2, 3));
}

TEST_F(SpatialAspectTest, ReparentedSubtreeFollowsItsNewParent)
{
    // takeChild() hands over ownership and addChild() accepts it, so the subtree moves as a whole
    // and its component pointers stay valid.
    other->addChild(joint->takeChild(hand));
    spatial->processFrame();

    // The arm's x of 1 is gone and the z of -10 from the new parent is in: (0, 0, -10) + (0, 2,
    // 0). The finger adds 3, giving z -7.
    EXPECT_EQ(handTransform->worldMatrix.get(), translation(0, 2, -10));
    EXPECT_EQ(fingerTransform->worldMatrix.get(), translation(0, 2, -7));
    EXPECT_EQ(handVolume->worldMatrix.get(), translation(0, 2, -10));
}

TEST_F(SpatialAspectTest, NewTransformAboveAnUntransformedEntityTakesEffect)
{
    // The joint gets its first transform after a frame has run, so what the hand and the joint's
    // volume were based on has to be looked up again.
    auto* jointTransform = joint->createComponent<Transform>();
    jointTransform->localMatrix = translation(0, 0, 1);
    spatial->processFrame();

    EXPECT_EQ(jointTransform->worldMatrix.get(), translation(1, 0, 1));
    // The hand now builds on the joint instead of directly on the arm: (1, 0, 1) + (0, 2, 0).
    EXPECT_EQ(handTransform->worldMatrix.get(), translation(1, 2, 1));
    EXPECT_EQ(jointVolume->worldMatrix.get(), translation(1, 0, 1));
}

TEST_F(SpatialAspectTest, ReplacingTheRootForgetsTheOldTreeAndComputesTheNewOne)
{
    auto scene = std::make_unique<Entity>();
    auto* top = scene->createComponent<SrtTransform>();
    top->translation = glm::vec3(0, 0, 4);
    Entity* child = scene->createChildEntity<Entity>();
    auto* volume = child->createComponent<BoundingVolume>();
    // The fixture's pointers refer to the replaced tree, so from here on only the new locals may
    // be used.
    engine.setRootEntity(std::move(scene));

    // Just the new root and its child. None of the six old entities may remain in either list,
    // where the next frame would meet pointers to entities that are gone.
    EXPECT_EQ(spatial->tracker<Entity>()->added().size(), 2u);
    EXPECT_TRUE(spatial->tracker<Entity>()->removed().empty());
    EXPECT_EQ(spatial->tracker<BoundingVolume>()->tracked(), std::vector<BoundingVolume*>{volume});
    spatial->processFrame();
    EXPECT_EQ(top->worldMatrix.get(), translation(0, 0, 4));
    // The child has no transform, so its volume takes the matrix of the root.
    EXPECT_EQ(volume->worldMatrix.get(), translation(0, 0, 4));
}

TEST_F(SpatialAspectTest, CastRayReportsEveryTrackedVolumeItHits)
{
    handVolume->localSphere = MathUtils::Sphere{glm::vec3(0.0f), 1.0f};
    // The joint's matrix is (1, 0, 0), so this local centre ends up at (1, 2, -10), directly
    // behind the hand's sphere on the ray.
    jointVolume->localSphere = MathUtils::Sphere{glm::vec3(0, 2, -10), 1.0f};
    spatial->processFrame();

    // Straight down -Z through x 1, y 2: the hand's sphere at z 0 and the joint's at z -10.
    const MathUtils::Ray ray{glm::vec3(1, 2, 5), glm::vec3(0, 0, -1), 100.0f};
    const auto hits = spatial->castRay(ray);
    ASSERT_EQ(hits.size(), 2u);
    // Tracking order: the joint's volume was tracked before the hand's.
    EXPECT_EQ(hits[0].volume, jointVolume);
    EXPECT_EQ(hits[0].entity, joint);
    // Distances run to the near side of a sphere: from z 5 to z -9 is 14, and for the hand from z
    // 5 to z 1 is 4. The farther hit comes first, so callers who want the nearest one must compare
    // distances themselves.
    EXPECT_FLOAT_EQ(hits[0].distance, 14.0f);
    EXPECT_EQ(hits[1].volume, handVolume);
    EXPECT_FLOAT_EQ(hits[1].distance, 4.0f);
    EXPECT_EQ(hits[1].position, glm::vec3(1, 2, 1));
    EXPECT_EQ(hits[1].reserved2, -1);

    // A length of 5 still reaches the hand at 4 but not the joint at 14.
    const MathUtils::Ray shortRay{glm::vec3(1, 2, 5), glm::vec3(0, 0, -1), 5.0f};
    EXPECT_EQ(spatial->castRay(shortRay).size(), 1u);
}

struct WindowCase
{
    const char* name;
    glm::vec2 position;
    size_t hits;
};

// Each case gets the full scene of the base fixture, and the test adds one more volume to it.
class ScreenCastRayTest : public SpatialAspectTest, public ::testing::WithParamInterface<WindowCase>
{
};

TEST_P(ScreenCastRayTest, HitsThroughTheWindowPosition)
{
    // Looking down -Z from the origin at the `other` entity's sphere, 10 units away.
    auto* volume = other->createComponent<BoundingVolume>();
    volume->localSphere = MathUtils::Sphere{glm::vec3(0.0f), 1.0f};
    // The ray is tested against world spheres, so the new volume needs a frame before the query.
    spatial->processFrame();

    const glm::vec4 viewport(0, 0, 100, 100);
    // With 90 degrees and a square window, the view is as wide to each side as it is deep. Window
    // x 90 maps to 2 * 0.9 - 1 = 0.8, and that ray passes the sphere's centre at about 6.2 units,
    // far more than its radius of 1. Window x 50 maps to 0 and goes straight through.
    const glm::mat4 projection = MathUtils::perspective(90.0f, 1.0f, 1.0f, 11.0f, true);
    const auto hits = spatial->screenCastRay(GetParam().position, viewport, glm::mat4(1.0f), projection);
    // An assertion rather than an expectation, so a wrong count ends the test before hits[0] is
    // examined.
    ASSERT_EQ(hits.size(), GetParam().hits);
    if (!hits.empty()) {
        EXPECT_EQ(hits[0].volume, volume);
        // The sphere spans z -9 to -11 and is entered at -9. The tolerance covers rounding on the
        // way back from window to world coordinates.
        EXPECT_NEAR(hits[0].position.z, -9.0f, 1e-4f);
    }
}

INSTANTIATE_TEST_SUITE_P(Positions, ScreenCastRayTest,
                         ::testing::Values(WindowCase{"centre", {50, 50}, 1},
                                           WindowCase{"offCentreMiss", {90, 50}, 0},
                                           WindowCase{"leftEdge", {0, 50}, 0},
                                           WindowCase{"outside", {150, 50}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// An aspect without a tree must still accept frames and queries: nothing is hit and no flag stays
// raised.
TEST(SpatialAspectStandalone, NoRootNoWork)
{
    AspectEngine engine;
    auto* spatial = engine.registerAspect(std::make_unique<SpatialAspect>());
    spatial->processFrame();
    EXPECT_TRUE(spatial->castRay(MathUtils::Ray{glm::vec3(0.0f), glm::vec3(0, 0, -1), 10.0f}).empty());
    EXPECT_EQ(spatial->dirtyFlags(), 0u);
}

TEST(TransformTracker, TrackingATransformAlsoTracksTheNearestTransformAboveOnce)
{
    auto grandparent = std::make_unique<Entity>();
    auto* top = grandparent->createComponent<Transform>();
    Entity* parent = grandparent->createChildEntity<Entity>();
    auto* first = parent->createChildEntity<Entity>()->createComponent<Transform>();
    auto* second = parent->createChildEntity<Entity>()->createComponent<Transform>();
    auto loose = std::make_unique<Transform>();

    // Used without an engine, so nothing is tracked until the test asks for it. Declared after the
    // entities, it is also destroyed before them.
    SpatialAspect spatial;
    auto* transforms = spatial.tracker<Transform>();
    // The parent has no transform, so the search goes on up to top and adds it as well. Tracking
    // second finds top already known and adds only itself, which is why tracking top explicitly
    // then returns false.
    EXPECT_TRUE(transforms->track(first));
    EXPECT_TRUE(transforms->track(second));
    EXPECT_FALSE(transforms->track(top));
    EXPECT_EQ(transforms->added(), (std::vector<Transform*>{first, top, second}));

    // A transform without an entity tracks nothing more.
    EXPECT_TRUE(transforms->track(loose.get()));
    EXPECT_EQ(transforms->tracked().size(), 4u);
    // Drops the tracked pointers while the transforms are still alive.
    spatial.untrackAll();
}
