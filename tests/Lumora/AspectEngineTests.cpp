/*
 * Pins the order in which an AspectEngine calls its aspects and layers, how its frame loop keeps
 * itself going through the application's event queue, and when it publishes a frame rate. The
 * recording classes append "name hook" strings to one shared Log, so an order that spans several
 * objects is compared as a single vector. Many tests clear the log after their setup, so that a
 * comparison covers just the step under test. Setting `running` runs frames directly, inside the
 * assignment, while later frames need a turn of the event loop. The last two tests cover the
 * TaskExecutor on its own.
 */
#include <Lumora/gui/ApplicationLayer.h>
#include <Lumora/gui/Aspect.h>
#include <Lumora/gui/AspectEngine.h>
#include <Lumora/gui/Entity.h>
#include <Lumora/gui/LayerManager.h>
#include <Lumora/gui/TaskExecutor.h>

#include <OxFoundation/CoreApplication.h>
#include <OxFoundation/Event.h>
#include <OxFoundation/UpdateEvent.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace Lumora;
using namespace std::chrono_literals;

namespace {

using Log = std::vector<std::string>;

// The log is borrowed and must outlive the aspect, because the destructor writes to it as well.
class RecordingAspect : public Aspect
{
public:
    RecordingAspect(Log* log, std::string name) : m_log(log), m_name(std::move(name)) {}
    ~RecordingAspect() override { record("deleted"); }

    void onEngineStarting() override { record("starting"); }
    void onEngineStarted() override { record("started"); }
    void onEngineStopping() override { record("stopping"); }
    void onEngineStopped() override { record("stopped"); }
    void rootEntityAboutToChange(Entity*, Entity*) override { record("aboutToChange"); }
    void rootEntityChanged(Entity*, Entity*) override { record("rootChanged"); }
    void processFrame() override
    {
        ++frames;
        record("frame");
    }

    // Kept apart from the log so that turn() can still count frames after a test has cleared the
    // log.
    int frames = 0;

private:
    void record(const std::string& what) { m_log->push_back(m_name + " " + what); }

    Log* m_log;
    std::string m_name;
};

class RecordingLayer : public ApplicationLayer
{
public:
    RecordingLayer(Log* log, std::string name, bool acceptsUserEvents = false)
        : m_log(log), m_name(std::move(name)), m_acceptsUserEvents(acceptsUserEvents)
    {
    }
    ~RecordingLayer() override { record("deleted"); }

    // `engine` is the inherited pointer. The suffix "without engine" makes a comparison fail if
    // the pointer is not set yet on attaching, or already gone on detaching.
    void onAttached() override { record(engine ? "attached" : "attached without engine"); }
    void onDetached() override { record(engine ? "detached" : "detached without engine"); }
    void rootEntityAboutToChange(Entity*, Entity*) override { record("aboutToChange"); }
    void rootEntityChanged(Entity*, Entity*) override { record("rootChanged"); }
    void processFrame() override { record("frame"); }

    void event(OxFoundation::EventReceiver*, OxFoundation::Event* event) override
    {
        // Events of the built-in types are left out, so the log holds only the ones a test sends
        // itself.
        if (event->type < OxFoundation::Event::UserType)
            return;
        record("event");
        if (m_acceptsUserEvents)
            event->setAccepted(true);
    }

private:
    void record(const std::string& what) { m_log->push_back(m_name + " " + what); }

    Log* m_log;
    std::string m_name;
    bool m_acceptsUserEvents;
};

// Its entry in the log shows that an event got past the layers.
class RecordingReceiver : public OxFoundation::EventReceiver
{
public:
    explicit RecordingReceiver(Log* log) : m_log(log) {}
    void event(OxFoundation::EventReceiver*, OxFoundation::Event*) override
    {
        m_log->push_back("receiver event");
    }

private:
    Log* m_log;
};

// Logs its own deletion, which places the end of the old root among the hooks around a root
// change.
class NamedEntity : public Entity
{
public:
    explicit NamedEntity(Log* log) : m_log(log) {}
    ~NamedEntity() override { m_log->push_back("root deleted"); }

private:
    Log* m_log;
};

class AspectEngineTest : public ::testing::Test
{
protected:
    // Runs one turn of the application's loop and returns the frames it produced.
    int turn()
    {
        // The difference is taken because starting and stopping run frames too, outside any turn.
        const int before = aspect->frames;
        app.processEvents(0);
        return aspect->frames - before;
    }

    OxFoundation::CoreApplication app;
    Log log;
    // Declared after `app` and `log`, so it is destroyed before them: a running engine still logs
    // its stop, and its aspects their deletion, while it goes down.
    std::unique_ptr<AspectEngine> engine = std::make_unique<AspectEngine>();
    // Owned by the engine. After engine.reset() this pointer dangles, and turn() must not be
    // called any more.
    RecordingAspect* aspect = engine->registerAspect(std::make_unique<RecordingAspect>(&log, "aspect"));
};

} // namespace

TEST_F(AspectEngineTest, StartRunsOneFrameBetweenTheHooksAndKeepsOneUpdateInFlight)
{
    engine->addApplicationLayer(std::make_unique<RecordingLayer>(&log, "layer"));
    log.clear();

    engine->running = true;
    EXPECT_EQ(log, (Log{"aspect starting", "layer frame", "aspect frame", "aspect started"}));

    // A second start is a no-op: no hooks and no extra frame.
    log.clear();
    engine->running = true;
    EXPECT_TRUE(log.empty());

    // Each frame posts the update for the next one, and that one waits for the following turn. Two
    // updates in flight would make a turn return 2.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(turn(), 1);
}

TEST_F(AspectEngineTest, StopRunsALastFrameAndThePendingUpdateDoesNotRepost)
{
    engine->running = true;
    log.clear();

    engine->running = false;
    EXPECT_EQ(log, (Log{"aspect stopping", "aspect frame", "aspect stopped"}));

    log.clear();
    engine->running = false;
    EXPECT_TRUE(log.empty());

    EXPECT_EQ(turn(), 1); // the update posted before the stop
    // The leftover update ran its frame with the engine stopped, so it posted no successor and the
    // loop has ended.
    EXPECT_EQ(turn(), 0);
}

TEST_F(AspectEngineTest, StopAndStartBeforeTheUpdateArrivesKeepsOneUpdateInFlight)
{
    engine->running = true;
    // If each start posted an update regardless of the one still queued, the four starts here
    // would leave four of them and the first turn would return 4.
    for (int cycle = 0; cycle < 3; ++cycle) {
        engine->running = false;
        engine->running = true;
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(turn(), 1);
}

TEST_F(AspectEngineTest, UpdateDroppedFromTheQueueIsPostedAgainOnTheNextRequest)
{
    engine->running = true;
    // Takes the pending update away behind the engine's back. The loop then stands still although
    // `running` is true, and it takes a new request, here a stop and a start, to revive it.
    app.eventLoop().removePostedEventsFor(engine.get());
    EXPECT_EQ(turn(), 0);

    engine->running = false;
    engine->running = true;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(turn(), 1);
}

TEST_F(AspectEngineTest, UpdateEventFromElsewhereRunsAFrameWithoutDoublingTheLoop)
{
    engine->running = true;
    app.postEvent(engine.get(), std::make_unique<OxFoundation::UpdateEvent>());
    // One frame for the engine's own update and one for the foreign one. Only one successor is
    // posted for both, so the next turn is back to a single frame.
    EXPECT_EQ(turn(), 2);
    EXPECT_EQ(turn(), 1);
}

TEST_F(AspectEngineTest, AspectRegisteredWhileRunningJoinsFromTheNextFrame)
{
    engine->running = true;
    auto* late = engine->registerAspect(std::make_unique<RecordingAspect>(&log, "late"));
    EXPECT_EQ(late->engine, engine.get());
    EXPECT_EQ(late->frames, 0);
    turn();
    EXPECT_EQ(late->frames, 1);
    // An aspect that joins late gets frames but neither start hook, so it cannot rely on those
    // hooks for its setup.
    EXPECT_EQ(std::count(log.begin(), log.end(), "late starting"), 0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "late started"), 0);
}

TEST_F(AspectEngineTest, LayersAreAttachedAtOnceWithTheirEngineSet)
{
    auto* layer = engine->addApplicationLayer(std::make_unique<RecordingLayer>(&log, "layer"));
    EXPECT_EQ(layer->engine, engine.get());
    // The entry has no "without engine" suffix, so the pointer was set before onAttached() ran.
    EXPECT_EQ(log, Log{"layer attached"});
}

TEST_F(AspectEngineTest, ReplacingTheRootCallsHooksAroundTheDeletion)
{
    engine->addApplicationLayer(std::make_unique<RecordingLayer>(&log, "layer"));
    engine->rootEntityChanged.connect([&](Entity*) { log.push_back("signal"); });
    engine->setRootEntity(std::make_unique<NamedEntity>(&log));
    log.clear();

    auto next = std::make_unique<Entity>();
    Entity* nextRaw = next.get();
    Entity* signalled = nullptr;
    engine->rootEntityChanged.connect([&](Entity* root) { signalled = root; });
    engine->setRootEntity(std::move(next));

    // The old root is deleted after both aboutToChange hooks and before the signal. Code that runs
    // from the signal onwards must not touch the old root; whatever it needs has to be fetched in
    // aboutToChange.
    EXPECT_EQ(log, (Log{"layer aboutToChange", "aspect aboutToChange", "root deleted", "signal",
                        "layer rootChanged", "aspect rootChanged"}));
    EXPECT_EQ(signalled, nextRaw);
    EXPECT_EQ(engine->rootEntity(), nextRaw);
    // `signalled` is a local and dies before the fixture's engine would, so the engine has to go
    // while the local still exists.
    engine.reset(); // its last root change must not reach `signalled`
}

TEST_F(AspectEngineTest, SettingNullOverNullDoesNothing)
{
    engine->addApplicationLayer(std::make_unique<RecordingLayer>(&log, "layer"));
    int signals = 0;
    engine->rootEntityChanged.connect([&](Entity*) { ++signals; });
    log.clear();

    // Without a root before or after there is no change, so neither the hooks nor the signal run.
    engine->setRootEntity(nullptr);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(signals, 0);
}

TEST_F(AspectEngineTest, LayersSeeOtherReceiversEventsLastAddedFirstAndMayKeepThem)
{
    engine->addApplicationLayer(std::make_unique<RecordingLayer>(&log, "first"));
    engine->addApplicationLayer(std::make_unique<RecordingLayer>(&log, "second"));
    RecordingReceiver receiver(&log);
    log.clear();

    OxFoundation::Event event(OxFoundation::Event::UserType);
    app.sendEvent(&receiver, &event);
    EXPECT_EQ(log, (Log{"second event", "first event", "receiver event"}));

    // Added last, so it is asked first. Accepting the event does not end the round through the
    // layers, it only keeps the event from the receiver.
    engine->addApplicationLayer(std::make_unique<RecordingLayer>(&log, "greedy", true));
    log.clear();
    OxFoundation::Event kept(OxFoundation::Event::UserType);
    app.sendEvent(&receiver, &kept);
    // Every layer still sees it; the receiver does not.
    EXPECT_EQ(log, (Log{"greedy event", "second event", "first event"}));
}

TEST_F(AspectEngineTest, UnacceptedEventForTheEngineReachesTheLayersTwice)
{
    engine->addApplicationLayer(std::make_unique<RecordingLayer>(&log, "layer"));
    log.clear();
    OxFoundation::Event event(OxFoundation::Event::UserType);
    app.sendEvent(engine.get(), &event);
    // The layers see the event once on its way to a receiver, as in the test above, and once more
    // because that receiver is the engine.
    EXPECT_EQ(log, (Log{"layer event", "layer event"}));
}

TEST_F(AspectEngineTest, DestroyingARunningEngineStopsThenClearsThenDetachesThenDeletesAspects)
{
    engine->addApplicationLayer(std::make_unique<RecordingLayer>(&log, "layer"));
    engine->setRootEntity(std::make_unique<NamedEntity>(&log));
    engine->running = true;
    log.clear();

    engine.reset();
    // The root goes while layers and aspects are still in place, so both can let go of it in their
    // hooks. Layers are deleted before aspects.
    EXPECT_EQ(log, (Log{"aspect stopping", "layer frame", "aspect frame", "aspect stopped",
                        "layer aboutToChange", "aspect aboutToChange", "root deleted", "layer rootChanged",
                        "aspect rootChanged", "layer detached", "layer deleted", "aspect deleted"}));
    // The update still queued for the engine went with it.
    app.processEvents(0);
}

// Does not use the fixture, which would create an application. The frames of the start and the
// stop run without one; there is just no loop between them.
TEST(AspectEngineWithoutApplication, RunsItsHooksButPostsNothing)
{
    ASSERT_EQ(OxFoundation::CoreApplication::instance(), nullptr);
    Log log;
    AspectEngine engine;
    auto* aspect = engine.registerAspect(std::make_unique<RecordingAspect>(&log, "aspect"));
    engine.running = true;
    engine.running = false;
    EXPECT_EQ(log, (Log{"aspect starting", "aspect frame", "aspect started", "aspect stopping",
                        "aspect frame", "aspect stopped"}));
    EXPECT_EQ(aspect->frames, 2);
}

TEST(AspectEngineFps, PublishesFramesPerSecondAboutOnceASecond)
{
    Log log;
    OxFoundation::CoreApplication app;
    // The engine reads this variable through the lambda as its clock, so it must outlive the
    // engine, and time stands still until a test moves it.
    AspectEngine::TimePoint now{10s};
    AspectEngine engine([&now] { return now; });
    engine.registerAspect(std::make_unique<RecordingAspect>(&log, "aspect"));
    std::vector<double> published;
    engine.fps.valueChanged().connect([&](const double& value) { published.push_back(value); });

    // The very first frame publishes at once: one frame over the whole clock.
    engine.running = true;
    ASSERT_EQ(published.size(), 1u);
    EXPECT_DOUBLE_EQ(published[0], 0.1);
    EXPECT_EQ(engine.currentFrameStart(), now);

    // Half a second after the last publication: these 29 frames are counted but not published.
    now = AspectEngine::TimePoint{10500ms};
    for (int i = 0; i < 29; ++i)
        app.processEvents(0);
    EXPECT_EQ(published.size(), 1u);

    const auto previous = engine.currentFrameStart();
    now = AspectEngine::TimePoint{11500ms};
    app.processEvents(0);
    ASSERT_EQ(published.size(), 2u);
    // The 30th frame comes 1.5 s after the publication at 10 s: 30 / 1.5 = 20.
    EXPECT_DOUBLE_EQ(published[1], 20.0);
    EXPECT_EQ(engine.previousFrameStart(), previous);
    EXPECT_EQ(engine.currentFrameStart(), now);

    // Exactly one second later is not yet more than a second.
    now = AspectEngine::TimePoint{12500ms};
    app.processEvents(0);
    EXPECT_EQ(published.size(), 2u);
    engine.running = false;
}

TEST(AspectEngineFps, EqualValueIsNotAnnouncedButTheCountStartsOver)
{
    Log log;
    OxFoundation::CoreApplication app;
    AspectEngine::TimePoint now{2s};
    AspectEngine engine([&now] { return now; });
    engine.registerAspect(std::make_unique<RecordingAspect>(&log, "aspect"));
    engine.running = true; // publishes 0.5 at once
    ASSERT_DOUBLE_EQ(engine.fps.get(), 0.5);

    int announcements = 0;
    engine.fps.valueChanged().connect([&](const double&) { ++announcements; });
    now = AspectEngine::TimePoint{4s};
    app.processEvents(0); // one frame over two seconds: 0.5 again
    EXPECT_EQ(announcements, 0);
    // The silent publication at 4 s must restart both the frame count and the time. Had only the
    // time restarted, this would be 2 frames over 2 s, and 1.0 would be announced.
    now = AspectEngine::TimePoint{6s};
    app.processEvents(0); // one frame since the (silent) publication
    EXPECT_EQ(announcements, 0);
    EXPECT_DOUBLE_EQ(engine.fps.get(), 0.5);
    // Exactly one second after 6 s, so these two frames only add to the count. With the frame at
    // 7.5 s that makes 3 / 1.5 = 2.0.
    now = AspectEngine::TimePoint{7s};
    app.processEvents(0);
    app.processEvents(0);
    now = AspectEngine::TimePoint{7500ms};
    app.processEvents(0); // three frames over 1.5 s
    EXPECT_EQ(announcements, 1);
    EXPECT_DOUBLE_EQ(engine.fps.get(), 2.0);
    engine.running = false;
}

TEST(TaskExecutor, SharedExecutorHasOneWorkerAndTheCallerIsNotOne)
{
    TaskExecutor* executor = sharedTaskExecutor();
    ASSERT_NE(executor, nullptr);
    EXPECT_EQ(sharedTaskExecutor(), executor);
    EXPECT_EQ(executor->numWorkers(), 1u);
    EXPECT_EQ(executor->thisWorkerId(), -1);

    // Starts at a value that is neither a worker's id nor the -1 of an outside thread, so a task
    // that never ran would be noticed.
    int idOnWorker = -2;
    // get() waits for the task, which makes it legal to read the captured local afterwards.
    executor->async([&] { idOnWorker = executor->thisWorkerId(); }).get();
    EXPECT_EQ(idOnWorker, 0);
}

TEST(TaskExecutor, TaskExceptionReachesTheFuture)
{
    TaskExecutor executor(2);
    EXPECT_EQ(executor.numWorkers(), 2u);
    // The exception is stored in the future and thrown again by get(), on the thread that waits,
    // not by async() itself.
    auto failing = executor.async([] { throw std::runtime_error("task failed"); });
    EXPECT_THROW(failing.get(), std::runtime_error);
}
