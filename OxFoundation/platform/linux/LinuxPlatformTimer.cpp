/*
 * Keeps a timerfd in step with a Timer's `running` and `interval`. Changes to them arm, re-arm or
 * close the descriptor, and the event loop that polls it calls fire on expiry. An m_timerId of -1
 * means not armed.
 */
#include <OxFoundation/platform/linux/LinuxPlatformTimer.h>

#include <OxFoundation/EventLoop.h>
#include <OxFoundation/Timer.h>
#include <OxFoundation/platform/linux/LinuxPlatformEventLoop.h>
#include <OxUtils/Logging.h>

#include <algorithm>
#include <cerrno>
#include <sys/timerfd.h>
#include <unistd.h>

namespace OxFoundation {

LinuxPlatformTimer::LinuxPlatformTimer(Timer* timer) : m_timer(timer)
{
    m_runningConnection = m_timer->running.valueChanged().connect([this](bool running) {
        if (running)
            arm(m_timer->interval.get());
        else
            disarm();
    });
    m_intervalConnection =
        m_timer->interval.valueChanged().connect([this](std::chrono::microseconds interval) {
            // A change while stopped needs no action, as arm gets the current interval when
            // `running` turns true.
            if (m_timer->running.get())
                arm(interval);
        });
}

LinuxPlatformTimer::~LinuxPlatformTimer()
{
    disarm();
}

void LinuxPlatformTimer::arm(std::chrono::microseconds interval)
{
    // Rounds down to whole milliseconds, at least 1, because a zero it_value would disarm the
    // timerfd. 2500 microseconds become 2 ms; 1500000 become 1 s and 500000000 ns.
    const long milliseconds = std::max<long>(1, static_cast<long>(interval.count() / 1000));
    itimerspec period{};
    period.it_interval.tv_sec = milliseconds / 1000;
    period.it_interval.tv_nsec = (milliseconds % 1000) * 1'000'000;
    period.it_value = period.it_interval;

    // Resetting the existing descriptor starts a full new period and keeps its entry in the loop.
    if (m_timerId >= 0) {
        if (::timerfd_settime(m_timerId, 0, &period, nullptr) != 0)
            OX_ERROR(spdlog::default_logger(), "OxFoundation::LinuxPlatformTimer::arm",
                     "Failed to set timer {}. Error = {}", m_timerId, errno);
        return;
    }

    EventLoop* loop = EventLoop::instance();
    auto* platformLoop = loop ? dynamic_cast<LinuxPlatformEventLoop*>(loop->platformEventLoop()) : nullptr;
    if (!platformLoop) {
        OX_WARN(spdlog::default_logger(), "OxFoundation::LinuxPlatformTimer::arm",
                "No event loop on this thread. The timer is not armed");
        return;
    }
    const int timerId = ::timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timerId < 0 || ::timerfd_settime(timerId, 0, &period, nullptr) != 0) {
        OX_ERROR(spdlog::default_logger(), "OxFoundation::LinuxPlatformTimer::arm",
                 "Failed to create timer. Error = {}", errno);
        if (timerId >= 0)
            ::close(timerId);
        return;
    }
    // Set only after both system calls succeeded, so a failed attempt leaves the timer unarmed and
    // a later one starts afresh.
    m_timerId = timerId;
    m_loop = platformLoop;
    m_loop->addTimer(m_timerId, this);
}

void LinuxPlatformTimer::disarm()
{
    if (m_timerId < 0)
        return;
    // Leaves the loop before the close, so the loop does not keep a number the system may hand out
    // again.
    if (m_loop)
        m_loop->removeTimer(m_timerId, this);
    ::close(m_timerId);
    m_timerId = -1;
    m_loop = nullptr;
}

// Nothing is touched after the emit, since a slot may stop or destroy the timer.
void LinuxPlatformTimer::fire()
{
    m_timer->timeout.emit();
}

long LinuxPlatformTimer::periodMilliseconds() const
{
    itimerspec period{};
    if (m_timerId < 0 || ::timerfd_gettime(m_timerId, &period) != 0)
        return 0;
    return period.it_interval.tv_sec * 1000 + period.it_interval.tv_nsec / 1'000'000;
}

} // namespace OxFoundation
