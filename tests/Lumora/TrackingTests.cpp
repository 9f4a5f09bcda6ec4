/*
 * Drives an aspect's trackers through changes to an entity tree and checks what they report for
 * the next frame. Tracking a root walks its tree and fills the added lists of the entity, Anchor
 * and Marker trackers; later edits reach them through signals. Each kind has its own added,
 * changed and removed lists and one dirty bit in the aspect. Most tests track a root, call
 * consume() to stand in for a finished frame, edit the tree and then compare the lists, whose
 * order matters.
 */
#include <Lumora/gui/Component.h>
#include <Lumora/gui/ComponentList.h>
#include <Lumora/gui/Entity.h>
#include <Lumora/gui/EntityTrackerBase.h>
#include <Lumora/gui/SceneGraphTracker.h>
#include <Lumora/gui/SceneGraphTrackingAspectBase.h>

#include <bindings/Signal.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Lumora;

namespace {

// Two watched component kinds: an entity has at most one tracked Anchor and every Marker.
class Anchor : public Component
{
public:
    // Emitting from this destructor's body means that the signals are still alive and the pointer
    // still refers to a whole Anchor. The members are destroyed just after the body ends.
    ~Anchor() override { aboutToBeDestroyed.emit(this); }
    OxBindings::Signal<Anchor*> changed;
    OxBindings::Signal<Anchor*> aboutToBeDestroyed;
};

class Marker : public Component
{
public:
    ~Marker() override { aboutToBeDestroyed.emit(this); }
    OxBindings::Signal<Marker*> changed;
    OxBindings::Signal<Marker*> aboutToBeDestroyed;
};

// The tracker names the aspect as a template argument, and the aspect finds the tracker through
// the trait below, so one of them has to be declared ahead.
class TestAspect;

class TestEntityTracker : public EntityTrackerBase<TestAspect, ComponentList<Anchor>, ComponentList<Marker>>
{
public:
    using EntityTrackerBase::EntityTrackerBase;
};

} // namespace

// A specialization has to be declared before the first use that would instantiate the general
// template, so it stands ahead of TestAspect. It also belongs to Lumora's template, which is why
// the unnamed namespace is closed around it.
template <> struct Lumora::TrackerTraits<TestAspect, Entity>
{
    using Type = TestEntityTracker;
};

namespace {

// The order of the kinds fixes their dirty bits: Entity is 0x1, Anchor 0x2 and Marker 0x4.
class TestAspect : public SceneGraphTrackingAspectBase<TestAspect, Entity, Anchor, Marker>
{
public:
    // Nothing happens per frame here; the tests empty the lists themselves through consume().
    void processFrame() override {}
};

// Naming T at the call lets a braced list of pointers become a vector that EXPECT_EQ compares
// element by element, order included.
template <typename T> std::vector<T*> list(std::initializer_list<T*> items)
{
    return std::vector<T*>(items);
}

class TrackingTest : public ::testing::Test
{
protected:
    // Takes every list, as an aspect does once per frame, and clears the flags.
    void consume()
    {
        entities()->takeAdded();
        entities()->takeChanged();
        entities()->takeRemoved();
        anchors()->takeAdded();
        anchors()->takeChanged();
        anchors()->takeRemoved();
        markers()->takeAdded();
        markers()->takeChanged();
        markers()->takeRemoved();
        aspect.clearDirtyBits(aspect.dirtyFlags());
    }

    TestEntityTracker* entities() { return aspect.tracker<Entity>(); }
    SceneGraphTracker<TestAspect, Anchor>* anchors() { return aspect.tracker<Anchor>(); }
    SceneGraphTracker<TestAspect, Marker>* markers() { return aspect.tracker<Marker>(); }

    // Members are destroyed in reverse order, so root goes first and its last signals still find
    // living trackers. Swapping the two would change what each test does at its end.
    TestAspect aspect;
    std::unique_ptr<Entity> root = std::make_unique<Entity>();
};

} // namespace

TEST_F(TrackingTest, TrackingARootWalksTheTreePreOrderWithItsComponents)
{
    // The tree is root with children a and b, and a1 under a. Pre-order gives root, a, a1, b,
    // whereas a walk level by level would put b before a1.
    Entity* a = root->createChildEntity<Entity>();
    Entity* a1 = a->createChildEntity<Entity>();
    Entity* b = root->createChildEntity<Entity>();
    Anchor* anchor = a->createComponent<Anchor>();
    a->createComponent<Anchor>(); // a second anchor is not tracked
    Marker* m1 = b->createComponent<Marker>();
    Marker* m2 = b->createComponent<Marker>();

    EXPECT_TRUE(entities()->track(root.get()));
    // Tracking the same root again is refused and adds no second entries to the lists below.
    EXPECT_FALSE(entities()->track(root.get()));

    EXPECT_EQ(entities()->added(), list<Entity>({root.get(), a, a1, b}));
    EXPECT_EQ(anchors()->added(), list<Anchor>({anchor}));
    EXPECT_EQ(markers()->added(), list<Marker>({m1, m2}));
    // All three kinds gained something: 0x1 | 0x2 | 0x4 = 0x7.
    EXPECT_EQ(aspect.dirtyFlags(), 0x7u);
    EXPECT_EQ(TestAspect::kindBit<Marker>(), 0x4u);
}

TEST_F(TrackingTest, TrackedAndUntrackedBeforeTheFrameIsReportedNowhere)
{
    entities()->track(root.get());
    consume();

    auto child = std::make_unique<Entity>();
    Marker* marker = child->createComponent<Marker>();
    Entity* raw = root->addChild(std::move(child));
    // Entity and Marker give 0x1 | 0x4 = 0x5; the child has no Anchor, so 0x2 stays clear.
    EXPECT_EQ(aspect.dirtyFlags(), 0x5u);
    // Holding the child keeps the marker alive for the isTracked call further down.
    auto taken = root->takeChild(raw);

    EXPECT_TRUE(entities()->added().empty());
    EXPECT_TRUE(entities()->removed().empty());
    EXPECT_TRUE(markers()->added().empty());
    EXPECT_TRUE(markers()->removed().empty());
    EXPECT_FALSE(markers()->isTracked(marker));
    // With nothing left to report for either kind, their bits are withdrawn again.
    EXPECT_EQ(aspect.dirtyFlags(), 0u);
}

TEST_F(TrackingTest, UntrackedAfterTheFrameStaysDirtyEvenIfAnotherComesAndGoes)
{
    Entity* old = root->createChildEntity<Entity>();
    entities()->track(root.get());
    consume();

    // Keeping the old entity alive stops the next one from getting the same address, which would
    // blur the comparison of pointers below.
    auto gone = root->takeChild(old);
    auto transient = root->takeChild(root->createChildEntity<Entity>());

    EXPECT_EQ(entities()->removed(), list<Entity>({old}));
    EXPECT_TRUE(entities()->added().empty());
    // The short-lived entity cancels itself out, but the removal of old is still waiting, so the
    // bit must stay set.
    EXPECT_EQ(aspect.dirtyFlags(), 0x1u);
}

TEST_F(TrackingTest, ReparentedEntityIsRemovedThenAdded)
{
    Entity* from = root->createChildEntity<Entity>();
    Entity* to = root->createChildEntity<Entity>();
    Entity* moving = from->createChildEntity<Entity>();
    Marker* marker = moving->createComponent<Marker>();
    entities()->track(root.get());
    consume();

    // The move takes place within one frame. Leaving and then joining does not cancel out, unlike
    // joining and then leaving, so the entity and its marker stand in both lists.
    to->addChild(from->takeChild(moving));

    EXPECT_EQ(entities()->removed(), list<Entity>({moving}));
    EXPECT_EQ(entities()->added(), list<Entity>({moving}));
    EXPECT_EQ(markers()->removed(), list<Marker>({marker}));
    EXPECT_EQ(markers()->added(), list<Marker>({marker}));
    EXPECT_TRUE(entities()->isTracked(moving));
}

TEST_F(TrackingTest, ChangeOfAnAddedObjectListsItAsAddedAndChanged)
{
    entities()->track(root.get());
    Marker* marker = root->createComponent<Marker>();
    // Two emissions before the frame still give a single entry in the changed list, and the marker
    // keeps its place in the added list.
    marker->changed.emit(marker);
    marker->changed.emit(marker);

    // The entity's own change (the component was added) is recorded too.
    EXPECT_EQ(entities()->changed(), list<Entity>({root.get()}));
    EXPECT_EQ(markers()->added(), list<Marker>({marker}));
    EXPECT_EQ(markers()->changed(), list<Marker>({marker}));
}

TEST_F(TrackingTest, AnchorIsTheFirstOneOnlyAndFollowsComponentAdditions)
{
    entities()->track(root.get());
    consume();

    // The entity is already tracked without an Anchor, so the tracker has to pick this one up from
    // the entity's change. The second creation changes the entity again, yet root is listed once.
    Anchor* first = root->createComponent<Anchor>();
    Anchor* second = root->createComponent<Anchor>();
    EXPECT_EQ(anchors()->added(), list<Anchor>({first}));
    EXPECT_FALSE(anchors()->isTracked(second));
    EXPECT_EQ(entities()->changed(), list<Entity>({root.get()}));
}

TEST_F(TrackingTest, DestroyingAnEntityUntracksChildrenPostOrderThenItselfThenItsComponents)
{
    Entity* parent = root->createChildEntity<Entity>();
    Entity* first = parent->createChildEntity<Entity>();
    Entity* firstSub = first->createChildEntity<Entity>();
    Entity* second = parent->createChildEntity<Entity>();
    Marker* m1 = parent->createComponent<Marker>();
    Marker* m2 = parent->createComponent<Marker>();
    Marker* childMarker = second->createComponent<Marker>();
    entities()->track(root.get());
    consume();

    std::unique_ptr<Entity> owned = root->takeChild(parent);
    consume(); // the move out of the tree untracks it all
    EXPECT_FALSE(entities()->isTracked(parent));

    // Back under the root, then destroyed through its own destructor.
    root->addChild(std::move(owned));
    // Without this the return to the tree and the destruction would fall into one frame, cancel
    // out and leave nothing to compare.
    consume();
    // The address is saved because reset() clears the pointer. From here on it is compared and
    // never followed, like the other pointers to destroyed objects below.
    Entity* rootAddress = root.get();
    root.reset();

    // The root removes its only child: the child's subtree leaves post-order with each entity's
    // markers before the entity, then the root goes through its own aboutToBeDestroyed.
    EXPECT_EQ(entities()->removed(), list<Entity>({firstSub, first, second, parent, rootAddress}));
    // The marker of second comes first because children leave before their parent; m1 and m2 keep
    // their order of creation.
    EXPECT_EQ(markers()->removed(), list<Marker>({childMarker, m1, m2}));
    EXPECT_TRUE(entities()->tracked().empty());
    EXPECT_TRUE(markers()->tracked().empty());
}

TEST_F(TrackingTest, UntrackAllForgetsEverythingAndANewRootIsAllAdded)
{
    root->createChildEntity<Entity>()->createComponent<Marker>();
    entities()->track(root.get());
    consume();
    // Sets a bit by hand after the flags were cleared, to show that untrackAll() leaves the
    // aspect's flags alone.
    aspect.setDirtyBits(0x2u);

    aspect.untrackAll();
    EXPECT_TRUE(entities()->tracked().empty());
    EXPECT_TRUE(markers()->tracked().empty());
    EXPECT_EQ(aspect.dirtyFlags(), 0x2u);

    // Nothing reaches the trackers from the old tree any more.
    root->createComponent<Marker>();
    root->createChildEntity<Entity>();
    EXPECT_TRUE(entities()->added().empty());
    EXPECT_TRUE(entities()->changed().empty());
    EXPECT_TRUE(markers()->added().empty());
    // Even the destruction of the old root goes unreported, since the trackers have let go of it.
    root.reset();
    EXPECT_TRUE(entities()->removed().empty());
    EXPECT_TRUE(markers()->removed().empty());

    auto next = std::make_unique<Entity>();
    Marker* marker = next->createComponent<Marker>();
    entities()->track(next.get());
    EXPECT_EQ(entities()->added(), list<Entity>({next.get()}));
    EXPECT_EQ(markers()->added(), list<Marker>({marker}));
    // The old entities were forgotten and not removed, so a new root brings no removals with it.
    EXPECT_TRUE(entities()->removed().empty());
    aspect.untrackAll();
}

TEST_F(TrackingTest, ComponentAtTheAddressOfAnEarlierOneIsTrackedAgain)
{
    // A tracked entity destroyed on its own leaves no per-entity record behind; a new entity and
    // a new component that reuse the old addresses are tracked like any other.
    for (int round = 0; round < 20; ++round) {
        // Twenty rounds make it likely, though not certain, that the allocator hands out an old
        // address again. A stale record under that address could make the new anchor look already
        // known.
        auto scene = std::make_unique<Entity>();
        Anchor* anchor = scene->createComponent<Anchor>();
        entities()->track(scene.get());
        ASSERT_TRUE(anchors()->isTracked(anchor)) << round;
        scene.reset();
        ASSERT_FALSE(anchors()->isTracked(anchor)) << round;
        consume();
    }
}

TEST_F(TrackingTest, RecordsDoNotSurviveUntrackAll)
{
    for (int round = 0; round < 20; ++round) {
        auto scene = std::make_unique<Entity>();
        Anchor* anchor = scene->createComponent<Anchor>();
        entities()->track(scene.get());
        ASSERT_TRUE(anchors()->isTracked(anchor)) << round;
        // Here the scene is still alive when the trackers forget it and is destroyed at the end of
        // the round, so the records have to go without any help from its destruction.
        aspect.untrackAll();
        consume();
    }
}

TEST(TrackerLifetime, DestroyedTrackerIsNoLongerCalled)
{
    // The scene is created outside the inner block so that it outlives the aspect and its
    // trackers.
    auto scene = std::make_unique<Entity>();
    Marker* marker = scene->createComponent<Marker>();
    {
        TestAspect aspect;
        aspect.tracker<Entity>()->track(scene.get());
        ASSERT_TRUE(aspect.tracker<Marker>()->isTracked(marker));
    }
    // Without the disconnection these would call into the destroyed trackers.
    marker->changed.emit(marker);
    scene->createChildEntity<Entity>();
    // The destructors of the entities and of the marker emit as well, so this covers the signals
    // sent at the end of their lives.
    scene.reset();
}
