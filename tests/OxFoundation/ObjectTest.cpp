/*
 * Checks the life cycle of objects in a parent and child tree and the routing of events to their
 * handlers. Objects write to a shared log as they are destroyed and as signals arrive, so one
 * comparison fixes both what happened and in which order. The order follows from C++ destruction:
 * a derived destructor runs first, then the base class emits its signals and destroys the
 * children. The remaining cases call the event method directly, without an event loop.
 */
#include "../OxUtils/LogCapture.h"
#include "Recorder.h"

#include <OxFoundation/Event.h>
#include <OxFoundation/Object.h>

#include <bindings/ScopedConnection.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using OxFoundation::Event;
using OxFoundation::Object;

namespace {

// Records its own destruction into the shared log.
class Named : public Object
{
public:
    // Keeps a reference to the log, so the log has to be declared before the objects that write to
    // it.
    Named(std::vector<std::string>& log, std::string name) : m_log(log) { objectName = std::move(name); }
    // Runs before the base destructor, which is why "~P" is logged ahead of the destroyed signal
    // and ahead of the children.
    ~Named() override { m_log.push_back("~" + objectName); }

private:
    std::vector<std::string>& m_log;
};

// Overrides two handlers to record which one was reached and with what type.
class Routing : public Object
{
public:
    std::vector<std::string> calls;

protected:
    void handleType1Event(Event* event) override { calls.push_back("type1:" + std::to_string(event->type)); }
    void userEvent(Event* event) override { calls.push_back("user:" + std::to_string(event->type)); }
};

} // namespace

// Children go in reverse order of creation, and the removal of each one is announced just before
// it is destroyed. With A, B and C the log ends in removed C, ~C, removed B, ~B, removed A, ~A.
TEST(Object, DestroysChildrenLastAddedFirstAfterAnnouncingEach)
{
    std::vector<std::string> log;
    auto* parent = new Named(log, "P");
    for (const char* name : {"A", "B", "C"})
        parent->createChild<Named>(log, name);
    // The derived part is already gone when this fires, but the name belongs to the base class and
    // can still be read.
    parent->destroyed.connect([&](Object* object) { log.push_back("destroyed " + object->objectName); });
    // The child is still alive at this point, so its name can be read too.
    parent->childRemoved.connect([&](Object* from, Object* child) {
        EXPECT_EQ(from, parent);
        log.push_back("removed " + child->objectName);
    });

    delete parent;

    const std::vector<std::string> expected{"~P",        "destroyed P", "removed C", "~C",
                                            "removed B", "~B",          "removed A", "~A"};
    EXPECT_EQ(log, expected);
}

// The child is listed and knows its parent before either signal is emitted, so slots can rely on
// both. Its own signal comes first, then the parent's.
TEST(Object, CreateChildAnnouncesParentThenChildWithChildAlreadyListed)
{
    Object parent;
    std::vector<std::string> log;
    parent.childAdded.connect([&](Object* from, Object* child) {
        EXPECT_EQ(from, &parent);
        ASSERT_EQ(parent.children().size(), 1u);
        EXPECT_EQ(parent.children().front().get(), child);
        log.push_back("childAdded");
    });
    // The child's signal can only be connected from inside its constructor; record it there.
    struct Child : Object
    {
        explicit Child(std::vector<std::string>& log)
        {
            // The parent is not set yet while the constructor runs; this slot fires later, once
            // createChild has attached the child.
            parentChanged.connect([&log, this](Object* child, Object* newParent) {
                EXPECT_EQ(child, this);
                EXPECT_EQ(newParent, parent());
                EXPECT_EQ(newParent->children().size(), 1u);
                log.push_back("parentChanged");
            });
        }
    };

    Child* child = parent.createChild<Child>(log);

    EXPECT_EQ(child->parent(), &parent);
    EXPECT_EQ(log, (std::vector<std::string>{"parentChanged", "childAdded"}));
}

TEST(Object, AdoptObjectOwnsAndAnnouncesAnObjectMadeElsewhere)
{
    // The log and the flag are declared outside the block because slots write to the flag while
    // the parent is being destroyed at its end.
    std::vector<std::string> log;
    bool destroyed = false;
    {
        Object parent;
        parent.childAdded.connect([&](Object*, Object* child) {
            EXPECT_EQ(child->parent(), &parent);
            log.push_back("childAdded");
        });
        auto made = std::make_unique<Object>();
        made->parentChanged.connect([&](Object*, Object*) { log.push_back("parentChanged"); });
        made->destroyed.connect([&](Object*) { destroyed = true; });
        // Moving the pointer in leaves the local one empty, so the address is kept for the
        // comparisons.
        Object* raw = made.get();

        EXPECT_EQ(parent.adoptObject(std::move(made)), raw);
        ASSERT_EQ(parent.children().size(), 1u);
        EXPECT_EQ(parent.children().front().get(), raw);
        // Adoption moves ownership without destroying anything; the object dies with its parent at
        // the end of the block.
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(log, (std::vector<std::string>{"parentChanged", "childAdded"}));
}

// An exception that left a destructor would end the program, so the base destructor catches it,
// logs it with the object's name and goes on to the children.
TEST(Object, ThrowingDestroyedSlotIsLoggedAndChildrenAreStillDestroyed)
{
    LogCapture capture;
    std::vector<std::string> log;
    auto* parent = new Named(log, "scene");
    parent->createChild<Named>(log, "mesh");
    parent->destroyed.connect([](Object*) { throw std::runtime_error("slot failed"); });

    delete parent;

    EXPECT_EQ(log, (std::vector<std::string>{"~scene", "~mesh"}));
    EXPECT_NE(
        capture.text().find("[error] [OxFoundation::Object::~Object] Exception caught in ~Object(scene) "
                            "during Object::destroyed emission. Ignoring."),
        std::string::npos)
        << capture.text();
}

// The exception is caught for each child separately. Both removals throw, and still both children
// are destroyed and two messages are logged, one for "second" and one for "first".
TEST(Object, ThrowingChildRemovedSlotIsLoggedAndEveryChildIsDestroyed)
{
    LogCapture capture;
    std::vector<std::string> log;
    auto* parent = new Named(log, "scene");
    parent->createChild<Named>(log, "first");
    parent->createChild<Named>(log, "second");
    parent->childRemoved.connect([](Object*, Object*) { throw std::runtime_error("slot failed"); });

    delete parent;

    EXPECT_EQ(log, (std::vector<std::string>{"~scene", "~second", "~first"}));
    EXPECT_NE(
        capture.text().find("Exception thrown in ~Object on Object::childRemoved (scene) for child object "
                            "second. Ignoring."),
        std::string::npos)
        << capture.text();
    EXPECT_NE(capture.text().find("for child object first. Ignoring."), std::string::npos);
}

// An event type and the handler calls it has to cause; an empty list means that neither recorded
// handler runs.
struct RoutingCase
{
    std::uint16_t type;
    std::vector<std::string> calls;
};

class ObjectEventRouting : public ::testing::TestWithParam<RoutingCase>
{
};

// Routing to a handler does not accept the event by itself, so it must still be unaccepted
// afterwards.
TEST_P(ObjectEventRouting, RoutesByType)
{
    Routing object;
    Event event(GetParam().type);
    object.event(&object, &event);
    EXPECT_EQ(object.calls, GetParam().calls);
    EXPECT_FALSE(event.isAccepted());
}

// User events start at 4096 and reach up to 65535, the largest 16-bit value. 4095 sits just below
// that border and calls neither handler.
INSTANTIATE_TEST_SUITE_P(Types, ObjectEventRouting,
                         ::testing::Values(RoutingCase{1, {"type1:1"}}, RoutingCase{2, {}},
                                           RoutingCase{4, {}}, RoutingCase{14, {}}, RoutingCase{4095, {}},
                                           RoutingCase{4096, {"user:4096"}},
                                           RoutingCase{65535, {"user:65535"}}),
                         [](const auto& info) { return "Type" + std::to_string(info.param.type); });

// The first argument is the target. Types 1 and 4096 would reach a handler if the object were the
// target itself, so the empty list shows that the target is checked before the type.
TEST(Object, EventForAnotherTargetIsIgnoredWhateverItsType)
{
    Routing object;
    Object other;
    for (std::uint16_t type : {1, 15, 4096}) {
        Event event(type);
        object.event(&other, &event);
    }
    EXPECT_TRUE(object.calls.empty());
}

TEST(Object, DeferredDeleteDeletesTheObject)
{
    std::vector<std::string> log;
    // Created with new because handling the event deletes the object. Afterwards only the log may
    // be looked at, and its single entry shows that the deletion happened once.
    auto* object = new Named(log, "doomed");
    Event event(Event::DeferredDelete);
    object->event(object, &event);
    EXPECT_EQ(log, (std::vector<std::string>{"~doomed"}));
}

TEST(Object, DeferredDeleteOfChildLeavesParentListOnce)
{
    std::vector<std::string> log;
    Named parent(log, "parent");
    parent.createChild<Named>(log, "keep");
    auto* doomed = parent.createChild<Named>(log, "doomed");
    std::vector<Object*> removed;
    // Disconnects at the end of the scope, before the parent is destroyed. The parent would
    // otherwise announce the removal of "keep" to a slot whose vector no longer exists.
    OxBindings::ScopedConnection connection =
        parent.childRemoved.connect([&](Object*, Object* child) { removed.push_back(child); });

    Event event(Event::DeferredDelete);
    doomed->event(doomed, &event);

    // The deleted child is compared by address only, and announced exactly once.
    EXPECT_EQ(removed, std::vector<Object*>{doomed});
    ASSERT_EQ(parent.children().size(), 1u);
    EXPECT_EQ(parent.children().front()->objectName, "keep");
    EXPECT_EQ(log, (std::vector<std::string>{"~doomed"}));
    // The parent's own destruction later must not touch the deleted child (ASan checks this).
}

TEST(Object, DeletingChildDirectlyLeavesParentList)
{
    std::vector<std::string> log;
    auto parent = std::make_unique<Named>(log, "parent");
    auto* child = parent->createChild<Named>(log, "child");
    child->createChild<Named>(log, "grandchild");

    // The parent's list owns the child, so a direct delete has to make the list give up its
    // pointer without deleting a second time. The grandchild goes with the child, and the later
    // reset logs "~parent" alone.
    delete child;
    EXPECT_TRUE(parent->children().empty());
    parent.reset();

    EXPECT_EQ(log, (std::vector<std::string>{"~child", "~grandchild", "~parent"}));
}
