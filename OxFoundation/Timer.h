#pragma once

#include <OxFoundation/Object.h>

#include <bindings/Property.h>
#include <bindings/Signal.h>

#include <chrono>
#include <memory>

namespace OxFoundation {

class AbstractPlatformTimer;

// A repeating timer served by the platform event loop of the thread that makes it: while
// `running` is true, `timeout` is emitted every `interval` when that loop dispatches it.
class Timer : public Object
{
public:
    Timer();
    ~Timer() override;

    OxBindings::Signal<> timeout;
    OxBindings::Property<bool> running{false};
    OxBindings::Property<std::chrono::microseconds> interval{std::chrono::microseconds(0)};

    // Null when the timer was made on a thread without an event loop.
    AbstractPlatformTimer* platformTimer() const { return m_platformTimer.get(); }

private:
    // Declared last, destroyed first: it holds a plain pointer to this timer.
    std::unique_ptr<AbstractPlatformTimer> m_platformTimer;
};

} // namespace OxFoundation
