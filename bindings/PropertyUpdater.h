#pragma once

#include <functional>

namespace OxBindings {

// The source of a bound property's values. The property owns it, gives it an update function
// through which new values arrive, and asks it for its current value when it is installed.
template<typename T>
class PropertyUpdater
{
public:
    virtual ~PropertyUpdater() = default;
    virtual void setUpdateFunction(const std::function<void(T&&)>& updateFunction) = 0;
    virtual T get() const = 0;
};

} // namespace OxBindings
