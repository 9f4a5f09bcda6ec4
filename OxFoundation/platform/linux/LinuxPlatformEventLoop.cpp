/*
 * Turns poll() readiness into timer callbacks and notifier events, at most one per waitForEvents
 * call. Registration records who is told in m_notifiers and what is polled in m_selectedEvents,
 * while armed timers enter themselves in m_timers. takeMessage polls those descriptors and picks
 * one message; dispatch then fires the timer or sends a NotifierEvent through the postman. The
 * maps hold plain pointers, so notifiers and timers must be taken out before they die.
 */
#include <OxFoundation/platform/linux/LinuxPlatformEventLoop.h>

#include <OxFoundation/ConnectionEvaluator.h>
#include <OxFoundation/NotifierEvent.h>
#include <OxFoundation/Postman.h>
#include <OxFoundation/SocketNotifier.h>
#include <OxFoundation/platform/linux/LinuxPlatformTimer.h>
#include <OxUtils/Logging.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace OxFoundation {

namespace {

constexpr short readEvents = POLLIN;
constexpr short writeEvents = POLLOUT;
constexpr short exceptionEvents = POLLPRI;

short eventsFor(int notifierType)
{
    switch (notifierType) {
    case SocketNotifier::Read:
        return readEvents;
    case SocketNotifier::Write:
        return writeEvents;
    default:
        return exceptionEvents;
    }
}

// Reading SO_ERROR also clears the pending error in the kernel. When the query itself fails, as on
// a descriptor that is not a socket, its errno is the result.
int pendingSocketError(int socket)
{
    int error = 0;
    socklen_t length = sizeof(error);
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}

} // namespace

LinuxPlatformEventLoop::LinuxPlatformEventLoop(int (*createWakeUpEvent)())
{
    m_wakeUpEvent = createWakeUpEvent ? createWakeUpEvent() : ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeUpEvent < 0)
        OX_CRITICAL(spdlog::default_logger(), "OxFoundation::LinuxPlatformEventLoop::LinuxPlatformEventLoop",
                    "Failed to create wake up event");
}

LinuxPlatformEventLoop::~LinuxPlatformEventLoop()
{
    // Another thread may be queuing a deferred invocation right now; stop it from waking us.
    connectionEvaluator()->clearPlatformEventLoop();
    // Timers may outlive the loop, and their disarm calls removeTimer through the pointer they
    // keep to it.
    for (auto& [timerId, timer] : m_timers)
        timer->forgetLoop();
    if (m_wakeUpEvent >= 0)
        ::close(m_wakeUpEvent);
}

void LinuxPlatformEventLoop::wakeUp()
{
    if (m_wakeUpEvent < 0)
        return;
    // Adds 1 to the eventfd counter: three calls before a wait leave 3, and the single read in
    // waitForEvents takes it back to 0.
    if (::eventfd_write(m_wakeUpEvent, 1) != 0)
        OX_CRITICAL(spdlog::default_logger(), "OxFoundation::LinuxPlatformEventLoop::wakeUp",
                    "Failed to signal wake up event");
}

bool LinuxPlatformEventLoop::registerNotifier(SocketNotifier* notifier)
{
    if (!notifier)
        return false;
    const std::int32_t socket = notifier->socket();
    if (socket < 0) {
        OX_WARN(spdlog::default_logger(), "OxFoundation::LinuxPlatformEventLoop::registerNotifier",
                "Attempting to register invalid notifier socket = {}", socket);
        return false;
    }
    // Creates an entry of three null slots for a new socket. A taken slot means the entry existed
    // before, so the early return leaves no empty entry behind.
    Notifiers& notifiers = m_notifiers[socket];
    if (notifiers[notifier->type()])
        return false;

    const Notifiers previous = notifiers;
    notifiers[notifier->type()] = notifier;
    if (selectSocketEvents(socket, notifiers))
        return true;

    // For a new socket `previous` is all null, so this drops its selection and the entry is erased
    // below; otherwise the earlier notifiers keep their slots.
    selectSocketEvents(socket, previous);
    notifiers = previous;
    if (std::all_of(notifiers.begin(), notifiers.end(), [](SocketNotifier* entry) { return !entry; }))
        m_notifiers.erase(socket);
    return false;
}

bool LinuxPlatformEventLoop::unregisterNotifier(SocketNotifier* notifier)
{
    if (!notifier)
        return false;
    const auto entry = m_notifiers.find(notifier->socket());
    // Only the notifier that holds the slot may clear it.
    if (entry == m_notifiers.end() || entry->second[notifier->type()] != notifier)
        return false;
    Notifiers& notifiers = entry->second;
    notifiers[notifier->type()] = nullptr;
    // Rebuilds the mask from the slots left: with Read and Write registered, dropping Write leaves
    // POLLIN alone.
    selectSocketEvents(entry->first, notifiers);
    if (std::all_of(notifiers.begin(), notifiers.end(), [](SocketNotifier* slot) { return !slot; }))
        m_notifiers.erase(entry);
    return true;
}

bool LinuxPlatformEventLoop::selectSocketEvents(std::int32_t socket, const Notifiers& notifiers)
{
    short events = 0;
    for (int type = 0; type < 3; ++type) {
        if (notifiers[type])
            events = static_cast<short>(events | eventsFor(type));
    }
    // Handled before the descriptor check, so the last notifier of a socket can be unregistered
    // even after the socket was closed.
    if (events == 0) {
        m_selectedEvents.erase(socket);
        return true;
    }
    // F_GETFD changes nothing and fails on a descriptor that is not open, which poll() would
    // otherwise report as POLLNVAL on every turn.
    if (::fcntl(socket, F_GETFD) == -1) {
        OX_ERROR(spdlog::default_logger(), "OxFoundation::LinuxPlatformEventLoop::selectSocketEvents",
                 "Failed to register notifier for socket = {}. Error = {}", socket, errno);
        return false;
    }
    m_selectedEvents[socket] = events;
    return true;
}

short LinuxPlatformEventLoop::socketEvents(std::int32_t socket) const
{
    const auto entry = m_selectedEvents.find(socket);
    return entry == m_selectedEvents.end() ? 0 : entry->second;
}

std::unique_ptr<AbstractPlatformTimer> LinuxPlatformEventLoop::createPlatformTimer(Timer* timer)
{
    return std::make_unique<LinuxPlatformTimer>(timer);
}

void LinuxPlatformEventLoop::addTimer(int timerId, LinuxPlatformTimer* timer)
{
    m_timers[timerId] = timer;
}

void LinuxPlatformEventLoop::removeTimer(int timerId, LinuxPlatformTimer* timer)
{
    const auto entry = m_timers.find(timerId);
    // Descriptor numbers are reused after a close, so the entry goes only if it still belongs to
    // this timer.
    if (entry != m_timers.end() && entry->second == timer)
        m_timers.erase(entry);
}

LinuxPlatformTimer* LinuxPlatformEventLoop::timer(int timerId) const
{
    const auto entry = m_timers.find(timerId);
    return entry == m_timers.end() ? nullptr : entry->second;
}

// Looks without waiting and consumes nothing: what is not picked stays ready for the next call.
// The wake-up event is left out, since it has no message to dispatch.
std::optional<LinuxPlatformEventLoop::Message> LinuxPlatformEventLoop::takeMessage()
{
    std::vector<pollfd> descriptors;
    descriptors.reserve(m_timers.size() + m_selectedEvents.size());
    for (const auto& [timerId, timer] : m_timers)
        descriptors.push_back({timerId, POLLIN, 0});
    for (const auto& [socket, events] : m_selectedEvents)
        descriptors.push_back({socket, events, 0});
    if (descriptors.empty() || ::poll(descriptors.data(), descriptors.size(), 0) <= 0)
        return std::nullopt;

    std::vector<Message> ready;
    for (const pollfd& descriptor : descriptors) {
        if (descriptor.revents == 0)
            continue;
        // Timers and sockets share one descriptor number space, so membership in m_timers tells
        // them apart.
        if (m_timers.count(descriptor.fd)) {
            ready.push_back({descriptor.fd, Message::TimerExpiry});
            continue;
        }
        // poll() reports these flags even when they were not requested. They replace the
        // descriptor's other activity for this turn and lead to handleSocketError.
        if (descriptor.revents & (POLLERR | POLLNVAL)) {
            ready.push_back({descriptor.fd, Message::SocketError});
            continue;
        }
        // A closed peer (POLLHUP) is read activity: the reader sees the end of the stream.
        if (descriptor.revents & (POLLIN | POLLHUP))
            ready.push_back({descriptor.fd, Message::SocketRead});
        if (descriptor.revents & POLLOUT)
            ready.push_back({descriptor.fd, Message::SocketWrite});
        if (descriptor.revents & POLLPRI)
            ready.push_back({descriptor.fd, Message::SocketException});
    }
    if (ready.empty())
        return std::nullopt;
    // Round robin over the keys, which are unique because a kind is below 8. Say socket 5 is
    // readable (40) and writable (41) and timer 7 has expired (60): after 40 comes 41, then 60,
    // then no key is greater and the front, 40, is taken again.
    std::sort(ready.begin(), ready.end(),
              [](const Message& a, const Message& b) { return a.key() < b.key(); });
    const auto next = std::find_if(ready.begin(), ready.end(), [this](const Message& message) {
        return message.key() > m_lastDispatched;
    });
    return next == ready.end() ? ready.front() : *next;
}

void LinuxPlatformEventLoop::waitForEvents(std::int32_t timeout)
{
    // Activity that is already ready goes first; a pending wake-up then stays in the counter and
    // ends a later wait.
    std::optional<Message> message = takeMessage();
    if (!message) {
        std::vector<pollfd> descriptors;
        // Must stay the first entry: the check after poll() reads the wake-up result from
        // descriptors.front().
        if (m_wakeUpEvent >= 0)
            descriptors.push_back({m_wakeUpEvent, POLLIN, 0});
        for (const auto& [timerId, timer] : m_timers)
            descriptors.push_back({timerId, POLLIN, 0});
        for (const auto& [socket, events] : m_selectedEvents)
            descriptors.push_back({socket, events, 0});
        const int result = ::poll(descriptors.data(), descriptors.size(), timeout < 0 ? -1 : timeout);
        if (result > 0 && m_wakeUpEvent >= 0 && (descriptors.front().revents & POLLIN)) {
            // Draining resets the counter; otherwise each later wait would return at once. Socket
            // or timer activity seen by the same poll() is not lost, as it is still ready on the
            // next call.
            eventfd_t count = 0;
            ::eventfd_read(m_wakeUpEvent, &count);
            return;
        }
        // Activity, the timeout or a failed (interrupted) wait: look once more without waiting.
        message = takeMessage();
    }
    if (message)
        dispatch(*message);
}

void LinuxPlatformEventLoop::dispatch(const Message& message)
{
    // Stored before any handler runs, so a handler that re-enters waitForEvents continues the
    // rotation from here.
    m_lastDispatched = message.key();
    switch (message.kind) {
    case Message::TimerExpiry: {
        // The read also resets the timerfd, which would otherwise stay readable. It does not
        // block, and it fails when there is no expiry left to take, in which case the timer does
        // not fire.
        std::uint64_t expirations = 0;
        // Several expiries since the last dispatch fire once, as a coalesced timer message does.
        if (::read(message.descriptor, &expirations, sizeof(expirations)) != sizeof(expirations))
            return;
        if (LinuxPlatformTimer* platformTimer = timer(message.descriptor))
            platformTimer->fire();
        return;
    }
    case Message::SocketError: {
        // A closed descriptor has no socket error to query, so it is reported as EBADF.
        const int error =
            (::fcntl(message.descriptor, F_GETFD) == -1) ? EBADF : pendingSocketError(message.descriptor);
        handleSocketError(message.descriptor, error);
        return;
    }
    // The three remaining kinds have the same values as SocketNotifier::Type, so the kind serves
    // directly as the slot index.
    default:
        handleSocketActivity(message.descriptor, message.kind);
        return;
    }
}

void LinuxPlatformEventLoop::handleSocketError(std::int32_t socket, int error)
{
    OX_WARN(spdlog::default_logger(), "OxFoundation::LinuxPlatformEventLoop::handleSocketError",
            "Error when receiving message on socket {}, Err = {}", socket, error);
}

void LinuxPlatformEventLoop::handleSocketActivity(std::int32_t socket, int notifierType)
{
    if (!postman()) {
        OX_WARN(spdlog::default_logger(), "OxFoundation::LinuxPlatformEventLoop::handleSocketActivity",
                "No postman set. Cannot deliver events");
        return;
    }
    const auto entry = m_notifiers.find(socket);
    if (entry == m_notifiers.end())
        return;
    // The slot may be empty, since a hang-up counts as read activity even when only a write
    // notifier is registered. `entry` is not used after the delivery, because a slot may
    // unregister the notifier and erase it.
    if (SocketNotifier* notifier = entry->second[notifierType]) {
        NotifierEvent event;
        postman()->deliverEvent(notifier, &event);
    }
}

} // namespace OxFoundation
