#pragma once

#include <bindings/GenerationalIndexArray.h>

#include <memory>

namespace OxBindings {
class ConnectionHandle;
}

namespace OxBindings::Private {

// What a ConnectionHandle needs of a signal's implementation, independent of its argument types.
class SignalImplBase : public std::enable_shared_from_this<SignalImplBase>
{
public:
    virtual ~SignalImplBase() = default;

    virtual void disconnect(const ConnectionHandle& handle) = 0;
    // Returns the blocked state the connection had before.
    virtual bool blockConnection(const GenerationalIndex& id, bool blocked) = 0;
    virtual bool isConnectionActive(const GenerationalIndex& id) const = 0;
    virtual bool isConnectionBlocked(const GenerationalIndex& id) const = 0;
};

} // namespace OxBindings::Private
