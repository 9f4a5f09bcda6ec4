#pragma once

#include <cstddef>

namespace tvk::lumora {

// Decides when decoded video pictures are shown. The clock is referenced to one picture (its
// timestamp and the clock reading it was shown at); every later picture is due when the clock has
// advanced as far as its timestamp. The clock stands still during a pause, which holds the picture
// on screen; when the pause ends it is taken off the clock, so playing goes on from that picture.
// All times are in milliseconds; "elapsed" is the renderer's running clock, "now" that reading
// with pauses taken off.
class PresentationClock
{
public:
    // A picture more than this late is dropped while a later one is queued.
    static constexpr double dropLateMs = -60.0;
    // A picture due within this is shown now (about one frame at 60 Hz).
    static constexpr double showWithinMs = 16.0;
    // Showing a picture more than this late is worth a log line.
    static constexpr double reportLateMs = -100.0;

    enum class Step
    {
        Drop, // pop it and look at the next
        Wait, // leave it queued; the picture on screen stays
        Show, // upload it
    };
    struct Decision
    {
        Step step = Step::Wait;
        double dueMs = 0.0; // negative when late
        bool reportLate = false;
    };

    double now(double elapsedMs) const { return (m_paused ? m_pauseStartMs : elapsedMs) - m_pausedTotalMs; }

    bool isReferenced() const { return m_referenced; }
    // The first picture of a video: due at once, whatever its timestamp.
    void referenceFirstPicture(double ptsMs, double nowMs);
    // The first picture after a seek is shown at once and restarts the clock with it; the pause
    // bookkeeping starts again, with a running pause counted from here.
    void referenceSeekPicture(double ptsMs, double elapsedMs, bool paused);
    // What to do with the earliest queued picture, `queued` pictures being in the queue. During a
    // pause every picture waits, except the first one of a video opened in the pause.
    Decision decide(double ptsMs, std::size_t queued, double nowMs) const;
    void shown(double ptsMs)
    {
        m_lastShownPtsMs = ptsMs;
        m_showing = true;
    }

    void pauseStarted(double elapsedMs)
    {
        m_pauseStartMs = elapsedMs;
        m_paused = true;
    }
    // Takes the pause off the clock and returns its length.
    double pauseEnded(double elapsedMs);

    // A new decoding run: nothing referenced, no pauses.
    void reset() { *this = PresentationClock{}; }

    double pausedTotalMs() const { return m_pausedTotalMs; }
    double lastShownPtsMs() const { return m_lastShownPtsMs; }

private:
    bool m_referenced = false;
    bool m_showing = false; // a picture has been shown since the reference
    bool m_paused = false;
    double m_basePtsMs = 0.0;
    double m_baseClockMs = 0.0;
    double m_lastShownPtsMs = 0.0;
    double m_pauseStartMs = 0.0;
    double m_pausedTotalMs = 0.0;
};

} // namespace tvk::lumora
