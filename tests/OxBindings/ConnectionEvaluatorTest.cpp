/*
 * Checks deferred connections, where an emit does not call the slot but queues an invocation,
 * holding copies of the arguments, on a ConnectionEvaluator. The slots run later, in queue order,
 * on the thread that calls evaluateDeferredConnections. The fixture joins a counting evaluator, a
 * string signal and a log of calls, so the cases can compare exact sequences. They cover nested
 * evaluation, throwing slots, disconnecting, signals that are destroyed or moved while work is
 * queued, loss of the evaluator, and several threads emitting at once.
 */
#include <bindings/ConnectionEvaluator.h>
#include <bindings/Signal.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using OxBindings::ConnectionEvaluator;
using OxBindings::ConnectionHandle;
using OxBindings::Signal;

namespace {

class CountingEvaluator : public ConnectionEvaluator
{
public:
    std::atomic<int> queued = 0;

protected:
    // Called when an invocation is queued rather than when it runs: two emits bring the count to 2
    // while the log is still empty.
    void invocationQueued() override { ++queued; }
};

struct DeferredFixture : ::testing::Test
{
    std::shared_ptr<CountingEvaluator> evaluator = std::make_shared<CountingEvaluator>();
    Signal<std::string> signal;
    std::vector<std::string> calls;

    ConnectionHandle connectDeferred(const std::string& name)
    {
        // The name is captured by value because the slot runs long after this call returned. Log
        // entries read like "a:first".
        return signal.connectDeferred(
            evaluator, [this, name](const std::string& value) { calls.push_back(name + ":" + value); });
    }
};

} // namespace

TEST_F(DeferredFixture, InvocationsRunAtEvaluationWithCopiesOfTheArguments)
{
    connectDeferred("a");
    std::string value = "first";
    signal.emit(value);
    // Changed between emit and evaluation: the queued invocation must still deliver "first".
    value = "changed";
    signal.emit("second");
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(evaluator->queued, 2);

    evaluator->evaluateDeferredConnections();
    EXPECT_EQ(calls, (std::vector<std::string>{"a:first", "a:second"}));
    evaluator->evaluateDeferredConnections();
    EXPECT_EQ(calls.size(), 2u) << "the queue is empty after an evaluation";
}

TEST_F(DeferredFixture, NestedEvaluationDoesNothing)
{
    signal.connectDeferred(evaluator, [this](const std::string& value) {
        calls.push_back(value);
        // Returns at once because an evaluation is in progress. If it drained the queue instead,
        // "2" would appear before "1 done".
        evaluator->evaluateDeferredConnections();
        calls.push_back(value + " done");
    });
    signal.emit("1");
    signal.emit("2");
    evaluator->evaluateDeferredConnections();
    EXPECT_EQ(calls, (std::vector<std::string>{"1", "1 done", "2", "2 done"}));
}

TEST_F(DeferredFixture, InvocationsQueuedDuringEvaluationRunInTheNextOne)
{
    Signal<> trigger;
    // This slot emits while the evaluator is running, so its invocation waits for the following
    // round. A slot that keeps emitting therefore cannot prevent an evaluation from finishing.
    trigger.connectDeferred(evaluator, [this] { signal.emit("from evaluation"); });
    connectDeferred("a");
    trigger.emit();
    evaluator->evaluateDeferredConnections();
    EXPECT_TRUE(calls.empty());
    // One count for the trigger and one for the emit made inside its slot.
    EXPECT_EQ(evaluator->queued, 2) << "the loop is woken for the next turn";
    evaluator->evaluateDeferredConnections();
    EXPECT_EQ(calls, (std::vector<std::string>{"a:from evaluation"}));
}

TEST_F(DeferredFixture, AThrowingInvocationDropsTheRestAndLeavesTheEvaluatorIdle)
{
    signal.connectDeferred(evaluator, [](const std::string& value) {
        if (value == "bad")
            throw std::runtime_error("invocation failed");
    });
    connectDeferred("a");
    signal.emit("bad");
    signal.emit("good");
    // The queue holds four invocations: the throwing slot and a for "bad", then both again for
    // "good". The first one throws, and the other three are discarded rather than kept for later.
    EXPECT_THROW(evaluator->evaluateDeferredConnections(), std::runtime_error);
    EXPECT_EQ(calls, (std::vector<std::string>{})) << "a:bad came after the throw";

    signal.emit("next");
    // Runs normally, so the exception did not leave the evaluator believing it was still
    // evaluating, which would have turned this call into a no-op.
    evaluator->evaluateDeferredConnections();
    EXPECT_EQ(calls, (std::vector<std::string>{"a:next"}));
}

TEST_F(DeferredFixture, AnEmptyQueueDoesNothingAndAnEmptyInvocationRaisesBadFunctionCall)
{
    connectDeferred("a");
    evaluator->evaluateDeferredConnections();
    EXPECT_TRUE(calls.empty());

    // Queues an empty function directly, without a signal. Calling it raises bad_function_call,
    // and the emit queued behind it is dropped like after any other throw.
    evaluator->enqueue(ConnectionHandle(), {});
    signal.emit("after the empty one");
    EXPECT_THROW(evaluator->evaluateDeferredConnections(), std::bad_function_call);
    EXPECT_TRUE(calls.empty());

    signal.emit("next");
    evaluator->evaluateDeferredConnections();
    EXPECT_EQ(calls, (std::vector<std::string>{"a:next"})) << "the evaluator is idle again";
}

TEST_F(DeferredFixture, DisconnectingRemovesQueuedInvocations)
{
    auto a = connectDeferred("a");
    connectDeferred("b");
    signal.emit("1");
    // Takes a's queued invocation out along with the connection; b's stays and runs.
    a.disconnect();
    evaluator->evaluateDeferredConnections();
    EXPECT_EQ(calls, (std::vector<std::string>{"b:1"}));
}

TEST_F(DeferredFixture, DisconnectingDuringEvaluationStopsTheLaterInvocations)
{
    ConnectionHandle victim;
    Signal<> trigger;
    // Captures by reference because victim receives its handle further down. The trigger is
    // emitted first, so this slot runs ahead of the victim's invocation, which is already waiting
    // in the same round.
    trigger.connectDeferred(evaluator, [&] {
        calls.push_back("disconnect");
        victim.disconnect();
        signal.emit("queued during evaluation");
    });
    victim = connectDeferred("victim");
    trigger.emit();
    signal.emit("1");
    evaluator->evaluateDeferredConnections();
    // The second round would reveal an invocation from the emit inside the slot, but the victim
    // was disconnected before that emit.
    evaluator->evaluateDeferredConnections();
    EXPECT_EQ(calls, (std::vector<std::string>{"disconnect"}));
}

TEST_F(DeferredFixture, DestroyingTheSignalRemovesItsQueuedInvocations)
{
    auto owned = std::make_unique<Signal<int>>();
    // Hides the fixture's log of the same name; this case needs just a count.
    int calls = 0;
    owned->connectDeferred(evaluator, [&calls](int) { ++calls; });
    owned->emit(1);
    owned.reset();
    evaluator->evaluateDeferredConnections();
    EXPECT_EQ(calls, 0);
}

TEST_F(DeferredFixture, MovingASignalOverAnotherDropsTheOverwrittensQueuedInvocations)
{
    connectDeferred("overwritten");
    signal.emit("1");
    Signal<std::string> replacement;
    replacement.connectDeferred(evaluator,
                                [this](const std::string& value) { calls.push_back("moved in:" + value); });
    replacement.emit("2");
    // Invocations belong to their connection, so the queued "1" goes away with the old content
    // while the queued "2" survives the move of its signal.
    signal = std::move(replacement);
    evaluator->evaluateDeferredConnections();
    EXPECT_EQ(calls, (std::vector<std::string>{"moved in:2"}));
}

TEST_F(DeferredFixture, EmitsAfterTheEvaluatorIsGoneAreDropped)
{
    auto handle = connectDeferred("a");
    evaluator.reset();
    signal.emit("nobody evaluates this");
    // Losing the evaluator does not end the connection, which stays active until it is
    // disconnected.
    EXPECT_TRUE(handle.isActive());
    handle.disconnect();
    EXPECT_FALSE(handle.isActive());
}

TEST(ConnectionEvaluator, DestroyingItDropsQueuedInvocationsWithoutRunningThem)
{
    auto evaluator = std::make_shared<ConnectionEvaluator>();
    Signal<> signal;
    auto state = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = state;
    signal.connectDeferred(evaluator, [state] { ++*state; });
    signal.emit();
    // A raw pointer, so that reading the counter does not add an owner. It stays valid because the
    // slot kept by the connection holds the last shared_ptr.
    const int* counter = state.get();
    state.reset();
    evaluator.reset();
    EXPECT_FALSE(watch.expired()) << "the connection itself still holds the slot";
    EXPECT_EQ(*counter, 0);
}

TEST(ConnectionEvaluator, QueuingFromOtherThreadsWhileEvaluating)
{
    auto evaluator = std::make_shared<ConnectionEvaluator>();
    constexpr int Threads = 4;
    constexpr int EmitsPerThread = 500;
    int runs = 0; // only touched by the evaluating thread
    // Each signal is used by one thread at a time; only the evaluator is shared.
    std::vector<Signal<int>> signals(Threads);
    for (auto& signal : signals)
        signal.connectDeferred(evaluator, [&runs](int) { ++runs; });

    std::atomic<int> finished = 0;
    std::vector<std::thread> threads;
    for (auto& signal : signals) {
        // The threads keep references into the vector, which was given its full size up front and
        // is not resized while they run.
        threads.emplace_back([&signal, &finished] {
            for (int i = 0; i < EmitsPerThread; ++i)
                signal.emit(i);
            ++finished;
        });
    }
    // Evaluates while the others are still emitting, which is the overlap under test.
    while (finished < Threads)
        evaluator->evaluateDeferredConnections();
    for (auto& thread : threads)
        thread.join();
    // A thread can queue its last emits after the loop's final evaluation and then raise finished,
    // so a remainder may be left. After the joins this call picks it up, making 4 * 500 = 2000
    // runs.
    evaluator->evaluateDeferredConnections();
    EXPECT_EQ(runs, Threads * EmitsPerThread);
}
