/*
 * Drives the scene by frames. Setting `running` runs one frame directly and posts an update event;
 * its delivery runs the next frame and posts another, until `running` is false. Each frame calls
 * the layers first and the aspects second, then updates the frame rate. Replacing the root
 * notifies both groups before and after the old tree is deleted. A shared token, held by the
 * posted event and watched by the engine, keeps the chain single.
 */
#include <Lumora/gui/AspectEngine.h>

#include <Lumora/gui/ApplicationLayer.h>
#include <Lumora/gui/Aspect.h>
#include <Lumora/gui/Entity.h>
#include <Lumora/gui/LayerManager.h>

#include <OxFoundation/CoreApplication.h>
#include <OxFoundation/Event.h>
#include <OxFoundation/Postman.h>
#include <OxFoundation/UpdateEvent.h>
#include <OxUtils/Logger.h>

namespace Lumora {

namespace {

// Null when no application exists, which callers must check.
OxFoundation::Postman* applicationPostman()
{
    auto* app = OxFoundation::CoreApplication::instance();
    return app ? app->postman() : nullptr;
}

// The engine's own update event. Its token lives as long as the event does, so the engine
// learns that it is gone whether it was delivered or dropped unseen (its receiver's queue
// purged), and can post the next one.
class EngineUpdateEvent : public OxFoundation::UpdateEvent
{
public:
    explicit EngineUpdateEvent(std::shared_ptr<const void> pending) : token(std::move(pending)) {}

    std::shared_ptr<const void> token;
};

} // namespace

AspectEngine::AspectEngine(Clock clock)
    : m_clock(std::move(clock)), m_layerManager(std::make_unique<LayerManager>())
{
    m_logger = OxUtils::createLogger("aspect engine", 3);
    running.valueChanged().connect([this](const bool& value) { onRunningChanged(value); });
    if (auto* postman = applicationPostman())
        postman->addFilter(this);
}

AspectEngine::~AspectEngine()
{
    // Stopping comes first so that the last frame and the stop hooks still find the root, layers
    // and aspects alive.
    running = false;
    setRootEntity(nullptr);

    while (!m_layers.empty()) {
        ApplicationLayer* layer = m_layers.front().get();
        // The layer can still use `engine` in onDetached. It is then moved out of the list before
        // it is deleted, so its destructor runs when m_layers no longer holds it.
        layer->onDetached();
        layer->engine = nullptr;
        std::unique_ptr<ApplicationLayer> owned = std::move(m_layers.front());
        m_layers.erase(m_layers.begin());
        owned.reset();
    }

    if (auto* postman = applicationPostman())
        postman->removeFilter(this);

    m_rootEntity.reset();
    m_layerManager.reset();
    m_logger.reset();

    // Resetting one by one destroys the aspects in registration order, after the root and the
    // layer manager are gone.
    for (auto& aspect : m_aspects)
        aspect.reset();
    m_aspects.clear();
}

void AspectEngine::attachLayer(std::unique_ptr<ApplicationLayer> layer)
{
    ApplicationLayer* raw = layer.get();
    // Set before onAttached, so that the hook can already reach the engine.
    raw->engine = this;
    m_layers.push_back(std::move(layer));
    raw->onAttached();
}

void AspectEngine::attachAspect(std::unique_ptr<Aspect> aspect)
{
    aspect->engine = this;
    m_aspects.push_back(std::move(aspect));
}

void AspectEngine::setRootEntity(std::unique_ptr<Entity> root)
{
    if (root.get() == m_rootEntity.get())
        return;

    Entity* oldRoot = m_rootEntity.get();
    Entity* newRoot = root.get();

    for (auto& layer : m_layers)
        layer->rootEntityAboutToChange(oldRoot, newRoot);
    for (auto& aspect : m_aspects)
        aspect->rootEntityAboutToChange(oldRoot, newRoot);

    // The new root is installed before the old one is deleted, so code run by the old tree's
    // destructors sees the new root in rootEntity().
    std::unique_ptr<Entity> previous = std::exchange(m_rootEntity, std::move(root));
    previous.reset();

    rootEntityChanged.emit(newRoot);

    for (auto& layer : m_layers)
        layer->rootEntityChanged(oldRoot, newRoot);
    for (auto& aspect : m_aspects)
        aspect->rootEntityChanged(oldRoot, newRoot);
}

void AspectEngine::event(OxFoundation::EventReceiver* receiver, OxFoundation::Event* event)
{
    // Handlers must not add or remove layers, as that can invalidate these iterators.
    for (auto it = m_layers.rbegin(); it != m_layers.rend(); ++it)
        (*it)->event(receiver, event);

    if (receiver == this && event->type == OxFoundation::Event::Update) {
        // Delivered: the next update may be posted from here on.
        if (auto* own = dynamic_cast<EngineUpdateEvent*>(event))
            own->token.reset();
        // With its token still held, the event would count as pending and requestUpdate would post
        // nothing, ending the loop.
        processFrame();
        // Read after the frame, because a layer or aspect may have stopped the engine during it.
        if (running.get())
            requestUpdate();
        event->setAccepted(true);
    }

    OxFoundation::Object::event(receiver, event);
}

void AspectEngine::requestUpdate()
{
    // Without an application there is no queue to post into: the engine cannot run.
    auto* app = OxFoundation::CoreApplication::instance();
    if (!app || !m_pendingUpdate.expired())
        return;
    // The char's value is irrelevant, only its lifetime counts. Moving the token into the event
    // leaves the event as sole owner.
    auto token = std::make_shared<char>();
    m_pendingUpdate = token;
    app->postEvent(this, std::make_unique<EngineUpdateEvent>(std::move(token)));
}

void AspectEngine::processFrame()
{
    m_previousFrameStart = m_currentFrameStart;
    m_currentFrameStart = m_clock();

    for (auto& layer : m_layers)
        layer->processFrame();
    for (auto& aspect : m_aspects)
        aspect->processFrame();

    ++m_framesSincePublication;
    const TimePoint now = m_clock();
    const double elapsedMs =
        static_cast<double>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(now - m_publicationTime).count()) /
        1000000.0;
    // Averages over the real interval: 61 frames in 1016 ms publish about 60.04.
    if (elapsedMs > 1000.0) {
        fps = (1000.0 / elapsedMs) * static_cast<double>(m_framesSincePublication);
        m_framesSincePublication = 0;
        m_publicationTime = now;
    }
}

void AspectEngine::onRunningChanged(const bool& value)
{
    if (value) {
        m_framesSincePublication = 0;
        for (auto& aspect : m_aspects)
            aspect->onEngineStarting();
        // This frame runs between the two hooks, so onEngineStarted finds one frame already
        // processed.
        processFrame();
        requestUpdate();
        for (auto& aspect : m_aspects)
            aspect->onEngineStarted();
    } else {
        for (auto& aspect : m_aspects)
            aspect->onEngineStopping();
        processFrame();
        for (auto& aspect : m_aspects)
            aspect->onEngineStopped();
    }
}

} // namespace Lumora
