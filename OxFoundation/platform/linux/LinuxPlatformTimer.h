#pragma once

#include <OxFoundation/AbstractPlatformTimer.h>

#include <bindings/ScopedConnection.h>

#include <chrono>

namespace OxFoundation {

class LinuxPlatformEventLoop;
class Timer;

// Backs a Timer with a timerfd polled by the calling thread's platform event loop. Armed while
// the timer's `running` is true; a new `interval` while running re-arms the same descriptor.
class LinuxPlatformTimer : public AbstractPlatformTimer
{
public:
    explicit LinuxPlatformTimer(Timer* timer);
    ~LinuxPlatformTimer() override;

    // Periods are whole milliseconds, at least 1 (a zero period would disarm a timerfd). Needs an
    // event loop on the calling thread; without one it logs and does nothing.
    void arm(std::chrono::microseconds interval);
    void disarm();

    // Emits the timer's `timeout`; called by the loop when the descriptor expires.
    void fire();
    // Called by the loop's destructor: the descriptor is no longer polled.
    void forgetLoop() { m_loop = nullptr; }

    // The timerfd descriptor, -1 while not armed.
    int timerId() const { return m_timerId; }
    // The armed period in milliseconds, 0 while not armed.
    long periodMilliseconds() const;

private:
    Timer* m_timer;
    OxBindings::ScopedConnection m_runningConnection;
    OxBindings::ScopedConnection m_intervalConnection;
    int m_timerId = -1;
    // The loop that polls m_timerId; descriptors stay with the loop that armed them.
    LinuxPlatformEventLoop* m_loop = nullptr;
};

} // namespace OxFoundation
