#pragma once

namespace OxFoundation {

// The operating-system side of one Timer.
class AbstractPlatformTimer
{
public:
    AbstractPlatformTimer() = default;
    AbstractPlatformTimer(const AbstractPlatformTimer&) = delete;
    AbstractPlatformTimer& operator=(const AbstractPlatformTimer&) = delete;
    virtual ~AbstractPlatformTimer() = default;
};

} // namespace OxFoundation
