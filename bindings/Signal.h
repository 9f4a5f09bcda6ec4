#pragma once

#include <bindings/ConnectionEvaluator.h>
#include <bindings/ConnectionHandle.h>
#include <bindings/GenerationalIndexArray.h>
#include <bindings/SignalImplBase.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>

// Qt defines `emit` as an empty macro unless QT_NO_KEYWORDS is set; keep this header usable after
// Qt's headers. Code that calls Signal::emit next to Qt needs QT_NO_KEYWORDS (and Q_EMIT).
#pragma push_macro("emit")
#undef emit

namespace OxBindings {

namespace Private {

// One connection of a signal with arguments Args.
template<typename... Args>
struct Connection
{
    std::function<void(Args...)> slot;
    // Receives the handle of its own connection first; set instead of slot.
    std::function<void(ConnectionHandle&, Args...)> slotReflective;
    // Set for deferred connections only.
    std::weak_ptr<ConnectionEvaluator> connectionEvaluator;
    bool blocked = false;
    // Disconnected while the signal emits; removed when that emit ends.
    bool toBeDisconnected = false;
};

} // namespace Private

// A list of slots called synchronously, in connection order, by emit. Not thread-safe: a signal
// and its handles belong to one thread.
//
// A signal nobody connects to allocates nothing: its implementation is made on the first connect.
// Connecting counts as a read, so signals of const owners can be connected to.
template<typename... Args>
class Signal
{
public:
    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    // Handles taken before the move keep working: they refer to the implementation, which moves.
    Signal(Signal&& other) noexcept : m_impl(std::move(other.m_impl)) {}
    // The implementation held before is released without disconnecting, so handles of its
    // connections simply become inactive once nothing else holds it. Its deferred invocations
    // still queued are dropped, as a disconnect would: their signal is gone.
    Signal& operator=(Signal&& other) noexcept
    {
        if (this != &other) {
            if (m_impl)
                m_impl->dropQueuedInvocations();
            releaseImpl();
            m_impl = std::move(other.m_impl);
        }
        return *this;
    }

    ~Signal()
    {
        if (m_impl)
            m_impl->disconnectAll();
        releaseImpl();
    }

    // Connects any callable that accepts the signal's arguments, or that takes no arguments at all.
    template<typename Slot>
        requires std::invocable<Slot&, Args...> || std::invocable<Slot&>
    ConnectionHandle connect(Slot&& slot) const
    {
        auto& impl = ensureImpl();
        const auto id = impl.connect(toSlot(std::forward<Slot>(slot)));
        return ConnectionHandle(m_impl, id);
    }

    // Connects a member function of object; its parameters need only accept the signal's arguments.
    template<typename MemberFunction, typename Object>
        requires std::is_member_function_pointer_v<MemberFunction> &&
                 std::invocable<MemberFunction, Object*, Args...>
    ConnectionHandle connect(MemberFunction memberFunction, Object* object) const
    {
        return connect([memberFunction, object](Args... args) {
            std::invoke(memberFunction, object, std::forward<Args>(args)...);
        });
    }

    // Connects a slot that receives the handle of its own connection before the arguments, for
    // instance to disconnect itself.
    template<typename Slot>
        requires std::invocable<Slot&, ConnectionHandle&, Args...>
    ConnectionHandle connectReflective(Slot&& slot) const
    {
        auto& impl = ensureImpl();
        const auto id = impl.connectReflective(std::forward<Slot>(slot));
        return ConnectionHandle(m_impl, id);
    }

    // Connects a slot that runs later, in the evaluator's evaluateDeferredConnections, with copies
    // of the emitted arguments. Emits reaching it after the evaluator is gone are dropped.
    template<typename Slot>
        requires std::invocable<Slot&, std::decay_t<Args>&...> || std::invocable<Slot&>
    ConnectionHandle connectDeferred(const std::shared_ptr<ConnectionEvaluator>& evaluator, Slot&& slot) const
    {
        auto& impl = ensureImpl();
        return impl.connectDeferred(evaluator, toDeferredSlot(std::forward<Slot>(slot)));
    }

    // Calls every connected slot with the arguments. Throws std::runtime_error when called from one
    // of this signal's own slots; an exception of a slot ends the emit and reaches the caller.
    void emit(Args... args) const
    {
        if (m_impl)
            m_impl->emit(args...);
    }

    // Disconnects every connection (while emitting: when the emit ends).
    void disconnectAll() const
    {
        if (m_impl)
            m_impl->disconnectAll();
    }

private:
    using SlotFunction = std::function<void(Args...)>;

    class Impl final : public Private::SignalImplBase
    {
    public:
        Private::GenerationalIndex connect(SlotFunction&& slot)
        {
            Private::Connection<Args...> connection;
            connection.slot = std::move(slot);
            return connections.insert(std::move(connection));
        }

        template<typename Slot>
        Private::GenerationalIndex connectReflective(Slot&& slot)
        {
            Private::Connection<Args...> connection;
            connection.slotReflective = std::forward<Slot>(slot);
            return connections.insert(std::move(connection));
        }

        // The queuing slot needs the handle of its own connection, so it is stored after insertion.
        template<typename Invoke>
        ConnectionHandle connectDeferred(const std::shared_ptr<ConnectionEvaluator>& evaluator, Invoke&& invoke)
        {
            Private::Connection<Args...> connection;
            connection.connectionEvaluator = evaluator;
            const auto id = connections.insert(std::move(connection));
            ConnectionHandle handle(weak_from_this(), id);
            std::weak_ptr<ConnectionEvaluator> weakEvaluator = evaluator;
            connections.get(id)->slot = [handle, weakEvaluator, invoke = std::forward<Invoke>(invoke)](Args... args) {
                if (auto evaluator = weakEvaluator.lock())
                    evaluator->enqueue(handle, invoke(args...));
            };
            return handle;
        }

        void emit(Args... args)
        {
            if (isEmitting)
                throw std::runtime_error("Signal is already emitting, nested emits are not supported!");
            isEmitting = true;
            struct EndOfEmit
            {
                Impl& impl;
                ~EndOfEmit()
                {
                    impl.endEmit();
                    // Last: frees the implementation when its signal went away during the emit.
                    const auto orphaned = std::move(impl.keepAliveWhileEmitting);
                }
            } endOfEmit{*this};

            const uint32_t count = connections.entriesSize();
            for (uint32_t i = 0; i < count; ++i) {
                // Records keep their address while the array grows, so the running slot stays valid
                // even when it connects to this signal.
                auto* connection = connections.valueAtEntry(i);
                if (!connection || connection->blocked)
                    continue;
                if (connection->slotReflective) {
                    ConnectionHandle handle(weak_from_this(), connections.indexAtEntry(i));
                    connection->slotReflective(handle, args...);
                } else if (connection->slot) {
                    connection->slot(args...);
                }
            }
        }

        // Set when the signal lets go of its implementation during an emit; the emit ends first.
        std::shared_ptr<Impl> keepAliveWhileEmitting;

        void disconnectAll()
        {
            const auto self = shared_from_this();
            const uint32_t count = connections.entriesSize();
            for (uint32_t i = 0; i < count; ++i) {
                if (const auto id = connections.indexAtEntry(i))
                    disconnect(ConnectionHandle(self, *id));
            }
        }

        void dropQueuedInvocations()
        {
            const auto self = shared_from_this();
            const uint32_t count = connections.entriesSize();
            for (uint32_t i = 0; i < count; ++i) {
                const auto id = connections.indexAtEntry(i);
                if (!id)
                    continue;
                if (auto evaluator = connections.get(*id)->connectionEvaluator.lock())
                    evaluator->dequeueConnection(ConnectionHandle(self, *id));
            }
        }

        void disconnect(const ConnectionHandle& handle) override
        {
            const auto& id = handle.id();
            if (!id)
                return;
            auto* connection = connections.get(*id);
            if (!connection)
                return;
            if (isEmitting) {
                connection->toBeDisconnected = true;
                disconnectPending = true;
                return;
            }
            if (auto evaluator = connection->connectionEvaluator.lock())
                evaluator->dequeueConnection(handle);
            connections.erase(*id);
        }

        bool blockConnection(const Private::GenerationalIndex& id, bool blocked) override
        {
            auto& connection = activeConnection(id);
            return std::exchange(connection.blocked, blocked);
        }

        bool isConnectionActive(const Private::GenerationalIndex& id) const override
        {
            return connections.get(id) != nullptr;
        }

        bool isConnectionBlocked(const Private::GenerationalIndex& id) const override
        {
            return const_cast<Impl*>(this)->activeConnection(id).blocked;
        }

    private:
        Private::Connection<Args...>& activeConnection(const Private::GenerationalIndex& id)
        {
            auto* connection = connections.get(id);
            if (!connection)
                throw std::out_of_range(
                    "Provided ConnectionHandle does not match any connection\nLikely the connection was deleted before!");
            return *connection;
        }

        void endEmit()
        {
            isEmitting = false;
            if (!disconnectPending)
                return;
            disconnectPending = false;
            const auto self = shared_from_this();
            const uint32_t count = connections.entriesSize();
            for (uint32_t i = 0; i < count; ++i) {
                const auto id = connections.indexAtEntry(i);
                if (id && connections.get(*id)->toBeDisconnected)
                    disconnect(ConnectionHandle(self, *id));
            }
        }

        friend class Signal;

        Private::GenerationalIndexArray<Private::Connection<Args...>> connections;
        bool isEmitting = false;
        bool disconnectPending = false;
    };

    // A slot may destroy or overwrite the signal while it emits; the running emit keeps the
    // implementation until it ends.
    void releaseImpl()
    {
        if (m_impl && m_impl->isEmitting)
            m_impl->keepAliveWhileEmitting = std::move(m_impl);
        m_impl.reset();
    }

    template<typename Slot>
    static SlotFunction toSlot(Slot&& slot)
    {
        if constexpr (std::is_invocable_v<Slot&, Args...>)
            return SlotFunction(std::forward<Slot>(slot));
        else
            return [slot = std::forward<Slot>(slot)](Args...) mutable { slot(); };
    }

    // Turns a slot into a function that, at emit time, packs copies of the arguments into an
    // invocation for the evaluator.
    template<typename Slot>
    static auto toDeferredSlot(Slot&& slot)
    {
        auto shared = std::make_shared<std::decay_t<Slot>>(std::forward<Slot>(slot));
        return [shared](Args... args) -> std::function<void()> {
            return [shared, copies = std::tuple<std::decay_t<Args>...>(args...)]() mutable {
                if constexpr (std::is_invocable_v<std::decay_t<Slot>&, std::decay_t<Args>&...>)
                    std::apply(*shared, copies);
                else
                    (*shared)();
            };
        };
    }

    Impl& ensureImpl() const
    {
        if (!m_impl)
            m_impl = std::make_shared<Impl>();
        return *m_impl;
    }

    mutable std::shared_ptr<Impl> m_impl;
};

} // namespace OxBindings

#pragma pop_macro("emit")
