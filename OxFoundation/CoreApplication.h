#pragma once

#include <OxFoundation/AbstractPlatformEventLoop.h>
#include <OxFoundation/AbstractPlatformIntegration.h>
#include <OxFoundation/EventLoop.h>
#include <OxFoundation/Object.h>

#include <bindings/Property.h>

#include <spdlog/logger.h>

#include <cstdint>
#include <memory>
#include <string>

namespace OxFoundation {

class Event;
class EventReceiver;
class Postman;

// The process-wide application object: owns the platform integration and the event loop of the
// thread that makes it. One at a time, created before and destroyed after every engine object.
class CoreApplication : public Object
{
public:
    // Without an integration the Linux one is made; without a platform loop the integration makes
    // one. Installs the "default_log" logger as the process-wide default logger.
    explicit CoreApplication(std::unique_ptr<AbstractPlatformIntegration> integration = nullptr,
                             std::unique_ptr<AbstractPlatformEventLoop> platformEventLoop = nullptr);
    // Delivers the events still queued once, then tears down.
    ~CoreApplication() override;

    // The live application, or null.
    static CoreApplication* instance();

    AbstractPlatformIntegration* platformIntegration() const { return m_platformIntegration.get(); }

    // Queues `event` in the application's loop. Any thread.
    void postEvent(EventReceiver* receiver, std::unique_ptr<Event> event);
    // Delivers `event` now, on the calling thread, filters first; the caller keeps it.
    void sendEvent(EventReceiver* receiver, Event* event);
    // Runs the application's loop once; see EventLoop::processEvents.
    void processEvents(std::int32_t timeout);

    // A Quit event makes the loop quit and is marked accepted; every event then goes to Object.
    void event(EventReceiver* target, Event* event) override;

    EventLoop& eventLoop() { return m_eventLoop; }
    Postman* postman() const { return m_eventLoop.postman(); }
    const std::shared_ptr<spdlog::logger>& logger() const { return m_logger; }
    const std::shared_ptr<spdlog::logger>& defaultLogger() const { return m_defaultLogger; }

    // Required for the application-data directories.
    OxBindings::Property<std::string> applicationName;
    // Optional part of the application-data directories.
    OxBindings::Property<std::string> organizationName;

private:
    std::shared_ptr<spdlog::logger> m_defaultLogger;
    std::unique_ptr<AbstractPlatformIntegration> m_platformIntegration;
    EventLoop m_eventLoop;
    std::shared_ptr<spdlog::logger> m_logger;
};

} // namespace OxFoundation
