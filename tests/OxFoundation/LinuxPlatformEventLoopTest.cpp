/*
 * Runs the Linux event loop against real sockets, timers and threads, and checks what ends a wait,
 * what is dispatched and what is left registered. Cases built on the fixture use the loop that an
 * application creates; others build a bare loop to see it without a postman or a wake-up event. A
 * socket case registers a notifier, makes its socket ready, runs a turn and counts activations. A
 * timer case sets properties on a timer, whose platform timer the loop lists under an id while it
 * is armed. Notifiers and timers are handed over by address, so the order in which they are
 * destroyed matters throughout.
 */
#include "../OxUtils/LogCapture.h"

#include <OxFoundation/CoreApplication.h>
#include <OxFoundation/EventLoop.h>
#include <OxFoundation/NotifierEvent.h>
#include <OxFoundation/SocketNotifier.h>
#include <OxFoundation/Timer.h>
#include <OxFoundation/UpdateEvent.h>
#include <OxFoundation/platform/linux/LinuxPlatformEventLoop.h>
#include <OxFoundation/platform/linux/LinuxPlatformTimer.h>
#include <OxUtils/Stopwatch.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;
using OxFoundation::CoreApplication;
using OxFoundation::LinuxPlatformEventLoop;
using OxFoundation::LinuxPlatformTimer;
using OxFoundation::SocketNotifier;
using OxFoundation::Timer;

namespace {

// Two connected, nonblocking stream sockets. A byte written to fds[1] makes fds[0] readable, and
// either end is writable from the start because its buffer is empty, so a test chooses the
// readiness it wants without any network. The struct owns both descriptors and is kept as a local
// or a member, not copied.
struct SocketPair
{
    SocketPair()
    {
        // Throwing here means the destructor does not run, so descriptors that were not created
        // are not closed.
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds) != 0)
            throw std::runtime_error("socketpair failed");
    }
    ~SocketPair()
    {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    int fds[2];
};

} // namespace

// The default application: the Linux integration makes the platform loop.
class LinuxPlatformEventLoopTest : public ::testing::Test
{
protected:
    // The cast gives null when the application made some other kind of loop. The first test
    // asserts on that, and the others use the pointer directly.
    LinuxPlatformEventLoopTest()
        : platform(dynamic_cast<LinuxPlatformEventLoop*>(application.eventLoop().platformEventLoop()))
    {
    }

    // Has to stay above platform: members are built in declaration order, and the initializer of
    // platform already calls into the application.
    CoreApplication application;
    // Borrowed from the application's event loop, so it is valid as long as the fixture is.
    LinuxPlatformEventLoop* platform;
};

TEST_F(LinuxPlatformEventLoopTest, DefaultApplicationUsesTheLinuxLoop)
{
    ASSERT_NE(platform, nullptr);
    EXPECT_TRUE(platform->hasWakeUpEvent());
}

TEST_F(LinuxPlatformEventLoopTest, PostFromAnotherThreadEndsALongWaitPromptly)
{
    // Declared before the thread that posts to it and still alive when that thread is joined.
    OxFoundation::Object receiver;
    std::thread poster([&] {
        std::this_thread::sleep_for(50ms);
        application.postEvent(&receiver, std::make_unique<OxFoundation::UpdateEvent>());
    });
    OxUtils::Stopwatch stopwatch;
    // The wait could last 5000 ms, but the post comes after about 50 ms and has to interrupt it.
    // The limit of 2500 below lies far from both, so a slow machine does not blur the result.
    application.processEvents(5000);
    const auto waited = stopwatch.elapsedMilliseconds();
    poster.join();
    EXPECT_LT(waited, 2500);
}

TEST_F(LinuxPlatformEventLoopTest, WakeUpsBeforeAWaitCoalesceIntoOne)
{
    // Nobody is waiting yet, so both calls only leave a wake-up pending. The first wait returns at
    // once and takes both with it; if they were counted separately, the second wait would also
    // return early.
    platform->wakeUp();
    platform->wakeUp();
    OxUtils::Stopwatch stopwatch;
    platform->waitForEvents(5000);
    EXPECT_LT(stopwatch.elapsedMilliseconds(), 2500);

    // Drained: the next wait runs to its timeout.
    stopwatch.start();
    platform->waitForEvents(60);
    // Five milliseconds of tolerance for the difference between the timeout and the stopwatch
    // reading.
    EXPECT_GE(stopwatch.elapsedMilliseconds(), 55);
}

// Fixes the order of precedence inside one wait. Three waits follow each other: the first serves
// the expired timer and leaves the wake-up, the second takes the wake-up, and the third finds
// nothing and runs its full 60 ms.
TEST_F(LinuxPlatformEventLoopTest, ZeroTimeoutWithWakeUpPendingDispatchesNothing)
{
    int timeouts = 0;
    Timer timer;
    timer.timeout.connect([&] { ++timeouts; });
    timer.interval.set(1ms);
    timer.running.set(true);
    // About five periods of 1 ms pass without a turn of the loop, yet one wait reports a single
    // timeout: missed periods are merged, not replayed.
    std::this_thread::sleep_for(5ms);
    // The expired timer is an event, so it is dispatched and the wake-up stays pending.
    platform->wakeUp();
    platform->waitForEvents(0);
    EXPECT_EQ(timeouts, 1);
    // Without this the timer would expire again and end the following waits itself, hiding what
    // became of the wake-up.
    timer.running.set(false);
    // Now only the wake-up is pending: consumed, nothing dispatched.
    platform->waitForEvents(0);
    EXPECT_EQ(timeouts, 1);
    OxUtils::Stopwatch stopwatch;
    // Lasting the full time shows that the zero-timeout wait did consume the wake-up, although it
    // dispatched nothing.
    platform->waitForEvents(60);
    EXPECT_GE(stopwatch.elapsedMilliseconds(), 55);
}

TEST_F(LinuxPlatformEventLoopTest, TimerFiresRepeatedlyUntilStopped)
{
    int timeouts = 0;
    Timer timer;
    timer.timeout.connect([&] { ++timeouts; });
    timer.interval.set(2ms);
    timer.running.set(true);
    // A turn may end without a timeout, so turns are not counted as timeouts. The bound of 200
    // turns, at most 100 ms each, makes a timer that does not fire fail the test instead of
    // hanging it. Stopping at exactly 3 also requires that one turn adds no more than one timeout.
    for (int turn = 0; turn < 200 && timeouts < 3; ++turn)
        application.processEvents(100);
    EXPECT_EQ(timeouts, 3);

    timer.running.set(false);
    // Longer than two periods, so a timer that was still armed would have expired by the next
    // turn.
    std::this_thread::sleep_for(5ms);
    application.processEvents(0);
    EXPECT_EQ(timeouts, 3);
}

TEST_F(LinuxPlatformEventLoopTest, ChangingIntervalWhileRunningReArmsTheSameTimer)
{
    Timer timer;
    // The platform timer exists as soon as the timer does; arming only gives it an id.
    auto* platformTimer = dynamic_cast<LinuxPlatformTimer*>(timer.platformTimer());
    ASSERT_NE(platformTimer, nullptr);
    timer.interval.set(1500us);
    EXPECT_EQ(platformTimer->timerId(), -1) << "made or given an interval, a timer is not armed";

    timer.running.set(true);
    // While armed, the id is non-negative and is the key under which the loop finds the platform
    // timer.
    const int id = platformTimer->timerId();
    ASSERT_GE(id, 0);
    EXPECT_EQ(platform->timer(id), platformTimer);
    EXPECT_EQ(platformTimer->periodMilliseconds(), 1);

    // Re-arming has to keep the id, because the loop's entry is stored under it. The period goes
    // from 1 ms (1500 us cut down) to 250 ms on the same entry.
    timer.interval.set(250ms);
    EXPECT_EQ(platformTimer->timerId(), id);
    EXPECT_EQ(platformTimer->periodMilliseconds(), 250);

    // Stopping works on both sides: the timer's id returns to -1, and the loop drops the entry for
    // the old id, which was saved above for this lookup.
    timer.running.set(false);
    EXPECT_EQ(platformTimer->timerId(), -1);
    EXPECT_EQ(platform->timer(id), nullptr);
}

// An interval as the user sets it, and the period in whole milliseconds that the platform timer
// has to report for it.
struct PeriodCase
{
    std::chrono::microseconds interval;
    long milliseconds;
};

// Takes the fixture along with the parameter because a timer can only be armed on a thread that
// has an event loop.
class TimerPeriod : public LinuxPlatformEventLoopTest, public ::testing::WithParamInterface<PeriodCase>
{
};

// The period is cut down to whole milliseconds and then raised to at least 1. So 2999 us gives 2,
// 999 us would give 0 and becomes 1, and zero or negative intervals become 1 too.
TEST_P(TimerPeriod, IsWholeMillisecondsAndNeverZero)
{
    Timer timer;
    timer.interval.set(GetParam().interval);
    timer.running.set(true);
    auto* platformTimer = dynamic_cast<LinuxPlatformTimer*>(timer.platformTimer());
    ASSERT_NE(platformTimer, nullptr);
    EXPECT_EQ(platformTimer->periodMilliseconds(), GetParam().milliseconds);
}

INSTANTIATE_TEST_SUITE_P(Intervals, TimerPeriod,
                         ::testing::Values(PeriodCase{1500us, 1}, PeriodCase{2999us, 2}, PeriodCase{999us, 1},
                                           PeriodCase{0us, 1}, PeriodCase{-5ms, 1}, PeriodCase{1500ms, 1500}),
                         [](const auto& info) {
                             // Test names may hold only letters, digits and underscores, so the
                             // sign is spelled out: -5ms counts as -5000 and is named
                             // "Minus5000us".
                             const auto us = info.param.interval.count();
                             return (us < 0 ? "Minus" : "") + std::to_string(us < 0 ? -us : us) + "us";
                         });

TEST(LinuxPlatformTimer, ArmWithoutEventLoopLogsAndDoesNothing)
{
    // Event loops belong to threads, so a new thread is a simple way to get one without a loop,
    // whatever the main thread has.
    std::thread([] {
        LogCapture capture;
        Timer timer;
        // Without a loop the timer gets no platform timer of its own, so the next line makes one
        // by hand and attaches it to the timer.
        EXPECT_EQ(timer.platformTimer(), nullptr);
        LinuxPlatformTimer platformTimer(&timer);
        timer.interval.set(10ms);
        // Starting the timer leads to arm, which finds no loop, logs a warning and returns,
        // leaving the id at -1.
        timer.running.set(true);
        EXPECT_EQ(platformTimer.timerId(), -1);
        EXPECT_NE(capture.text().find(
                      "[warning] [OxFoundation::LinuxPlatformTimer::arm] No event loop on this thread"),
                  std::string::npos)
            << capture.text();
    }).join();
}

// A platform timer joins the loop that is current when it is armed, and that loop may be destroyed
// first. Here the inner loop ends while the timer is still armed on it.
TEST_F(LinuxPlatformEventLoopTest, TimerOutlivingItsLoopIsDisarmedSafely)
{
    // Both are declared outside the block so that they outlive the inner loop.
    Timer timer;
    auto platformTimer = std::make_unique<LinuxPlatformTimer>(&timer);
    {
        // A second loop on this thread is the current one while it lives.
        OxFoundation::EventLoop inner(std::make_unique<LinuxPlatformEventLoop>());
        platformTimer->arm(5ms);
        ASSERT_GE(platformTimer->timerId(), 0);
        auto* innerPlatform = dynamic_cast<LinuxPlatformEventLoop*>(inner.platformEventLoop());
        // The id is known to the inner loop and unknown to the outer one, so arming chose the
        // current loop and registered there alone.
        EXPECT_EQ(innerPlatform->timer(platformTimer->timerId()), platformTimer.get());
        EXPECT_EQ(platform->timer(platformTimer->timerId()), nullptr);
    }
    // The loop is gone; disarming must not reach it.
    platformTimer.reset();
}

// Adds a socket pair to the application fixture. Notifiers are created in the test bodies, so they
// are destroyed before the pair closes its descriptors and before the loop goes away.
class SocketNotifierTest : public LinuxPlatformEventLoopTest
{
protected:
    SocketPair pair;
};

TEST_F(SocketNotifierTest, ReadableSocketDeliversNotifierEvent)
{
    SocketNotifier notifier(pair.fds[0], SocketNotifier::Read);
    std::vector<int> activations;
    notifier.activated.connect([&](int socket) { activations.push_back(socket); });
    ASSERT_TRUE(platform->registerNotifier(&notifier));

    // Nothing has been written yet, so a turn must stay silent; this shows that the activation
    // below comes from the byte.
    application.processEvents(0);
    EXPECT_TRUE(activations.empty());

    ASSERT_EQ(::write(pair.fds[1], "x", 1), 1);
    application.processEvents(1000);
    // One activation, carrying the descriptor number that became ready.
    EXPECT_EQ(activations, std::vector<int>{pair.fds[0]});
}

// Unread data and free buffer room are reported on every turn of the loop, not once per change.
TEST_F(SocketNotifierTest, ReadinessIsLevelTriggered)
{
    {
        // Kept in its own block so that this end, which stays writable, is unregistered before the
        // reading half. Left registered, it would compete for the turns counted there.
        SocketNotifier writer(pair.fds[1], SocketNotifier::Write);
        int writes = 0;
        writer.activated.connect([&] { ++writes; });
        ASSERT_TRUE(platform->registerNotifier(&writer));
        // Nothing changes between turns, yet each one has to add exactly one activation.
        for (int turn = 1; turn <= 3; ++turn) {
            application.processEvents(1000);
            EXPECT_EQ(writes, turn);
        }
    }

    SocketNotifier reader(pair.fds[0], SocketNotifier::Read);
    int reads = 0;
    reader.activated.connect([&] { ++reads; });
    ASSERT_TRUE(platform->registerNotifier(&reader));
    ASSERT_EQ(::write(pair.fds[1], "x", 1), 1);
    // The byte is deliberately left unread, so the socket is just as readable on the third turn as
    // on the first.
    for (int turn = 1; turn <= 3; ++turn) {
        application.processEvents(1000);
        EXPECT_EQ(reads, turn);
    }
    char byte = 0;
    ASSERT_EQ(::read(pair.fds[0], &byte, 1), 1);
    application.processEvents(0);
    EXPECT_EQ(reads, 3) << "read out, the socket is no longer ready";
}

TEST_F(SocketNotifierTest, NotifierEventGoesThroughTheFiltersFirst)
{
    // An event filter: it counts notifier events and accepts them, and an event accepted in a
    // filter goes no further.
    struct Swallow : OxFoundation::Object
    {
        void event(OxFoundation::EventReceiver*, OxFoundation::Event* event) override
        {
            if (event->type == OxFoundation::Event::Notifier) {
                ++seen;
                event->setAccepted(true);
            }
        }
        int seen = 0;
    } filter;
    application.postman()->addFilter(&filter);
    // Writable at once, so no traffic is needed to produce the event.
    SocketNotifier notifier(pair.fds[0], SocketNotifier::Write);
    int activations = 0;
    notifier.activated.connect([&] { ++activations; });
    ASSERT_TRUE(platform->registerNotifier(&notifier));

    application.processEvents(1000);
    // The filter saw the event and the notifier did not, so socket events travel through the
    // postman and are not handed straight to the notifier.
    EXPECT_EQ(filter.seen, 1);
    EXPECT_EQ(activations, 0);
    // The postman outlives this local filter, so its address has to be taken out before the test
    // ends.
    application.postman()->removeFilter(&filter);
}

// Notifiers for the same socket share one set of polled events, the union of their types. Adding
// or removing a notifier changes its own flag and leaves the others.
TEST_F(SocketNotifierTest, SelectedEventsFollowRegistrations)
{
    const int socket = pair.fds[0];
    SocketNotifier reader(socket, SocketNotifier::Read);
    SocketNotifier writer(socket, SocketNotifier::Write);
    SocketNotifier urgent(socket, SocketNotifier::Exception);

    ASSERT_TRUE(platform->registerNotifier(&reader));
    EXPECT_EQ(platform->socketEvents(socket), POLLIN);
    ASSERT_TRUE(platform->registerNotifier(&writer));
    EXPECT_EQ(platform->socketEvents(socket), POLLIN | POLLOUT);
    ASSERT_TRUE(platform->registerNotifier(&urgent));
    EXPECT_EQ(platform->socketEvents(socket), POLLIN | POLLOUT | POLLPRI);

    // Removed in a different order than added: reading goes first and leaves POLLOUT | POLLPRI,
    // then the other two bring the set to 0.
    EXPECT_TRUE(platform->unregisterNotifier(&reader));
    EXPECT_EQ(platform->socketEvents(socket), POLLOUT | POLLPRI);
    EXPECT_TRUE(platform->unregisterNotifier(&urgent));
    EXPECT_TRUE(platform->unregisterNotifier(&writer));
    EXPECT_EQ(platform->socketEvents(socket), 0);
    // Already removed, so a repeated call reports false.
    EXPECT_FALSE(platform->unregisterNotifier(&writer));
}

// A socket has room for one notifier of each type. Removal compares the notifier itself, not just
// its socket and type, so a refused notifier cannot take down the one that holds the place.
TEST_F(SocketNotifierTest, SecondNotifierOfOneTypeIsRefusedAndCannotUnregisterTheFirst)
{
    SocketNotifier first(pair.fds[0], SocketNotifier::Read);
    SocketNotifier second(pair.fds[0], SocketNotifier::Read);
    int firstActivations = 0;
    first.activated.connect([&] { ++firstActivations; });
    ASSERT_TRUE(platform->registerNotifier(&first));

    EXPECT_FALSE(platform->registerNotifier(&second));
    EXPECT_FALSE(platform->unregisterNotifier(&second));
    // Null is refused with false in both directions.
    EXPECT_FALSE(platform->registerNotifier(nullptr));
    EXPECT_FALSE(platform->unregisterNotifier(nullptr));

    ASSERT_EQ(::write(pair.fds[1], "x", 1), 1);
    // The first notifier still receives its event, so the refused calls left its registration
    // intact.
    application.processEvents(1000);
    EXPECT_EQ(firstActivations, 1);
}

TEST_F(SocketNotifierTest, InvalidSocketsAreRefused)
{
    LogCapture capture;
    // A negative descriptor is turned down with a warning that quotes the value.
    SocketNotifier negative(-3, SocketNotifier::Read);
    EXPECT_FALSE(platform->registerNotifier(&negative));
    EXPECT_NE(capture.text().find(
                  "[warning] [OxFoundation::LinuxPlatformEventLoop::registerNotifier] Attempting to "
                  "register invalid notifier socket = -3"),
              std::string::npos)
        << capture.text();

    // A closed descriptor fails to register and leaves the earlier registration in place.
    const int closed = ::dup(pair.fds[0]);
    SocketNotifier reader(pair.fds[0], SocketNotifier::Read);
    ASSERT_TRUE(platform->registerNotifier(&reader));
    ::close(closed);
    // The number was valid until the close above, so it passes a plain range check and only the
    // system can reject it, with EBADF. Opening any descriptor between the close and this
    // registration could reuse the number and make it succeed.
    SocketNotifier stale(closed, SocketNotifier::Read);
    EXPECT_FALSE(platform->registerNotifier(&stale));
    // The failed attempt leaves no entry behind for that number.
    EXPECT_EQ(platform->socketEvents(closed), 0);
    EXPECT_NE(capture.text().find("Failed to register notifier for socket = " + std::to_string(closed) +
                                  ". Error = " + std::to_string(EBADF)),
              std::string::npos)
        << capture.text();
    EXPECT_EQ(platform->socketEvents(pair.fds[0]), POLLIN);
}

TEST_F(SocketNotifierTest, DestroyedNotifierUnregistersItself)
{
    {
        // This end is writable at once, so a registration that survived the block would be
        // dispatched to a dead object by the turn at the end.
        SocketNotifier notifier(pair.fds[0], SocketNotifier::Write);
        ASSERT_TRUE(platform->registerNotifier(&notifier));
    }
    EXPECT_EQ(platform->socketEvents(pair.fds[0]), 0);
    // Nothing is left to dispatch to the destroyed notifier.
    application.processEvents(0);
}

// A wait dispatches one notifier even when several are ready, so the loop has to take turns among
// them. Four waits with two ready sockets must give two activations each.
TEST_F(SocketNotifierTest, BusySocketDoesNotStarveOthers)
{
    SocketPair other;
    SocketNotifier busy(pair.fds[0], SocketNotifier::Read);
    SocketNotifier quiet(other.fds[0], SocketNotifier::Write);
    std::vector<std::string> order;
    busy.activated.connect([&] { order.push_back("busy"); });
    quiet.activated.connect([&] { order.push_back("quiet"); });
    ASSERT_TRUE(platform->registerNotifier(&busy));
    ASSERT_TRUE(platform->registerNotifier(&quiet));
    // Never drained: the busy socket stays readable.
    ASSERT_EQ(::write(pair.fds[1], "x", 1), 1);

    // Waits on the platform loop directly, so one pass of this loop is exactly one wait.
    for (int turn = 0; turn < 4; ++turn)
        platform->waitForEvents(0);
    // Counts are compared instead of the sequence, since either socket may go first.
    EXPECT_EQ(std::count(order.begin(), order.end(), "busy"), 2);
    EXPECT_EQ(std::count(order.begin(), order.end(), "quiet"), 2);
}

// A bare loop has no postman, as nothing has given it one. A ready socket then ends in a log entry
// instead of a delivery.
TEST(LinuxPlatformEventLoop, SocketActivityWithoutPostmanIsLogged)
{
    LogCapture capture;
    SocketPair pair;
    LinuxPlatformEventLoop loop;
    SocketNotifier notifier(pair.fds[0], SocketNotifier::Write);
    ASSERT_TRUE(loop.registerNotifier(&notifier));
    loop.waitForEvents(0);
    EXPECT_NE(capture.text().find("No postman set. Cannot deliver events"), std::string::npos)
        << capture.text();
    // Done while both are alive; the notifier, declared last, is destroyed before the loop that
    // would still hold its address.
    loop.unregisterNotifier(&notifier);
}

// A socket with a pending error counts as ready for polling, but its notifier must not fire; the
// loop logs the error instead. The first half of the test produces such an error on loopback, and
// skips where the system does not deliver one.
TEST_F(LinuxPlatformEventLoopTest, SocketErrorReachesNoNotifier)
{
    // A datagram to a closed loopback port comes back as a pending ECONNREFUSED error.
    const int probe = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(probe, 0);
    // The port is left at zero, so bind picks a free one and getsockname writes it back into this
    // struct for use as the target.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    ASSERT_EQ(::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ::close(probe); // the port is now closed

    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    ASSERT_GE(socket, 0);
    // Connecting a datagram socket sends nothing, but ties it to one peer, and that is what makes
    // the system report the peer's refusal on this socket.
    ASSERT_EQ(::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    if (::send(socket, "x", 1, 0) != 1) {
        ::close(socket);
        GTEST_SKIP() << "loopback networking is not available here";
    }
    // No events are requested because POLLERR is reported regardless. Polling waits up to a second
    // for the refusal and does not clear it, so the loop still finds it below.
    pollfd pending{socket, 0, 0};
    ::poll(&pending, 1, 1000);
    if (!(pending.revents & POLLERR)) {
        ::close(socket);
        GTEST_SKIP() << "the loopback interface reported no ICMP error for a closed port";
    }

    LogCapture capture;
    SocketNotifier notifier(socket, SocketNotifier::Read);
    int activations = 0;
    notifier.activated.connect([&] { ++activations; });
    ASSERT_TRUE(platform->registerNotifier(&notifier));
    platform->waitForEvents(0);
    EXPECT_EQ(activations, 0);
    EXPECT_NE(capture.text().find("Error when receiving message on socket " + std::to_string(socket) +
                                  ", Err = " + std::to_string(ECONNREFUSED)),
              std::string::npos)
        << capture.text();
    // Comes before the close, so the loop does not go on polling a number that is closed or
    // already reused.
    platform->unregisterNotifier(&notifier);
    ::close(socket);
}

// Failing to create the wake-up event is logged but not fatal: the loop still honours timeouts and
// sockets, and only loses the ability to be woken.
TEST(LinuxPlatformEventLoop, WithoutWakeUpEventWaitsForActivityAndTimeoutOnly)
{
    LogCapture capture;
    // The argument supplies the descriptor for the wake-up event; -1 stands for failure to create
    // one.
    LinuxPlatformEventLoop loop([] { return -1; });
    EXPECT_FALSE(loop.hasWakeUpEvent());
    EXPECT_NE(capture.text().find(
                  "[critical] [OxFoundation::LinuxPlatformEventLoop::LinuxPlatformEventLoop] Failed "
                  "to create wake up event"),
              std::string::npos)
        << capture.text();

    // Has no effect here, so the wait below runs for its full timeout.
    loop.wakeUp();
    OxUtils::Stopwatch stopwatch;
    loop.waitForEvents(60);
    EXPECT_GE(stopwatch.elapsedMilliseconds(), 55);

    // Platform activity still ends a wait.
    SocketPair pair;
    SocketNotifier notifier(pair.fds[0], SocketNotifier::Read);
    ASSERT_TRUE(loop.registerNotifier(&notifier));
    // Writes while the main thread is already waiting, so the socket has to end a wait in
    // progress.
    std::thread writer([&] {
        std::this_thread::sleep_for(30ms);
        ASSERT_EQ(::write(pair.fds[1], "x", 1), 1);
    });
    stopwatch.start();
    loop.waitForEvents(5000);
    // Joined before the notifier and the pair go out of scope, since the thread writes to the
    // pair.
    writer.join();
    EXPECT_LT(stopwatch.elapsedMilliseconds(), 2500);
    loop.unregisterNotifier(&notifier);
}

// The notifier is deleted from inside its own signal, so neither the signal nor the loop may touch
// it once the slot returns.
TEST_F(SocketNotifierTest, SlotMayDestroyItsNotifier)
{
    auto* notifier = new SocketNotifier(pair.fds[0], SocketNotifier::Write);
    int activations = 0;
    // Counts before deleting, so the slot uses none of its captures after the signal that holds it
    // is gone.
    notifier->activated.connect([&] {
        ++activations;
        delete notifier;
    });
    ASSERT_TRUE(platform->registerNotifier(notifier));
    application.processEvents(1000);
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(platform->socketEvents(pair.fds[0]), 0);
}

// A loop created on a second thread gets its platform loop from the application's integration, but
// has its own queue. The test posts to both queues from that thread and checks where each event
// arrives.
TEST_F(LinuxPlatformEventLoopTest, ThreadLoopComesFromTheApplicationsIntegration)
{
    // Written by both threads without a lock: the main thread is blocked in join while the other
    // one runs.
    std::vector<std::string> delivered;
    // Logs its name for each event it receives, so the log shows who was reached and in what
    // order.
    struct Named : OxFoundation::EventReceiver
    {
        Named(std::vector<std::string>& log, std::string name) : log(log), name(std::move(name)) {}
        void event(OxFoundation::EventReceiver*, OxFoundation::Event*) override { log.push_back(name); }
        std::vector<std::string>& log;
        std::string name;
    };
    Named onMainThread(delivered, "main");

    std::thread([&] {
        {
            OxFoundation::EventLoop loop;
            EXPECT_EQ(OxFoundation::EventLoop::instance(), &loop);
            EXPECT_NE(dynamic_cast<LinuxPlatformEventLoop*>(loop.platformEventLoop()), nullptr);
            EXPECT_NE(loop.platformEventLoop(), platform);
            EXPECT_EQ(loop.platformEventLoop()->postman(), loop.postman());

            Named worker(delivered, "worker");
            loop.postEvent(&worker, std::make_unique<OxFoundation::UpdateEvent>());
            loop.processEvents(0);
            EXPECT_EQ(delivered, std::vector<std::string>{"worker"});

            // A receiver destroyed here leaves this thread's queue and the application's.
            auto* doomed = new Named(delivered, "doomed");
            // The doomed receiver has one event waiting in each queue when it is deleted. Its
            // destruction has to clear both, or a later turn would deliver to freed memory.
            loop.postEvent(doomed, std::make_unique<OxFoundation::UpdateEvent>());
            application.postEvent(doomed, std::make_unique<OxFoundation::UpdateEvent>());
            // Stays in the application's queue until the main thread runs a turn, which is why
            // "main" comes last.
            application.postEvent(&onMainThread, std::make_unique<OxFoundation::UpdateEvent>());
            delete doomed;
            loop.processEvents(0);
        }
        // The thread's current loop is cleared when that loop is destroyed.
        EXPECT_EQ(OxFoundation::EventLoop::instance(), nullptr);
    }).join();

    application.processEvents(0);
    EXPECT_EQ(delivered, (std::vector<std::string>{"worker", "main"}));
}

// The timer counterpart of deleting a notifier in its slot: the timer, its platform timer and its
// entry in the loop all go while the timeout is being dispatched.
TEST_F(LinuxPlatformEventLoopTest, SlotMayDestroyItsTimer)
{
    auto* timer = new Timer;
    int timeouts = 0;
    timer->timeout.connect([&] {
        ++timeouts;
        delete timer;
    });
    timer->interval.set(1ms);
    timer->running.set(true);
    auto* platformTimer = dynamic_cast<LinuxPlatformTimer*>(timer->platformTimer());
    ASSERT_NE(platformTimer, nullptr);
    // Saved now because the platform timer cannot be asked once the slot has deleted it.
    const int id = platformTimer->timerId();
    ASSERT_GE(id, 0);

    // Ends after the first timeout, with the number of turns bounded so that a timer that stays
    // silent fails the test.
    for (int turn = 0; turn < 200 && timeouts == 0; ++turn)
        application.processEvents(100);
    EXPECT_EQ(timeouts, 1);
    EXPECT_EQ(platform->timer(id), nullptr) << "the destroyed timer's descriptor is no longer polled";
}
