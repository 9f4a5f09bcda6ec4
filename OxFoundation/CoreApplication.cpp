/*
 * Publishes one application object process-wide and routes posting, sending and processing to its
 * event loop. Construction settles the integration first, because the loop may have to come from
 * it. Posted events wait for processEvents, while sent ones go straight through the postman.
 */
#include <OxFoundation/CoreApplication.h>

#include <OxFoundation/AbstractPlatformEventLoop.h>
#include <OxFoundation/AbstractPlatformIntegration.h>
#include <OxFoundation/Event.h>
#include <OxFoundation/Postman.h>
#include <OxFoundation/platform/linux/LinuxPlatformIntegration.h>
#include <OxUtils/Logger.h>
#include <OxUtils/Logging.h>

#include <spdlog/spdlog.h>

#include <atomic>
#include <exception>

namespace OxFoundation {

namespace {

// Read by postEvent and receiver destructors on any thread.
std::atomic<CoreApplication*> liveApplication = nullptr;

std::unique_ptr<AbstractPlatformIntegration>
orLinuxIntegration(std::unique_ptr<AbstractPlatformIntegration> given)
{
    if (given)
        return given;
    return std::make_unique<LinuxPlatformIntegration>();
}

// Needed because liveApplication does not yet point to this object while its members are built, so
// EventLoop's own fallback could not reach this integration.
std::unique_ptr<AbstractPlatformEventLoop> orIntegrationLoop(std::unique_ptr<AbstractPlatformEventLoop> given,
                                                             AbstractPlatformIntegration& integration)
{
    if (given)
        return given;
    return integration.createPlatformEventLoop();
}

} // namespace

CoreApplication::CoreApplication(std::unique_ptr<AbstractPlatformIntegration> integration,
                                 std::unique_ptr<AbstractPlatformEventLoop> platformEventLoop)
    : m_defaultLogger(OxUtils::createLogger("default_log", spdlog::level::info)),
      m_platformIntegration(orLinuxIntegration(std::move(integration))),
      m_eventLoop(orIntegrationLoop(std::move(platformEventLoop), *m_platformIntegration)),
      m_logger(OxUtils::createLogger("core_application", spdlog::level::warn))
{
    // Set before init(), so an integration that calls instance() there gets this object.
    liveApplication = this;
    spdlog::set_default_logger(m_defaultLogger);
    m_platformIntegration->init();
}

CoreApplication::~CoreApplication()
{
    try {
        // The zero timeout keeps the destructor from waiting for a platform event. Events posted
        // during this delivery are not picked up; they are destroyed with the loop.
        m_eventLoop.processEvents(0);
    } catch (const std::exception& error) {
        OX_ERROR(m_logger, "OxFoundation::CoreApplication::~CoreApplication",
                 "Exception caught while delivering the remaining events: {}", error.what());
    } catch (...) {
        // Anything escaping a destructor would end the program.
        OX_ERROR(m_logger, "OxFoundation::CoreApplication::~CoreApplication",
                 "Unknown exception caught while delivering the remaining events");
    }
    m_platformIntegration.reset();
    // A later application may have replaced this one; leave its pointer alone.
    CoreApplication* self = this;
    // Done before the members and base classes go, so that ~EventReceiver, which runs later for
    // this object, does not reach the destroyed loop through instance().
    liveApplication.compare_exchange_strong(self, nullptr);
}

CoreApplication* CoreApplication::instance()
{
    return liveApplication;
}

void CoreApplication::postEvent(EventReceiver* receiver, std::unique_ptr<Event> event)
{
    m_eventLoop.postEvent(receiver, std::move(event));
}

void CoreApplication::sendEvent(EventReceiver* receiver, Event* event)
{
    m_eventLoop.postman()->deliverEvent(receiver, event);
}

void CoreApplication::processEvents(std::int32_t timeout)
{
    m_eventLoop.processEvents(timeout);
}

void CoreApplication::event(EventReceiver* target, Event* event)
{
    // The target is not checked, so a Quit event seen here on behalf of another receiver also
    // quits the loop.
    if (event->type == Event::Quit) {
        m_eventLoop.quit();
        event->setAccepted(true);
    }
    Object::event(target, event);
}

} // namespace OxFoundation
