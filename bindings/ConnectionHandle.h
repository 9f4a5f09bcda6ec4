#pragma once

#include <bindings/SignalImplBase.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace OxBindings {

// Names one connection of a signal. It holds the signal's implementation only weakly, so testing,
// comparing or disconnecting it is safe after the connection or the signal is gone. Copying,
// assigning or destroying a handle never disconnects anything.
class ConnectionHandle
{
public:
    ConnectionHandle() = default;
    ConnectionHandle(std::weak_ptr<Private::SignalImplBase> signalImpl, std::optional<Private::GenerationalIndex> id)
        : m_signalImpl(std::move(signalImpl)), m_id(id)
    {
    }

    ConnectionHandle(const ConnectionHandle&) = default;
    ConnectionHandle& operator=(const ConnectionHandle&) = default;
    // The id stays in the source; only its reference to the signal goes.
    ConnectionHandle(ConnectionHandle&& other) noexcept
        : m_signalImpl(std::exchange(other.m_signalImpl, {})), m_id(other.m_id)
    {
    }
    ConnectionHandle& operator=(ConnectionHandle&& other) noexcept
    {
        if (this != &other) {
            m_signalImpl = std::exchange(other.m_signalImpl, {});
            m_id = other.m_id;
        }
        return *this;
    }

    // The signal's implementation while this connection is alive, null otherwise.
    std::shared_ptr<Private::SignalImplBase> lockSignal() const
    {
        if (!m_id)
            return nullptr;
        auto impl = m_signalImpl.lock();
        if (!impl || !impl->isConnectionActive(*m_id))
            return nullptr;
        return impl;
    }

    bool isActive() const { return lockSignal() != nullptr; }

    // Ends the connection if it is still alive; the handle is inactive afterwards in any case.
    void disconnect()
    {
        if (auto impl = lockSignal())
            impl->disconnect(*this);
        m_signalImpl.reset();
    }

    // Blocks or unblocks the connection and returns whether it was blocked before. Throws
    // std::out_of_range when the connection is gone.
    bool block(bool blocked)
    {
        auto impl = lockedOrThrow();
        return impl->blockConnection(*m_id, blocked);
    }

    bool isBlocked() const { return lockedOrThrow()->isConnectionBlocked(*m_id); }

    const std::optional<Private::GenerationalIndex>& id() const { return m_id; }

    // Handles whose signal is gone are equal only when neither names a connection.
    bool operator==(const ConnectionHandle& other) const
    {
        const auto impl = m_signalImpl.lock();
        const auto otherImpl = other.m_signalImpl.lock();
        if (impl && otherImpl)
            return impl == otherImpl && m_id == other.m_id;
        return !impl && !otherImpl && !m_id && !other.m_id;
    }

private:
    std::shared_ptr<Private::SignalImplBase> lockedOrThrow() const
    {
        auto impl = m_id ? m_signalImpl.lock() : nullptr;
        if (!impl)
            throw std::out_of_range(
                "Provided ConnectionHandle does not match any connection\nLikely the connection was deleted before!");
        return impl;
    }

    std::weak_ptr<Private::SignalImplBase> m_signalImpl;
    std::optional<Private::GenerationalIndex> m_id;
};

} // namespace OxBindings
