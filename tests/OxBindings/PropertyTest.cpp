/*
 * Pins down what observers of a Property can rely on. A write that differs by the type's own
 * equality emits valueAboutToChange while the old value is still stored, then stores, then emits
 * valueChanged; an equal one is silent. An installed binding makes the property refuse direct
 * writes and delivers through those same steps. Moving carries value, signals and binding over
 * together and leaves the source unbound. The last cases fix the state left behind when a slot
 * throws or writes to the property again.
 */
#include <bindings/Binding.h>
#include <bindings/Property.h>

#include <glm/glm.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using OxBindings::makeBinding;
using OxBindings::Property;
using OxBindings::ReadOnlyProperty;

namespace {

// Compared verbatim with the text of the ReadOnlyProperty exception.
constexpr const char* ReadOnlyMessage = "Cannot set value on a read-only property. This property likely "
                                        "holds the result of a binding expression.";

// Counts the announcements of one property.
template <typename T> struct Watch
{
    int aboutToChange = 0;
    int changed = 0;
    std::vector<std::string> order;

    // The slots capture this, so a Watch must stay at its address for as long as the property may
    // emit.
    explicit Watch(Property<T>& property)
    {
        property.valueAboutToChange().connect([this](const T&, const T&) {
            ++aboutToChange;
            order.push_back("about");
        });
        property.valueChanged().connect([this](const T&) {
            ++changed;
            order.push_back("changed");
        });
    }
};

// How many of the writes of `second` over `first` are announced (the same value is written twice).
template <typename T> int announcedWrites(T first, T second)
{
    Property<T> property(first);
    Watch<T> watch(property);
    property.set(second);
    // Repeats the write to show what equality does to it: going from 1 to 2 counts once, because
    // the second 2 is equal, whereas NaN counts twice.
    property.set(second);
    EXPECT_EQ(watch.aboutToChange, watch.changed);
    return watch.changed;
}

} // namespace

TEST(Property, AnnouncesOnlyChangesByTheTypesEquality)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    glm::mat4 oneComponentChanged(1.0f);
    // Changes a single one of the sixteen components, which has to be enough to make the matrices
    // unequal.
    oneComponentChanged[2][3] = 0.5f;

    EXPECT_EQ(announcedWrites(1.0f, 1.0f), 0);
    EXPECT_EQ(announcedWrites(1.0f, 2.0f), 1);
    EXPECT_EQ(announcedWrites(nan, nan), 2) << "NaN never equals itself";
    EXPECT_EQ(announcedWrites(0.0f, -0.0f), 0);
    EXPECT_EQ(announcedWrites(glm::mat4(1.0f), glm::mat4(1.0f)), 0);
    EXPECT_EQ(announcedWrites(glm::mat4(1.0f), oneComponentChanged), 1);
    EXPECT_EQ(announcedWrites(std::vector<int>{1, 2, 3}, std::vector<int>{1, 2, 3}), 0);
    EXPECT_EQ(announcedWrites(std::vector<int>{1, 2, 3}, std::vector<int>{3, 2, 1}), 1);
    EXPECT_EQ(announcedWrites(std::string("a"), std::string("b")), 1);
    // Pointers are compared as addresses, so null strings are valid values here.
    EXPECT_EQ(announcedWrites<const char*>(nullptr, nullptr), 0);
}

TEST(Property, TypesWithoutEqualityAnnounceEveryWrite)
{
    Property<std::function<int()>> property;
    Watch<std::function<int()>> watch(property);
    const std::function<int()> one = [] { return 1; };
    property.set(one);
    // Two std::function objects cannot be compared with each other, so the same callable written
    // again still counts as a change.
    property.set(one);
    EXPECT_EQ(watch.changed, 2);
}

TEST(Property, AboutToChangeSeesTheOldValueAndChangedTheNewOne)
{
    Property<int> property(1);
    std::vector<std::string> events;
    property.valueAboutToChange().connect([&](const int& oldValue, const int& newValue) {
        events.push_back("about " + std::to_string(oldValue) + "->" + std::to_string(newValue) + " holding " +
                         std::to_string(property.get()));
    });
    property.valueChanged().connect([&](const int& value) {
        // Comparing addresses proves that slots receive a reference to the stored value and not to
        // a temporary.
        EXPECT_EQ(&value, &property.get()) << "the stored value is passed";
        events.push_back("changed " + std::to_string(value));
    });
    property = 2;
    EXPECT_EQ(events, (std::vector<std::string>{"about 1->2 holding 1", "changed 2"}));
}

TEST(Property, DefaultConstructionValueInitialises)
{
    EXPECT_EQ(Property<int>().get(), 0);
    EXPECT_EQ(Property<float*>().get(), nullptr);
    // The vector has to come out as zeros, which requires value initialisation rather than leaving
    // its components unset.
    EXPECT_EQ(Property<glm::vec3>().get(), glm::vec3(0.0f));
    EXPECT_TRUE(Property<std::string>().get().empty());
}

TEST(Property, ABoundPropertyRefusesEveryWrite)
{
    Property<int> input(3);
    Property<int> bound(makeBinding(input));
    Watch<int> watch(bound);
    // 3 is the value already held and 4 is a new one. Refusing both shows that the read-only check
    // comes before the equality check.
    for (int value : {3, 4}) {
        try {
            bound.set(value);
            FAIL() << "expected ReadOnlyProperty";
        } catch (const ReadOnlyProperty& error) {
            EXPECT_STREQ(error.what(), ReadOnlyMessage);
        }
        EXPECT_THROW(bound = value, ReadOnlyProperty);
    }
    EXPECT_EQ(bound.get(), 3);
    EXPECT_EQ(watch.changed, 0);
    EXPECT_TRUE(bound.hasUpdater());
}

TEST(Property, InstallingABindingAnnouncesOnlyADifferentValue)
{
    Property<int> input(5);
    Property<int> same(5);
    Watch<int> sameWatch(same);
    // The property becomes bound although nothing is announced, since 5 replaces 5.
    same = makeBinding(input);
    EXPECT_TRUE(same.hasUpdater());
    EXPECT_EQ(sameWatch.changed, 0);

    Property<int> different(1);
    Watch<int> differentWatch(different);
    different = makeBinding(input);
    EXPECT_EQ(different.get(), 5);
    EXPECT_EQ(differentWatch.order, (std::vector<std::string>{"about", "changed"}));
}

TEST(Property, ABindingDeliveryAnnouncesLikeASet)
{
    Property<int> input(1);
    Property<int> bound(makeBinding(input));
    std::vector<std::string> events;
    bound.valueAboutToChange().connect([&](const int& oldValue, const int& newValue) {
        events.push_back("about " + std::to_string(oldValue) + "->" + std::to_string(newValue) + " holding " +
                         std::to_string(bound.get()));
    });
    bound.valueChanged().connect(
        [&](const int& value) { events.push_back("changed " + std::to_string(value)); });
    input = 2;
    // The text matches what a direct set produces: while valueAboutToChange runs, bound still
    // holds 1.
    EXPECT_EQ(events, (std::vector<std::string>{"about 1->2 holding 1", "changed 2"}));
}

TEST(Property, ANullUpdaterIsRefused)
{
    Property<int> property(1);
    // The refusal leaves the property as it was, unbound and writable.
    EXPECT_THROW(property = std::unique_ptr<OxBindings::PropertyUpdater<int>>(), std::invalid_argument);
    EXPECT_FALSE(property.hasUpdater());
    property = 2;
    EXPECT_EQ(property.get(), 2);
}

TEST(Property, AReplacedBindingNoLongerDelivers)
{
    Property<int> oldInput(1);
    Property<int> newInput(2);
    Property<int> bound(makeBinding(oldInput));
    bound = makeBinding(newInput);
    EXPECT_EQ(bound.get(), 2);
    // The first binding was destroyed on replacement, so its input no longer has a path to bound.
    oldInput = 10;
    EXPECT_EQ(bound.get(), 2);
    newInput = 20;
    EXPECT_EQ(bound.get(), 20);
}

TEST(Property, MoveAssigningABoundTemporaryKeepsTheBindingWorking)
{
    Property<int> input(1);
    Property<int> member(7);
    Watch<int> memberWatch(member);
    int temporaryNotifications = 0;
    {
        Property<int> temporary(makeBinding(input));
        temporary.valueChanged().connect([&](const int&) { ++temporaryNotifications; });
        temporary.destroyed().connect([&] { ++temporaryNotifications; });
        // member gives up its own value and signals and takes over those of temporary, including
        // the binding, which must now deliver to the new address.
        member = std::move(temporary);
        EXPECT_EQ(member.get(), 1);
        EXPECT_FALSE(temporary.hasUpdater());
        EXPECT_NO_THROW(temporary = 3) << "the source is left writable";
    }
    EXPECT_EQ(temporaryNotifications, 0) << "destroying the emptied source notifies nobody";
    // Reaches member through the moved binding. The slot once connected to temporary fires, which
    // accounts for the single notification, while memberWatch hears nothing.
    input = 5;
    EXPECT_EQ(member.get(), 5);
    EXPECT_EQ(memberWatch.changed, 0) << "the member's own earlier connections went with its old signals";
    EXPECT_EQ(temporaryNotifications, 1) << "connections travel with the content";
    EXPECT_THROW(member = 6, ReadOnlyProperty);
}

TEST(Property, MovingAWritableSourceIntoABoundDestinationMakesItWritable)
{
    Property<int> input(1);
    Property<int> destination(makeBinding(input));
    Property<int> source(9);
    // The destination's binding goes with the content it loses, and since the source has none to
    // bring along, the result is an ordinary writable property.
    destination = std::move(source);
    EXPECT_FALSE(destination.hasUpdater());
    EXPECT_EQ(destination.get(), 9);
    input = 2;
    EXPECT_EQ(destination.get(), 9);
    destination = 3;
    EXPECT_EQ(destination.get(), 3);
}

TEST(Property, MoveAssignmentTellsBothSidesObserversWhereTheContentWent)
{
    Property<int> destination(1);
    Property<int> source(2);
    Property<int>* destinationMovedTo = nullptr;
    Property<int>* sourceMovedTo = nullptr;
    destination.moved().connect([&](Property<int>& to) { destinationMovedTo = &to; });
    source.moved().connect([&](Property<int>& to) { sourceMovedTo = &to; });
    destination = std::move(source);
    // Observers of the overwritten side receive the address of the property they were already
    // watching, while observers of the source receive a different one. Comparing the two tells an
    // overwrite from a relocation.
    EXPECT_EQ(destinationMovedTo, &destination);
    EXPECT_EQ(sourceMovedTo, &destination);

    // The source's moved signal came along: the next move is reported to its observers.
    Property<int> third;
    third = std::move(destination);
    EXPECT_EQ(sourceMovedTo, &third);
}

TEST(Property, MoveConstructionCarriesSignalsAndBinding)
{
    Property<int> input(1);
    Property<int> source(makeBinding(input));
    int changes = 0;
    Property<int>* movedTo = nullptr;
    source.valueChanged().connect([&](const int&) { ++changes; });
    source.moved().connect([&](Property<int>& to) { movedTo = &to; });
    // Construction reports the move as assignment does, and the binding is redirected to the new
    // object, so the next write to input arrives there.
    Property<int> constructed(std::move(source));
    EXPECT_EQ(movedTo, &constructed);
    input = 4;
    EXPECT_EQ(constructed.get(), 4);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(source.hasUpdater());
}

TEST(Property, DestructionAnnouncesAndDropsTheBinding)
{
    Property<int> input(1);
    int destroyed = 0;
    {
        Property<int> bound(makeBinding(input));
        bound.destroyed().connect([&] { ++destroyed; });
    }
    // Emitted once, by the destructor at the end of the block.
    EXPECT_EQ(destroyed, 1);
    input = 2; // must not reach the destroyed property
}

TEST(Property, ExceptionsOfSlotsPropagateAfterTheDocumentedStep)
{
    Property<int> property(1);
    auto about = property.valueAboutToChange().connect(
        [](const int&, const int&) { throw std::logic_error("about"); });
    EXPECT_THROW(property = 2, std::logic_error);
    EXPECT_EQ(property.get(), 1) << "the old value stays when about-to-change throws";
    // Has to go before the second half, or it would throw again before the new value could be
    // stored.
    about.disconnect();

    property.valueChanged().connect([](const int&) { throw std::logic_error("changed"); });
    // This slot runs after the store, so the write has taken effect although the caller sees an
    // exception.
    EXPECT_THROW(property = 3, std::logic_error);
    EXPECT_EQ(property.get(), 3) << "the value is stored before value-changed runs";
}

TEST(Property, WritingAnotherValueFromValueChangedFailsAsANestedEmit)
{
    Property<int> property(1);
    std::vector<std::pair<int, int>> aboutToChange;
    property.valueAboutToChange().connect(
        [&](const int& oldValue, const int& newValue) { aboutToChange.emplace_back(oldValue, newValue); });
    property.valueChanged().connect([&](const int& value) {
        if (value == 2)
            property = 100;
    });
    try {
        // The error of the nested write passes through the slot and out of this outer assignment.
        property = 2;
        FAIL() << "expected std::runtime_error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Signal is already emitting, nested emits are not supported!");
    }
    EXPECT_EQ(property.get(), 100);
    // Both writes were announced beforehand, the second with 2 as its old value, which shows that
    // the first had been stored by then.
    EXPECT_EQ(aboutToChange, (std::vector<std::pair<int, int>>{{1, 2}, {2, 100}}));
}
