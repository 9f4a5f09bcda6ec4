#include "PresentationClock.h"

namespace tvk::lumora {

void PresentationClock::referenceFirstPicture(double ptsMs, double nowMs)
{
    m_referenced = true;
    m_basePtsMs = ptsMs;
    m_baseClockMs = nowMs;
    m_lastShownPtsMs = 0.0;
    m_showing = false;
}

void PresentationClock::referenceSeekPicture(double ptsMs, double elapsedMs, bool paused)
{
    m_referenced = true;
    m_baseClockMs = elapsedMs;
    m_basePtsMs = ptsMs;
    m_lastShownPtsMs = ptsMs;
    m_showing = true;
    if (paused)
        m_pauseStartMs = elapsedMs;
    m_pausedTotalMs = 0.0;
}

PresentationClock::Decision PresentationClock::decide(double ptsMs, std::size_t queued, double nowMs) const
{
    if (m_paused && m_showing)
        return {Step::Wait, 0.0, false};
    // Older than the picture on screen: left behind by a seek or out of order.
    if (m_lastShownPtsMs > ptsMs)
        return {Step::Drop, 0.0, false};
    const double due = ptsMs - m_basePtsMs + m_baseClockMs - nowMs;
    // The last queued picture is never dropped for lateness: something must reach the screen.
    if (queued > 1 && due < dropLateMs)
        return {Step::Drop, due, false};
    if (due > showWithinMs)
        return {Step::Wait, due, false};
    return {Step::Show, due, due < reportLateMs};
}

double PresentationClock::pauseEnded(double elapsedMs)
{
    const double duration = elapsedMs - m_pauseStartMs;
    m_pausedTotalMs += duration;
    m_paused = false;
    return duration;
}

} // namespace tvk::lumora
