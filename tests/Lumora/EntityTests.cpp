/*
 * Pins down how Entity, Component and LayerManager behave: tree depth, ownership, the order of
 * signals, and the mapping from layer names to mask bits. Entities own their children and
 * components through unique_ptr, while the tests keep raw pointers to watch them. Order is checked
 * by letting signal handlers and destructors append to one string log, which is then compared as a
 * whole. The layer tests rely on names receiving bits in the order they are added.
 */
#include <Lumora/gui/Component.h>
#include <Lumora/gui/Entity.h>
#include <Lumora/gui/LayerManager.h>

#include <bindings/PropertyUpdater.h>
#include <bindings/ReadOnlyProperty.h>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Lumora;

namespace {

// Records its own destruction. The log is not owned, so it must be declared before the entity that
// holds the component, or the destructor would write to a dead vector.
class LoggingComponent : public Component
{
public:
    LoggingComponent(std::vector<std::string>* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    ~LoggingComponent() override { m_log->push_back("deleted " + m_name); }

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

// A second component type, so that lookups by type have something to skip.
class OtherComponent : public Component
{
};

// Keeps a pointer property bound to a fixed value, which makes it read-only.
class FixedUpdater : public OxBindings::PropertyUpdater<Entity*>
{
public:
    // The callback can be dropped because the value never changes.
    void setUpdateFunction(const std::function<void(Entity*&&)>&) override {}
    Entity* get() const override { return nullptr; }
};

} // namespace

TEST(Entity, DepthFollowsTheTreeWhenSubtreesMove)
{
    Entity root;
    EXPECT_EQ(root.depth(), 0);

    // The subtree is built while detached, so depths count from branch at 0. Attaching it must
    // shift the descendants too, not just the entity passed to addChild.
    auto branch = std::make_unique<Entity>();
    Entity* leaf = branch->createChildEntity<Entity>();
    Entity* grandLeaf = leaf->createChildEntity<Entity>();
    EXPECT_EQ(branch->depth(), 0);
    EXPECT_EQ(leaf->depth(), 1);
    EXPECT_EQ(grandLeaf->depth(), 2);

    Entity* b = root.addChild(std::move(branch));
    EXPECT_EQ(b->depth(), 1);
    EXPECT_EQ(leaf->depth(), 2);
    EXPECT_EQ(grandLeaf->depth(), 3);
    EXPECT_EQ(leaf->parentEntity(), b);

    // Ownership comes back to the caller, and leaf becomes the root of its own tree: its depth
    // drops from 2 to 0 and grandLeaf's from 3 to 1.
    std::unique_ptr<Entity> taken = b->takeChild(leaf);
    ASSERT_EQ(taken.get(), leaf);
    EXPECT_EQ(leaf->parentEntity(), nullptr);
    EXPECT_EQ(leaf->depth(), 0);
    EXPECT_EQ(grandLeaf->depth(), 1);
    EXPECT_TRUE(b->childEntities().empty());
}

TEST(Entity, TakeChildOfAStrangerReturnsNullAndChangesNothing)
{
    Entity root;
    Entity other;
    Entity* child = root.createChildEntity<Entity>();
    int removed = 0;
    root.childRemoved.connect([&](Entity*) { ++removed; });

    EXPECT_EQ(root.takeChild(&other), nullptr);
    EXPECT_EQ(removed, 0);
    ASSERT_EQ(root.childEntities().size(), 1u);
    EXPECT_EQ(child->parentEntity(), &root);
}

TEST(Entity, MoveBetweenParentsAnnouncesRemovalThenAddition)
{
    std::vector<std::string> log;
    Entity oldParent;
    Entity newParent;
    Entity* child = oldParent.createChildEntity<Entity>();
    child->parentChanged.connect([&](Entity* c, Entity* p) {
        log.push_back(std::string("parentChanged ") + (c == child ? "child " : "? ") +
                      (p == nullptr      ? "null"
                       : p == &newParent ? "new"
                                         : "old"));
    });
    oldParent.childRemoved.connect([&](Entity* c) { log.push_back(c == child ? "old childRemoved" : "?"); });
    newParent.childAdded.connect([&](Entity* c) { log.push_back(c == child ? "new childAdded" : "?"); });

    // takeChild runs to its end before addChild starts, since it supplies the argument. That puts
    // both removal messages first, and in each half the child's parentChanged comes before the
    // parent's own signal.
    newParent.addChild(oldParent.takeChild(child));

    EXPECT_EQ(log, (std::vector<std::string>{"parentChanged child null", "old childRemoved",
                                             "parentChanged child new", "new childAdded"}));
    EXPECT_EQ(child->depth(), 1);
}

TEST(Entity, DestructionRemovesChildrenLastFirstThenAnnouncesThenDeletesComponents)
{
    std::vector<std::string> log;
    // Returns the entity so that it can wrap a creation call. The handler reads objectName during
    // destruction, so the signal must fire while the entity's properties are still alive.
    const auto named = [&log](Entity* entity, std::string name) {
        entity->objectName = std::move(name);
        entity->aboutToBeDestroyed.connect(
            [&log](Entity* e) { log.push_back("destroying " + e->objectName); });
        return entity;
    };
    auto root = std::make_unique<Entity>();
    named(root.get(), "root");
    for (const char* name : {"a", "b", "c"}) {
        Entity* child = named(root->createChildEntity<Entity>(), name);
        named(child->createChildEntity<Entity>(), std::string(name) + ".sub");
    }
    root->createComponent<LoggingComponent>(&log, "first");
    root->createComponent<LoggingComponent>(&log, "second");
    root->childRemoved.connect([&](Entity* child) {
        // The suffix would appear if the child still had a parent at this point; the expected log
        // has none, so the link is cleared before the signal.
        log.push_back("childRemoved " + child->objectName + (child->parentEntity() ? " with parent" : ""));
    });

    root.reset();

    // Each child is first detached, then destroyed along with its subtree, deepest entity first.
    // Removal of the .sub entities is not logged because only root's childRemoved is connected.
    // Root's components go last, in the order they were created.
    EXPECT_EQ(log, (std::vector<std::string>{"childRemoved c", "destroying c.sub", "destroying c",
                                             "childRemoved b", "destroying b.sub", "destroying b",
                                             "childRemoved a", "destroying a.sub", "destroying a",
                                             "destroying root", "deleted first", "deleted second"}));
}

TEST(Entity, LayerMaskAnnouncesOnlyRealChanges)
{
    Entity entity;
    int changes = 0;
    entity.changed.connect([&](Entity* e) {
        EXPECT_EQ(e, &entity);
        ++changes;
    });

    // The mask starts at 0, so this write changes nothing and must stay silent.
    entity.layerMask = 0u;
    EXPECT_EQ(changes, 0);
    entity.layerMask = 5u;
    EXPECT_EQ(changes, 1);
    entity.layerMask = 5u;
    EXPECT_EQ(changes, 1);
}

TEST(Entity, AddComponentSetsEntityAppendsThenAnnouncesOnce)
{
    std::vector<std::string> log;
    Entity entity;
    auto component = std::make_unique<OtherComponent>();
    OtherComponent* raw = component.get();
    // The checks run inside the handler, so they prove that the component's entity is set and the
    // component can be found by the time listeners hear of it.
    entity.changed.connect([&](Entity*) {
        EXPECT_EQ(raw->entity.get(), &entity);
        EXPECT_EQ(entity.component<OtherComponent>(), raw);
        log.push_back("changed");
    });

    EXPECT_EQ(entity.addComponent(std::move(component)), raw);
    EXPECT_EQ(log, std::vector<std::string>{"changed"});
}

TEST(Entity, AddComponentWithBoundEntityThrowsAndLeavesItWithTheCaller)
{
    Entity entity;
    int changes = 0;
    entity.changed.connect([&](Entity*) { ++changes; });
    auto component = std::make_unique<OtherComponent>();
    // The bound property refuses writes, so addComponent cannot set the entity.
    component->entity =
        std::unique_ptr<OxBindings::PropertyUpdater<Entity*>>(std::make_unique<FixedUpdater>());

    EXPECT_THROW(entity.addComponent(std::move(component)), OxBindings::ReadOnlyProperty);
    // std::move alone transfers nothing. The pointer stays non-null only because the exception
    // comes before addComponent takes ownership, so the caller can still use the component.
    EXPECT_NE(component, nullptr);
    EXPECT_TRUE(entity.allComponents().empty());
    EXPECT_EQ(changes, 0);
}

TEST(Entity, ComponentLookupByDynamicTypeKeepsComponentOrder)
{
    std::vector<std::string> log;
    Entity entity;
    EXPECT_EQ(entity.component<LoggingComponent>(), nullptr);
    EXPECT_TRUE(entity.components<LoggingComponent>().empty());

    auto* first = entity.createComponent<LoggingComponent>(&log, "first");
    auto* other = entity.createComponent<OtherComponent>();
    auto* second = entity.createComponent<LoggingComponent>(&log, "second");

    EXPECT_EQ(entity.component<LoggingComponent>(), first);
    EXPECT_EQ(entity.components<LoggingComponent>(), (std::vector<LoggingComponent*>{first, second}));
    // Asking for the base class matches every component, in the order of creation across types.
    EXPECT_EQ(entity.components<Component>(), (std::vector<Component*>{first, other, second}));
}

TEST(LayerManager, HoldsAtMost32DistinctNames)
{
    LayerManager layers;
    for (int i = 0; i < 32; ++i)
        EXPECT_TRUE(layers.addLayer("layer" + std::to_string(i))) << i;
    EXPECT_FALSE(layers.addLayer("one too many"));
    // A registered name is refused too once the manager is full.
    EXPECT_FALSE(layers.addLayer("layer3"));
    // The thirty-second name has index 31, so its mask is the top bit of a 32-bit value.
    EXPECT_EQ(layers.layerMask({"layer31"}), 0x80000000u);
    EXPECT_THROW(layers.layerMask({"one too many"}), std::out_of_range);
}

TEST(LayerManager, ReAddingKeepsTheIndex)
{
    LayerManager layers;
    ASSERT_TRUE(layers.addLayer("opaque"));
    ASSERT_TRUE(layers.addLayer("cursor"));
    EXPECT_TRUE(layers.addLayer("opaque"));
    ASSERT_TRUE(layers.addLayer("Opaque")); // names are case-sensitive
    EXPECT_EQ(layers.layerMask({"opaque"}), 1u);
    // The indices are opaque 0, cursor 1 and Opaque 2, giving 1 << 2 = 4. Had the repeated opaque
    // used up an index, this would be 8.
    EXPECT_EQ(layers.layerMask({"Opaque"}), 4u);
}

struct MaskCase
{
    std::vector<std::string> names;
    uint32_t mask;
};

class LayerMaskTest : public ::testing::TestWithParam<MaskCase>
{
};

// The names a to d take bits 0 to 3, so a and d give 1 | 8 = 9. Bits are combined with OR, not
// added, so b twice stays 2, and an empty list gives 0.
TEST_P(LayerMaskTest, OrsTheBitsOfTheNames)
{
    LayerManager layers;
    for (const char* name : {"a", "b", "c", "d"})
        ASSERT_TRUE(layers.addLayer(name));
    EXPECT_EQ(layers.layerMask(GetParam().names), GetParam().mask);
}

INSTANTIATE_TEST_SUITE_P(Names, LayerMaskTest,
                         ::testing::Values(MaskCase{{}, 0u}, MaskCase{{"a", "d"}, 9u}, MaskCase{{"c"}, 4u},
                                           MaskCase{{"b", "b"}, 2u}));

TEST(LayerManager, UnknownNameThrowsWithoutPartialMask)
{
    LayerManager layers;
    ASSERT_TRUE(layers.addLayer("a"));
    try {
        // The known name comes first, so a valid bit precedes the failure, and the call must still
        // throw instead of returning 1.
        layers.layerMask({"a", "missing"});
        FAIL() << "expected std::out_of_range";
    } catch (const std::out_of_range& e) {
        // The message is compared word for word, which is why the test catches the exception by
        // hand.
        EXPECT_STREQ(e.what(), "invalid unordered_map<K, T> key");
    }
}
