/*
 * Binds a timer to the calling thread's event loop; without one the platform timer stays null and
 * setting `running` starts nothing.
 */
#include <OxFoundation/Timer.h>

#include <OxFoundation/AbstractPlatformEventLoop.h>
#include <OxFoundation/AbstractPlatformTimer.h>
#include <OxFoundation/EventLoop.h>
#include <OxUtils/Logging.h>

namespace OxFoundation {

Timer::Timer()
{
    EventLoop* loop = EventLoop::instance();
    if (loop && loop->platformEventLoop())
        m_platformTimer = loop->platformEventLoop()->createPlatformTimer(this);
    else
        OX_WARN(spdlog::default_logger(), "OxFoundation::Timer::Timer",
                "No event loop on this thread; the timer will never fire");
}

// Defined here because the unique_ptr member needs the complete AbstractPlatformTimer.
Timer::~Timer() = default;

} // namespace OxFoundation
