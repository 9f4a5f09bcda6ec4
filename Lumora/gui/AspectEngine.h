#pragma once

#include <OxFoundation/Object.h>
#include <bindings/Property.h>
#include <bindings/Signal.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

namespace spdlog {
class logger;
}

namespace OxFoundation {
class Event;
}

namespace Lumora {

class ApplicationLayer;
class Aspect;
class Entity;
class LayerManager;

// Owns the scene's root entity, its aspects and its application layers, and runs one frame
// per update event that it posts to itself while `running` is true. It also filters every
// event the application delivers, so that layers see input before its receiver.
class AspectEngine : public OxFoundation::Object
{
public:
    using TimePoint = std::chrono::steady_clock::time_point;
    // Source of the monotonic time; replaceable so that frame timing can be driven by a test.
    using Clock = std::function<TimePoint()>;

    explicit AspectEngine(Clock clock = &std::chrono::steady_clock::now);
    ~AspectEngine() override;

    AspectEngine(const AspectEngine&) = delete;
    AspectEngine& operator=(const AspectEngine&) = delete;

    // true starts the frame loop (one frame at once), false stops it (one last frame at once).
    // Never bind it: the destructor sets it.
    OxBindings::Property<bool> running{false};
    // Frames per second, published about once a second while frames run. Never bind it.
    OxBindings::Property<double> fps{0.0};
    // Emitted with the new root after every change of the root.
    OxBindings::Signal<Entity*> rootEntityChanged;

    template <typename T> T* addApplicationLayer(std::unique_ptr<T>&& layer)
    {
        static_assert(std::is_base_of_v<ApplicationLayer, T>, "not an application layer");
        T* raw = layer.get();
        attachLayer(std::unique_ptr<ApplicationLayer>(std::move(layer)));
        return raw;
    }

    template <typename T> T* registerAspect(std::unique_ptr<T>&& aspect)
    {
        static_assert(std::is_base_of_v<Aspect, T>, "not an aspect");
        T* raw = aspect.get();
        attachAspect(std::unique_ptr<Aspect>(std::move(aspect)));
        return raw;
    }

    // Replaces (and deletes) the current root; null clears the scene.
    void setRootEntity(std::unique_ptr<Entity> root);
    Entity* rootEntity() const { return m_rootEntity.get(); }

    LayerManager* layerManager() const { return m_layerManager.get(); }

    TimePoint currentFrameStart() const { return m_currentFrameStart; }
    TimePoint previousFrameStart() const { return m_previousFrameStart; }

    void event(OxFoundation::EventReceiver* receiver, OxFoundation::Event* event) override;

private:
    void attachLayer(std::unique_ptr<ApplicationLayer> layer);
    void attachAspect(std::unique_ptr<Aspect> aspect);
    void processFrame();
    void requestUpdate();
    void onRunningChanged(const bool& running);

    std::vector<std::unique_ptr<Aspect>> m_aspects;
    std::vector<std::unique_ptr<ApplicationLayer>> m_layers;
    std::shared_ptr<spdlog::logger> m_logger;
    Clock m_clock;
    TimePoint m_currentFrameStart{};
    TimePoint m_previousFrameStart{};
    uint32_t m_framesSincePublication = 0;
    TimePoint m_publicationTime{};
    // Alive while the update event this engine posted is neither delivered nor dropped. Keeping
    // at most one in flight stops a stop/start pair from doubling the frames.
    std::weak_ptr<const void> m_pendingUpdate;
    std::unique_ptr<LayerManager> m_layerManager;
    std::unique_ptr<Entity> m_rootEntity;
};

} // namespace Lumora
