/*
 * Connects slots, emits, disconnects, and compares which slots ran with what the handles report
 * afterwards. A connection is found by index and generation, so a handle to a removed connection
 * does not match the one that later takes its index. Disconnects made while an emit runs stay
 * pending until that emit ends, by return or by exception. Further tests destroy, overwrite or
 * move the signal, and the last ones cover ScopedConnection ownership and handle equality.
 */
#include <bindings/ScopedConnection.h>
#include <bindings/Signal.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using OxBindings::ConnectionHandle;
using OxBindings::ScopedConnection;
using OxBindings::Signal;

namespace {

constexpr const char* NestedEmitMessage = "Signal is already emitting, nested emits are not supported!";
constexpr const char* NoConnectionMessage =
    "Provided ConnectionHandle does not match any connection\nLikely the connection was deleted before!";

// Records which slots ran, by name.
struct SignalFixture : ::testing::Test
{
    Signal<int> signal;
    std::vector<std::string> calls;

    // Dropping the returned handle leaves the slot connected, so tests keep it just where they
    // need to disconnect or query the connection.
    ConnectionHandle connectNamed(const std::string& name)
    {
        return signal.connect([this, name](int) { calls.push_back(name); });
    }
};

struct Base
{
    virtual ~Base() = default;
};
struct Derived : Base
{
};
enum class Mode
{
    A,
    B
};

struct Receiver
{
    const Base* lastBase = nullptr;
    Mode lastFirst = Mode::A;
    Mode lastSecond = Mode::A;
    void onBase(const Base* base) { lastBase = base; }
    void onModes(Mode first, Mode second)
    {
        lastFirst = first;
        lastSecond = second;
    }
};

} // namespace

// The indices are a=0, b=1, c=2. Freeing 1 and then 2 makes 2 the latest freed index, so d gets 2
// and e gets 1. The emit then runs a, e, d although d was connected before e, and both reused
// indices carry generation 1.
TEST_F(SignalFixture, SlotsRunInIndexOrderAndANewConnectionTakesTheLatestFreedIndex)
{
    connectNamed("a");
    auto b = connectNamed("b");
    auto c = connectNamed("c");
    signal.emit(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "c"}));

    b.disconnect();
    c.disconnect();
    const auto d = connectNamed("d"); // takes c's index
    const auto e = connectNamed("e"); // takes b's index
    calls.clear();
    signal.emit(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "e", "d"}));
    EXPECT_EQ(e.id(), (OxBindings::Private::GenerationalIndex{1, 1}));
    EXPECT_EQ(d.id(), (OxBindings::Private::GenerationalIndex{2, 1}));
}

TEST_F(SignalFixture, EverySlotGetsTheSameReferencedObjects)
{
    Signal<const std::string&, int> twoArguments;
    const std::string text = "text";
    std::vector<const std::string*> seen;
    twoArguments.connect([&](const std::string& value, int number) {
        seen.push_back(&value);
        EXPECT_EQ(number, 7);
    });
    twoArguments.connect([&](const std::string& value, int) { seen.push_back(&value); });
    twoArguments.emit(text, 7);
    EXPECT_EQ(seen, (std::vector<const std::string*>{&text, &text}));
}

TEST_F(SignalFixture, ASlotMayIgnoreTheArguments)
{
    int calls = 0;
    signal.connect([&calls] { ++calls; });
    signal.emit(3);
    EXPECT_EQ(calls, 1);
}

TEST(Signal, MemberFunctionsWhoseParametersAcceptTheArguments)
{
    Receiver receiver;
    Derived derived;
    Signal<Derived*> pointerSignal;
    Signal<const Mode&, const Mode&> modeSignal;
    pointerSignal.connect(&Receiver::onBase, &receiver);
    modeSignal.connect(&Receiver::onModes, &receiver);
    pointerSignal.emit(&derived);
    modeSignal.emit(Mode::B, Mode::A);
    EXPECT_EQ(receiver.lastBase, &derived);
    EXPECT_EQ(receiver.lastFirst, Mode::B);
    EXPECT_EQ(receiver.lastSecond, Mode::A);
}

// emit(1) calls the slot, which calls emit(2) on the same signal. The inner call throws before
// running a slot, and the exception leaves through the outer emit, so the counter stops at 1 and
// "after" is not reached.
TEST_F(SignalFixture, NestedEmitThrowsAndTheSignalRecovers)
{
    int calls = 0;
    signal.connect([&](int value) {
        ++calls;
        if (value == 1)
            signal.emit(2);
    });
    connectNamed("after");
    try {
        signal.emit(1);
        FAIL() << "expected std::runtime_error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), NestedEmitMessage);
    }
    EXPECT_EQ(calls, 1) << "the inner emit must not call anything";
    EXPECT_TRUE(this->calls.empty()) << "slots after the throwing one are not called";

    // A signal still marked as emitting would throw here as well. The value 3 avoids the nested
    // call.
    signal.emit(3);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(this->calls, (std::vector<std::string>{"after"}));
}

TEST_F(SignalFixture, SlotExceptionCarriesOutThePendingDisconnects)
{
    ConnectionHandle second;
    signal.connect([&](int) {
        second.disconnect();
        throw std::logic_error("slot failed");
    });
    second = connectNamed("second");
    auto secondCopy = second;
    EXPECT_THROW(signal.emit(1), std::logic_error);
    EXPECT_FALSE(secondCopy.isActive());
    EXPECT_TRUE(calls.empty());
}

TEST_F(SignalFixture, DisconnectingALaterConnectionDuringEmitTakesEffectWhenTheEmitEnds)
{
    ConnectionHandle later;
    // Empty means the slot never ran, which a plain bool could not tell apart from an inactive
    // connection.
    std::optional<bool> activeDuringEmit;
    signal.connect([&](int) {
        // Disconnecting through a copy leaves the later handle itself untouched, so its isActive()
        // reports the state of the connection: still active while the disconnect is pending, gone
        // once the emit has ended.
        ConnectionHandle copy = later;
        copy.disconnect();
        activeDuringEmit = later.isActive();
    });
    later = connectNamed("later");
    signal.emit(1);
    EXPECT_EQ(activeDuringEmit, true);
    EXPECT_EQ(calls, (std::vector<std::string>{"later"})) << "still called in the running emit";
    EXPECT_FALSE(later.isActive());
    signal.emit(2);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(SignalFixture, ASlotCanDisconnectItself)
{
    int calls = 0;
    ConnectionHandle self;
    // The handle is still empty when the lambda is created and is assigned after connect returns,
    // so it must be captured by reference.
    self = signal.connect([&](int) {
        ++calls;
        self.disconnect();
    });
    signal.emit(1);
    signal.emit(1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(self.isActive());
}

TEST_F(SignalFixture, ReflectiveSlotReceivesItsOwnHandle)
{
    int calls = 0;
    const auto handle = signal.connectReflective([&](ConnectionHandle& own, int) {
        ++calls;
        own.disconnect();
    });
    auto handleCopy = handle;
    signal.emit(1);
    signal.emit(1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(handleCopy.isActive());
}

// The connecting slot sits at index 0, b at 1, freed at 2 and d at 3, and 2 is released before the
// emit. The slot then fills 2, which the emit has yet to reach, and adds 4, which lies past the
// indices this emit covers. So "reused" runs at once and "appended" waits for the second emit.
TEST_F(SignalFixture, ConnectionsMadeDuringEmitRunOnlyInAFreedIndexNotYetReached)
{
    bool connected = false;
    ConnectionHandle reused;
    ConnectionHandle appended;
    signal.connect([&](int) {
        if (std::exchange(connected, true))
            return;
        reused = connectNamed("reused");
        appended = connectNamed("appended");
    });
    connectNamed("b");
    auto freed = connectNamed("freed");
    connectNamed("d");
    freed.disconnect();

    signal.emit(1);
    EXPECT_EQ(reused.id(), (OxBindings::Private::GenerationalIndex{2, 1}));
    EXPECT_EQ(appended.id(), (OxBindings::Private::GenerationalIndex{4, 0}));
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "reused", "d"}));
    calls.clear();
    signal.emit(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"b", "reused", "d", "appended"}));
}

TEST_F(SignalFixture, ConnectionMadeAndDisconnectedDuringOneEmitIsGoneAfterIt)
{
    ConnectionHandle transient;
    auto connector = signal.connect([&](int) {
        transient = connectNamed("transient");
        auto copy = transient;
        copy.disconnect();
    });
    signal.emit(1);
    connector.disconnect();
    EXPECT_FALSE(transient.isActive());
    signal.emit(1);
    EXPECT_TRUE(calls.empty());
}

TEST_F(SignalFixture, ManyConnectionsMadeFromASlotKeepTheRunningSlotIntact)
{
    // Grows the connection storage while the running slot's captured state is in use.
    std::string captured = "state that must survive";
    std::string seen;
    // The string is copied into the lambda and so lives inside the slot object. If growing the
    // storage moved or freed that object, the read after the loop would use dead memory.
    signal.connect([&, captured](int) {
        for (int i = 0; i < 200; ++i)
            connectNamed("x");
        seen = captured;
    });
    signal.emit(1);
    EXPECT_EQ(seen, captured);
}

TEST_F(SignalFixture, DisconnectAllDuringEmitStillCallsEverySlotOnce)
{
    // This marks the running connection too, yet the emit goes on to call a before either one is
    // removed.
    signal.connect([&](int) { signal.disconnectAll(); });
    auto a = connectNamed("a");
    signal.emit(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a"}));
    EXPECT_FALSE(a.isActive());
    signal.emit(1);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(SignalFixture, BlockedConnectionsAreSkipped)
{
    auto a = connectNamed("a");
    connectNamed("b");
    // block returns the previous state, so the first call gives false and the repeated one true.
    EXPECT_FALSE(a.block(true));
    EXPECT_TRUE(a.block(true));
    EXPECT_TRUE(a.isBlocked());
    signal.emit(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"b"}));
    EXPECT_TRUE(a.block(false));
    calls.clear();
    signal.emit(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));
}

TEST_F(SignalFixture, BlockingAConnectionThatIsGoneThrows)
{
    auto a = connectNamed("a");
    auto copy = a;
    a.disconnect();
    for (auto* handle : {&a, &copy}) {
        try {
            handle->block(true);
            FAIL() << "expected std::out_of_range";
        } catch (const std::out_of_range& error) {
            EXPECT_STREQ(error.what(), NoConnectionMessage);
        }
        EXPECT_THROW(handle->isBlocked(), std::out_of_range);
    }
}

TEST_F(SignalFixture, AStaleHandleNeverReachesTheConnectionThatReusedItsIndex)
{
    // This connection has index 0 and generation 0, and fresh gets index 0 with generation 1. The
    // index alone would match, so the generation is what keeps oldCopy from disconnecting fresh.
    auto old = connectNamed("old");
    auto oldCopy = old;
    old.disconnect();
    auto fresh = connectNamed("fresh");
    EXPECT_EQ(fresh.id()->generation, 1u);
    EXPECT_FALSE(oldCopy.isActive());
    oldCopy.disconnect();
    EXPECT_TRUE(fresh.isActive());
    signal.emit(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"fresh"}));
}

TEST(Signal, DestroyingTheSignalDisconnectsAndReleasesTheSlots)
{
    auto state = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = state;
    ConnectionHandle handle;
    {
        Signal<> signal;
        handle = signal.connect([state] { ++*state; });
        // Leaves the slot's copy as the sole owner, so watch expires exactly when the slot is
        // destroyed.
        state.reset();
        EXPECT_TRUE(handle.isActive());
    }
    EXPECT_TRUE(watch.expired());
    EXPECT_FALSE(handle.isActive());
    handle.disconnect();
    EXPECT_FALSE(handle.isActive());
}

TEST(Signal, DestroyingTheSignalFromItsOwnSlot)
{
    auto signal = std::make_unique<Signal<int>>();
    int later = 0;
    // The slot deletes the signal that is calling it. The connections have to outlive the Signal
    // object until emit returns, or the later slot could not receive the 4.
    signal->connect([&signal](int) { signal.reset(); });
    auto laterHandle = signal->connect([&later](int value) { later = value; });
    signal->emit(4);
    EXPECT_EQ(signal, nullptr);
    EXPECT_EQ(later, 4) << "marked connections are still called in the running emit";
    EXPECT_FALSE(laterHandle.isActive());
}

TEST(Signal, OverwritingTheSignalFromItsOwnSlot)
{
    Signal<int> signal;
    Signal<int> replacement;
    int later = 0;
    int replacementCalls = 0;
    replacement.connect([&replacementCalls](int) { ++replacementCalls; });
    // The assignment changes what the next emit uses, not what the current one walks. emit(3)
    // still sets later to 3 on the old connections, while emit(4) reaches just the replacement
    // slot and leaves later at 3.
    auto first = signal.connect([&](int) { signal = std::move(replacement); });
    signal.connect([&later](int value) { later = value; });
    signal.emit(3);
    EXPECT_EQ(later, 3) << "the running emit finishes on the old connections";
    EXPECT_FALSE(first.isActive()) << "the old implementation is gone once the emit ended";
    signal.emit(4);
    EXPECT_EQ(replacementCalls, 1);
    EXPECT_EQ(later, 3);
}

TEST(Signal, AMovedSignalKeepsItsConnections)
{
    Signal<int> source;
    int received = 0;
    // The handle follows its connection from source to destination to assigned and can still
    // disconnect it there, which is why emit(8) leaves received at 7.
    auto handle = source.connect([&received](int value) { received = value; });
    Signal<int> destination(std::move(source));
    destination.emit(5);
    EXPECT_EQ(received, 5);
    source.emit(6); // the moved-from signal has no connections left
    EXPECT_EQ(received, 5);

    Signal<int> assigned;
    int assignedBefore = 0;
    auto previous = assigned.connect([&assignedBefore](int value) { assignedBefore = value; });
    // Move assignment drops the connections the target held, so the previous slot never sees the
    // 7.
    assigned = std::move(destination);
    assigned.emit(7);
    EXPECT_EQ(received, 7);
    EXPECT_EQ(assignedBefore, 0);
    EXPECT_FALSE(previous.isActive());
    handle.disconnect();
    assigned.emit(8);
    EXPECT_EQ(received, 7);
}

TEST(Signal, ConnectingThroughAConstOwner)
{
    struct Owner
    {
        Signal<int> changed;
    };
    Owner owner;
    const Owner& constOwner = owner;
    int received = 0;
    constOwner.changed.connect([&received](int value) { received = value; });
    owner.changed.emit(2);
    EXPECT_EQ(received, 2);
}

// Of the four emits, the first gives first=1. Reassigning scoped drops that connection, the next
// two emits give second=2 across the move into moved, and the last, after moved is destroyed,
// counts nothing.
TEST(ScopedConnection, DisconnectsWhenReassignedAndWhenDestroyed)
{
    Signal<> signal;
    int first = 0;
    int second = 0;
    ConnectionHandle firstHandle = signal.connect([&first] { ++first; });
    ConnectionHandle firstCopy = firstHandle;
    {
        ScopedConnection scoped;
        scoped = std::move(firstHandle);
        EXPECT_FALSE(firstHandle.isActive()) << "the source hands its connection over";
        signal.emit();
        scoped = signal.connect([&second] { ++second; });
        EXPECT_FALSE(firstCopy.isActive());
        signal.emit();
        ScopedConnection moved(std::move(scoped));
        signal.emit();
    }
    signal.emit();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

// Handles of a live signal and of a signal that is gone.
struct Handles
{
    // Declared first because the initialisers of live and another connect to it.
    Signal<> signal;
    ConnectionHandle live = signal.connect([] {});
    ConnectionHandle another = signal.connect([] {});
    // The local signal dies when the lambda returns, so this handle outlives its signal from the
    // start.
    ConnectionHandle ofGoneSignal = [] {
        Signal<> gone;
        return gone.connect([] {});
    }();
};

struct HandleEqualityCase
{
    const char* name;
    // A null member pointer selects a default handle. Members are named by pointer because the
    // handles do not exist until the test body creates Handles.
    ConnectionHandle Handles::*left;
    ConnectionHandle Handles::*right;
    bool expected;
};

class HandleEquality : public ::testing::TestWithParam<HandleEqualityCase>
{
};

TEST_P(HandleEquality, Compares)
{
    Handles handles;
    const ConnectionHandle none;
    // left binds to the handle itself while right is a copy, so equal member pointers compare two
    // separate objects.
    const auto& left = GetParam().left ? handles.*GetParam().left : none;
    const ConnectionHandle right = GetParam().right ? handles.*GetParam().right : none; // a copy
    EXPECT_EQ(left == right, GetParam().expected);
    EXPECT_EQ(right == left, GetParam().expected);
}

// A handle of a gone signal is unequal even to its own copy, so looking one up by equality fails
// once the signal is destroyed.
INSTANTIATE_TEST_SUITE_P(
    Signal, HandleEquality,
    ::testing::Values(
        HandleEqualityCase{"CopiesOfALiveHandle", &Handles::live, &Handles::live, true},
        HandleEqualityCase{"TwoDefaultHandles", nullptr, nullptr, true},
        HandleEqualityCase{"TwoConnectionsOfOneSignal", &Handles::live, &Handles::another, false},
        HandleEqualityCase{"LiveAndDefault", &Handles::live, nullptr, false},
        HandleEqualityCase{"GoneSignalAndItsCopy", &Handles::ofGoneSignal, &Handles::ofGoneSignal, false},
        HandleEqualityCase{"GoneSignalAndDefault", &Handles::ofGoneSignal, nullptr, false}),
    [](const auto& info) { return std::string(info.param.name); });
