#pragma once

#include <OxFoundation/Event.h>

#include <cstdint>
#include <string>
#include <utility>

namespace OxGui {

// Typed text, UTF-8.
class TextInputEvent : public OxFoundation::Event
{
public:
    explicit TextInputEvent(std::string text) : Event(Type::TextInput), text(std::move(text)) {}

    std::string text;
};

} // namespace OxGui
