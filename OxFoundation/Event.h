#pragma once

#include <cstdint>

namespace OxFoundation {

// A small polymorphic event record. A sender keeps a sent event on its stack; a posted event
// belongs to the event loop from postEvent until it is delivered or its receiver is destroyed.
class Event
{
public:
    // Shared by every library of the system.
    enum Type : std::uint16_t
    {
        None = 1,
        Posted = 2,
        Notifier = 3,
        Quit = 4,
        Resize = 5,
        MousePress = 6,
        MouseRelease = 7,
        MouseMove = 9,
        MouseWheel = 10,
        KeyPress = 11,
        KeyRelease = 12,
        TextInput = 13,
        Update = 14,
        DeferredDelete = 15,
        UserType = 4096,
    };

    enum Flag : std::uint8_t
    {
        Accepted = 2,
    };

    explicit Event(std::uint16_t eventType) : type(eventType) {}
    Event(const Event&) = default;
    Event& operator=(const Event&) = default;
    virtual ~Event() = default;

    bool isAccepted() const { return (flags & Accepted) != 0; }
    void setAccepted(bool accepted)
    {
        flags = accepted ? static_cast<std::uint8_t>(flags | Accepted)
                         : static_cast<std::uint8_t>(flags & ~Accepted);
    }

    std::uint16_t type;
    // Only the Accepted bit is used; every event starts with all bits clear.
    std::uint8_t flags = 0;
};

} // namespace OxFoundation
