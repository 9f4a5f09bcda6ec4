#pragma once

#include <OxFoundation/AbstractPlatformEventLoop.h>
#include <OxFoundation/AbstractPlatformTimer.h>

#include <atomic>
#include <vector>

// A platform loop that records what the event loop asks of it and never blocks.
class FakePlatformEventLoop : public OxFoundation::AbstractPlatformEventLoop
{
public:
    void wakeUp() override { ++wakeUps; }
    bool registerNotifier(OxFoundation::SocketNotifier*) override { return false; }
    bool unregisterNotifier(OxFoundation::SocketNotifier*) override { return false; }
    std::unique_ptr<OxFoundation::AbstractPlatformTimer> createPlatformTimer(OxFoundation::Timer*) override
    {
        return nullptr;
    }
    void waitForEvents(std::int32_t timeout) override { waits.push_back(timeout); }

    std::atomic<int> wakeUps = 0;
    std::vector<std::int32_t> waits;
};
