#pragma once

#include <OxGui/CursorPosition.h>

#include <OxFoundation/EventReceiver.h>

#include <bindings/Property.h>

#include <cstdint>
#include <string>

namespace OxGui {

// A GUI window as its platform window sees it: the title and client size it is created with,
// its visibility, and the cursor position that cursor-disabled mode moves from. Its platform
// window sends it the input events.
class Window : public OxFoundation::EventReceiver
{
public:
    OxBindings::Property<std::string> title;
    // Set to false when the platform asks to close the window; must not be bound.
    OxBindings::Property<bool> visible{false};
    OxBindings::Property<uint32_t> width{0};
    OxBindings::Property<uint32_t> height{0};
    // Follows the reported mouse moves, so relative motion in cursor-disabled mode accumulates.
    CursorPosition cursorPosition;

    void event(OxFoundation::EventReceiver* target, OxFoundation::Event* event) override;
};

} // namespace OxGui
