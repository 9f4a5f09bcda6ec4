/*
 * Measures time by keeping one start point on the steady clock and subtracting it from the current
 * reading.
 */
#include <OxUtils/Stopwatch.h>

namespace OxUtils {

Stopwatch::Stopwatch() : m_start(Clock::now()) {}

void Stopwatch::start()
{
    m_start = Clock::now();
}

std::int64_t Stopwatch::elapsedNanoseconds() const
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - m_start).count();
}

std::int64_t Stopwatch::elapsedMilliseconds() const
{
    return elapsedNanoseconds() / 1'000'000;
}

std::int64_t Stopwatch::restart()
{
    // Time between this reading and the next counts in neither lap.
    const std::int64_t elapsed = elapsedNanoseconds();
    m_start = Clock::now();
    return elapsed;
}

} // namespace OxUtils
