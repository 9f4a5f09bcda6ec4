#pragma once

#include <chrono>
#include <cstdint>

namespace OxUtils {

// A steady-clock stopwatch, started at construction.
class Stopwatch
{
public:
    using Clock = std::chrono::steady_clock;

    Stopwatch();

    void start();
    std::int64_t elapsedNanoseconds() const;
    // Whole milliseconds, truncated.
    std::int64_t elapsedMilliseconds() const;
    // The nanoseconds elapsed so far; then starts again from a fresh reading of the clock.
    std::int64_t restart();

private:
    Clock::time_point m_start;
};

} // namespace OxUtils
