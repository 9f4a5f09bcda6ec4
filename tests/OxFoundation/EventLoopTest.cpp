/*
 * Runs a CoreApplication on a fake platform loop and follows events from posting to delivery.
 * postEvent queues an event and wakes the platform; processEvents delivers what was queued when it
 * began, lets the platform wait, then runs deferred signal invocations. sendEvent bypasses the
 * queue and goes straight to the filters and the receiver. Recorder receivers write deliveries
 * into a shared log as name and type, which makes order and omissions visible. Destroying a
 * receiver takes its events out of the queue, and destroying the application delivers those that
 * remain.
 */
#include "FakePlatformEventLoop.h"
#include "Recorder.h"

#include <OxFoundation/ConnectionEvaluator.h>
#include <OxFoundation/CoreApplication.h>
#include <OxFoundation/EventLoop.h>
#include <OxFoundation/Postman.h>
#include <OxFoundation/UpdateEvent.h>
#include <OxFoundation/platform/linux/LinuxPlatformIntegration.h>

#include <bindings/Signal.h>

#include <gtest/gtest.h>

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <thread>

using OxFoundation::CoreApplication;
using OxFoundation::Event;
using OxFoundation::EventLoop;

namespace {

// Counts live instances, so a test can see which events were destroyed.
class CountedEvent : public Event
{
public:
    explicit CountedEvent(int& live, std::uint16_t type = Event::UserType) : Event(type), m_live(live)
    {
        ++m_live;
    }
    ~CountedEvent() override { --m_live; }

private:
    // The destructor writes through this reference, so the counter has to outlive the event.
    int& m_live;
};

std::unique_ptr<Event> userEvent(std::uint16_t type = Event::UserType)
{
    return std::make_unique<Event>(type);
}

} // namespace

class EventLoopTest : public ::testing::Test
{
protected:
    EventLoopTest()
    {
        auto platformLoop = std::make_unique<FakePlatformEventLoop>();
        // Taken before the move, because the application owns the loop from then on. The pointer
        // dangles once a test resets the application.
        platform = platformLoop.get();
        application = std::make_unique<CoreApplication>(
            std::make_unique<OxFoundation::LinuxPlatformIntegration>(), std::move(platformLoop));
    }

    std::vector<std::string> log;
    FakePlatformEventLoop* platform;
    std::unique_ptr<CoreApplication> application;
};

TEST_F(EventLoopTest, ApplicationIsTheLiveInstanceAndOwnsTheThreadLoop)
{
    EXPECT_EQ(CoreApplication::instance(), application.get());
    EXPECT_EQ(EventLoop::instance(), &application->eventLoop());
    EXPECT_EQ(application->eventLoop().platformEventLoop(), platform);
    EXPECT_EQ(platform->postman(), application->postman());
    EXPECT_EQ(spdlog::default_logger()->name(), "default_log");
    EXPECT_EQ(spdlog::get("default_log"), application->defaultLogger());
    EXPECT_EQ(application->logger()->level(), spdlog::level::warn);

    application.reset();
    EXPECT_EQ(CoreApplication::instance(), nullptr);
    EXPECT_EQ(EventLoop::instance(), nullptr);
}

TEST_F(EventLoopTest, PostWakesTheLoopAndProcessDeliversThenWaits)
{
    Recorder receiver(log, "R");
    application->postEvent(&receiver, userEvent());
    EXPECT_EQ(platform->wakeUps, 1);
    EXPECT_TRUE(log.empty());

    // Delivery comes first, then the 7 reaches the platform unchanged as the timeout of its wait.
    application->processEvents(7);
    EXPECT_EQ(log, (std::vector<std::string>{"R:4096"}));
    EXPECT_EQ(platform->waits, (std::vector<std::int32_t>{7}));
}

TEST_F(EventLoopTest, EventForANullReceiverIsRefusedAndDestroyed)
{
    std::ostringstream stream;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(stream);
    sink->set_pattern("[%l] [%!] %v");
    // The sink writes into a local stream and the default logger outlives this test body, so the
    // sink has to be removed again before the stream goes out of scope.
    spdlog::default_logger()->sinks().push_back(sink);
    int live = 0;
    application->postEvent(nullptr, std::make_unique<CountedEvent>(live));
    spdlog::default_logger()->sinks().pop_back();

    EXPECT_EQ(live, 0);
    EXPECT_EQ(platform->wakeUps, 0);
    application->processEvents(0);
    EXPECT_NE(stream.str().find("[error] [OxFoundation::EventLoop::postEvent] Cannot post an event to a "
                                "null receiver; the event is dropped"),
              std::string::npos)
        << stream.str();
}

TEST_F(EventLoopTest, SelfRepostingHandlerIsDeliveredOncePerCall)
{
    Recorder engine(log, "engine");
    engine.onEvent = [&](OxFoundation::EventReceiver*, Event*) {
        application->postEvent(&engine, std::make_unique<OxFoundation::UpdateEvent>());
    };
    application->postEvent(&engine, std::make_unique<OxFoundation::UpdateEvent>());

    // The handler posts again while it is being called. A call stops at the events queued when it
    // began, so three turns give three log entries instead of an endless first turn.
    for (int turn = 1; turn <= 3; ++turn) {
        application->processEvents(0);
        EXPECT_EQ(log.size(), static_cast<std::size_t>(turn));
    }
    engine.onEvent = nullptr;
}

TEST_F(EventLoopTest, ReceiverDeletedByEarlierHandlerLosesItsLaterEvents)
{
    auto* a = new Recorder(log, "A");
    Recorder b(log, "B");
    Recorder c(log, "C");
    // The queue is A, B, A, C. A's first event is already delivered when B deletes the receiver,
    // so the third entry is removed and C still gets its turn in the same call.
    b.onEvent = [&](OxFoundation::EventReceiver*, Event*) { delete a; };
    application->postEvent(a, userEvent());
    application->postEvent(&b, userEvent());
    application->postEvent(a, userEvent());
    application->postEvent(&c, userEvent());

    application->processEvents(0);

    EXPECT_EQ(log, (std::vector<std::string>{"A:4096", "B:4096", "C:4096"}));
}

TEST_F(EventLoopTest, EventsOfReceiverDestroyedBeforeTheCallAreDropped)
{
    int live = 0;
    auto* a = new Recorder(log, "A");
    Recorder b(log, "B");
    application->postEvent(a, std::make_unique<CountedEvent>(live));
    application->postEvent(&b, std::make_unique<CountedEvent>(live));
    application->postEvent(a, std::make_unique<CountedEvent>(live));
    // Destroys A's two queued events at once, not at the next call: live drops from 3 to 1.
    delete a;
    EXPECT_EQ(live, 1);

    application->processEvents(0);
    EXPECT_EQ(log, (std::vector<std::string>{"B:4096"}));
    EXPECT_EQ(live, 0);
}

TEST_F(EventLoopTest, EventPostedAfterARemovalDuringTheCallWaitsForTheNextCall)
{
    auto* a = new Recorder(log, "A");
    Recorder b(log, "B");
    Recorder late(log, "late");
    b.onEvent = [&](OxFoundation::EventReceiver*, Event*) {
        // The call starts with two events. Deleting a removes the second, and the new event then
        // takes its place in the queue. The number left for this call must shrink with the
        // removal, or late would already be delivered here.
        delete a;
        application->postEvent(&late, userEvent());
    };
    application->postEvent(&b, userEvent());
    application->postEvent(a, userEvent());

    application->processEvents(0);
    EXPECT_EQ(log, (std::vector<std::string>{"B:4096"}));
    application->processEvents(0);
    EXPECT_EQ(log, (std::vector<std::string>{"B:4096", "late:4096"}));
}

TEST_F(EventLoopTest, ThrowingReceiverLeavesTheRestQueuedAndSkipsTheWait)
{
    int live = 0;
    Recorder thrower(log, "T");
    Recorder next(log, "N");
    thrower.onEvent = [](OxFoundation::EventReceiver*, Event*) {
        throw std::runtime_error("handler failed");
    };
    application->postEvent(&thrower, std::make_unique<CountedEvent>(live));
    application->postEvent(&next, std::make_unique<CountedEvent>(live));

    // T's event is off the queue and destroyed when the exception leaves, while N's event is still
    // waiting, so live is 1. The next call goes on with N and does not repeat T.
    EXPECT_THROW(application->processEvents(0), std::runtime_error);
    EXPECT_EQ(live, 1);
    EXPECT_TRUE(platform->waits.empty());

    application->processEvents(0);
    EXPECT_EQ(log, (std::vector<std::string>{"T:4096", "N:4096"}));
    EXPECT_EQ(live, 0);
}

TEST_F(EventLoopTest, FilterThatAcceptsStopsDelivery)
{
    Recorder first(log, "F1");
    Recorder second(log, "F2");
    Recorder receiver(log, "R");
    first.onEvent = [](OxFoundation::EventReceiver*, Event* event) { event->setAccepted(true); };
    application->postman()->addFilter(&first);
    application->postman()->addFilter(&second);

    Event event(Event::UserType);
    application->sendEvent(&receiver, &event);
    EXPECT_EQ(log, (std::vector<std::string>{"F1@filter:4096"}));
}

TEST_F(EventLoopTest, EveryFilterThenReceiverWhenNoneAccepts)
{
    Recorder first(log, "F1");
    Recorder receiver(log, "R");
    application->postman()->addFilter(&first);
    // A filter registered twice is called twice. removeFilter takes out one entry, and leaves the
    // list alone when given a receiver that is not in it.
    application->postman()->addFilter(&first);

    Event event(Event::UserType);
    application->sendEvent(&receiver, &event);
    EXPECT_EQ(log, (std::vector<std::string>{"F1@filter:4096", "F1@filter:4096", "R:4096"}));

    application->postman()->removeFilter(&first);
    application->postman()->removeFilter(&receiver);
    EXPECT_EQ(application->postman()->filters(), (std::vector<OxFoundation::EventReceiver*>{&first}));
}

TEST_F(EventLoopTest, AlreadyAcceptedEventStopsAfterFirstFilterButReachesReceiverWithoutFilters)
{
    Recorder receiver(log, "R");
    Event event(Event::UserType);
    // Acceptance is checked after a filter has run, not before the first one. Without filters
    // there is no check and R gets the event; with one, F is called and R is not.
    event.setAccepted(true);
    application->sendEvent(&receiver, &event);
    EXPECT_EQ(log, (std::vector<std::string>{"R:4096"}));

    Recorder filter(log, "F");
    application->postman()->addFilter(&filter);
    application->sendEvent(&receiver, &event);
    EXPECT_EQ(log, (std::vector<std::string>{"R:4096", "F@filter:4096"}));
}

TEST_F(EventLoopTest, FiltersMayChangeTheFilterListDuringDelivery)
{
    Recorder first(log, "F1");
    Recorder removed(log, "F2");
    Recorder added(log, "F3");
    Recorder receiver(log, "R");
    auto* postman = application->postman();
    // Changes the list from F1, F2 to F3 while it is being walked. F2 must be skipped from here
    // on, since a removed filter may no longer exist, and F3 joins with the next delivery.
    first.onEvent = [&](OxFoundation::EventReceiver*, Event*) {
        postman->removeFilter(&first);
        postman->removeFilter(&removed);
        postman->addFilter(&added);
    };
    postman->addFilter(&first);
    postman->addFilter(&removed);

    Event event(Event::UserType);
    application->sendEvent(&receiver, &event);
    EXPECT_EQ(log, (std::vector<std::string>{"F1@filter:4096", "R:4096"}));

    log.clear();
    application->sendEvent(&receiver, &event);
    EXPECT_EQ(log, (std::vector<std::string>{"F3@filter:4096", "R:4096"}));
}

TEST_F(EventLoopTest, QuitEventQuitsTheLoopAndIsAccepted)
{
    const int wakeUpsBefore = platform->wakeUps;
    Event quit(Event::Quit);
    // Sent directly and not queued, so the quit request is already set when this returns, without
    // a processEvents call.
    application->sendEvent(application.get(), &quit);
    EXPECT_TRUE(application->eventLoop().quitRequested());
    EXPECT_TRUE(quit.isAccepted());
    EXPECT_EQ(platform->wakeUps, wakeUpsBefore + 1);
}

TEST_F(EventLoopTest, DestroyingTheApplicationDeliversQueuedEventsOnce)
{
    int live = 0;
    Recorder receiver(log, "R");
    receiver.onEvent = [&](OxFoundation::EventReceiver*, Event*) {
        // The handler posts again while an instance can be reached. The final delivery must not
        // pick up such an event, or destruction would never finish; it is destroyed undelivered,
        // which brings live back to 0.
        if (CoreApplication::instance())
            CoreApplication::instance()->postEvent(&receiver, std::make_unique<CountedEvent>(live));
    };
    application->postEvent(&receiver, std::make_unique<CountedEvent>(live));

    application.reset();

    EXPECT_EQ(log, (std::vector<std::string>{"R:4096"}));
    EXPECT_EQ(live, 0);
    receiver.onEvent = nullptr;
}

TEST_F(EventLoopTest, DeferredInvocationQueuedDuringDeliveryRunsInTheSameCallAfterTheWait)
{
    OxBindings::Signal<int> signal;
    std::vector<int> received;
    // emit queues this slot on the platform's evaluator instead of calling it. It runs after the
    // wait has been recorded, hence the single entry it sees.
    signal.connectDeferred(platform->connectionEvaluator(), [&](int value) {
        EXPECT_EQ(platform->waits.size(), 1u);
        received.push_back(value);
    });
    Recorder receiver(log, "R");
    receiver.onEvent = [&](OxFoundation::EventReceiver*, Event*) { signal.emit(42); };
    application->postEvent(&receiver, userEvent());
    // Read after the post, which woke the loop as well, so the difference belongs to emit.
    const int wakeUpsBefore = platform->wakeUps;

    application->processEvents(0);

    EXPECT_EQ(received, std::vector<int>{42});
    // Queuing the invocation woke the loop.
    EXPECT_EQ(platform->wakeUps, wakeUpsBefore + 1);
}

TEST_F(EventLoopTest, ReceiverDestroyedOnAnotherThreadLeavesTheApplicationQueue)
{
    int live = 0;
    auto* receiver = new Recorder(log, "R");
    application->postEvent(receiver, std::make_unique<CountedEvent>(live));
    // The deleting thread has no event loop of its own, so the removal has to reach the
    // application's queue without EventLoop::instance(). join ensures the deletion has finished
    // before live is read.
    std::thread([receiver] {
        EXPECT_EQ(EventLoop::instance(), nullptr);
        delete receiver;
    }).join();
    EXPECT_EQ(live, 0);
    application->processEvents(0);
    EXPECT_TRUE(log.empty());
}

TEST_F(EventLoopTest, DeferredDeletePostedToAChildDeletesItThroughTheLoop)
{
    int live = 0;
    OxFoundation::Object parent;
    auto* child = parent.createChild<Recorder>(log, "child");
    std::vector<OxFoundation::Object*> removed;
    parent.childRemoved.connect(
        [&](OxFoundation::Object*, OxFoundation::Object* gone) { removed.push_back(gone); });
    // The queue is event, delete, event. The child receives the first, then the delete (type 15 in
    // the log) destroys it, and the third goes with it, so live runs 2, 1, 0.
    application->postEvent(child, std::make_unique<CountedEvent>(live));
    application->postEvent(child, std::make_unique<Event>(Event::DeferredDelete));
    application->postEvent(child, std::make_unique<CountedEvent>(live));

    application->processEvents(0);

    EXPECT_EQ(log, (std::vector<std::string>{"child:4096", "child:15"}));
    EXPECT_EQ(removed, std::vector<OxFoundation::Object*>{child});
    EXPECT_TRUE(parent.children().empty());
    EXPECT_EQ(live, 0) << "the event queued behind the delete went with the child";
}

TEST_F(EventLoopTest, RemovingAReceiversEventsKeepsTheOthersInOrder)
{
    auto* a = new Recorder(log, "A");
    Recorder b(log, "B");
    Recorder c(log, "C");
    Recorder d(log, "D");
    // The queue is B, A, C, A, D. Removing both A entries has to close the gaps without reordering
    // the rest.
    for (Recorder* receiver : {&b, a, &c, a, &d})
        application->postEvent(receiver, userEvent());
    delete a;

    application->processEvents(0);
    EXPECT_EQ(log, (std::vector<std::string>{"B:4096", "C:4096", "D:4096"}));
}

namespace {

struct DestructionFailure
{
    const char* name;
    std::function<void()> raise;
    const char* logged;
};

class ApplicationDestruction : public ::testing::TestWithParam<DestructionFailure>
{
};

} // namespace

TEST_P(ApplicationDestruction, ExceptionOfTheLastDeliveryIsLoggedNotThrown)
{
    // A logger of this name in the registry is the one the application takes.
    std::ostringstream stream;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_mt>(stream);
    sink->set_pattern("[%l] [%!] %v");
    spdlog::register_logger(std::make_shared<spdlog::logger>("core_application", sink));

    std::vector<std::string> log;
    Recorder receiver(log, "R");
    receiver.onEvent = [raise = GetParam().raise](OxFoundation::EventReceiver*, Event*) { raise(); };
    {
        // The closing brace runs the destructor, which delivers the queued event and catches what
        // the handler throws. Destructors are noexcept by default, so an exception leaving it
        // would end the program. The stream, log and receiver are declared outside this scope
        // because the destructor still uses them.
        CoreApplication application(std::make_unique<OxFoundation::LinuxPlatformIntegration>(),
                                    std::make_unique<FakePlatformEventLoop>());
        application.postEvent(&receiver, userEvent());
    }
    // The registry refuses a second logger of the same name, and the next parameter registers one
    // again. The entry would also keep a sink that refers to the local stream.
    spdlog::drop("core_application");

    EXPECT_EQ(log, (std::vector<std::string>{"R:4096"}));
    EXPECT_EQ(CoreApplication::instance(), nullptr);
    EXPECT_NE(stream.str().find(std::string("[error] [OxFoundation::CoreApplication::~CoreApplication] ") +
                                GetParam().logged),
              std::string::npos)
        << stream.str();
}

// The two cases take different catch paths: a standard exception has its what() text appended to
// the message, while a thrown int has no text to report and gets a fixed one.
INSTANTIATE_TEST_SUITE_P(
    Failures, ApplicationDestruction,
    ::testing::Values(
        DestructionFailure{"StandardException", [] { throw std::runtime_error("handler failed"); },
                           "Exception caught while delivering the remaining events: handler failed"},
        DestructionFailure{"OtherException", [] { throw 42; },
                           "Unknown exception caught while delivering the remaining events"}),
    [](const auto& info) { return std::string(info.param.name); });
