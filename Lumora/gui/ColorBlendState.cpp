/*
 * Relays attachment edits to `changed` and copies by value. Copies take over the attachments but
 * not the listeners, since each object connects its own signal.
 */
#include "ColorBlendState.h"

namespace Lumora {

ColorBlendState::ColorBlendState(ColorBlendStateOptions options) : attachments(std::move(options.attachments))
{
    attachments.valueChanged().connect([this](const auto&) { changed.emit(this); });
}

ColorBlendState::ColorBlendState(const ColorBlendState& other) : ColorBlendState()
{
    *this = other;
}

ColorBlendState& ColorBlendState::operator=(const ColorBlendState& other)
{
    if (this != &other)
        attachments.set(other.attachments.get());
    return *this;
}

} // namespace Lumora
