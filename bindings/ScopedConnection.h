/*
 * Move-only guard that ties a slot's connection to the lifetime of the object holding it.
 */
#pragma once

#include <bindings/ConnectionHandle.h>

#include <utility>

namespace OxBindings {

// Owns one connection: disconnects it when destroyed or given another handle.
class ScopedConnection
{
public:
    ScopedConnection() = default;
    ScopedConnection(ConnectionHandle&& handle) : m_handle(std::move(handle)) {}
    ScopedConnection(ScopedConnection&& other) noexcept : m_handle(std::move(other.m_handle)) {}
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;

    ScopedConnection& operator=(ConnectionHandle&& handle)
    {
        // Taken into a local before the disconnect, which can destroy the old slot and its
        // captures, perhaps the source handle among them.
        ConnectionHandle incoming = std::move(handle);
        m_handle.disconnect();
        m_handle = std::move(incoming);
        return *this;
    }

    ScopedConnection& operator=(ScopedConnection&& other) noexcept
    {
        if (this != &other)
            *this = std::move(other.m_handle);
        return *this;
    }

    // While the signal is emitting this only marks the connection, so the slot may still be called
    // until that emit ends.
    ~ScopedConnection() { m_handle.disconnect(); }

    const ConnectionHandle& handle() const { return m_handle; }

private:
    ConnectionHandle m_handle;
};

} // namespace OxBindings
