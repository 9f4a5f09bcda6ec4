/*
 * Holds the sample count in an observable property and passes its changes on as the state's own
 * signal.
 */
#include "MultisampleState.h"

namespace Lumora {

MultisampleState::MultisampleState(MultisampleStateOptions options) : samples(options.samples)
{
    samples.valueChanged().connect([this](const SamplesCount&) { changed.emit(this); });
}

// Delegates first, so the copy announces through its own connection.
MultisampleState::MultisampleState(const MultisampleState& other) : MultisampleState()
{
    *this = other;
}

MultisampleState& MultisampleState::operator=(const MultisampleState& other)
{
    if (this != &other)
        samples.set(other.samples.get());
    return *this;
}

} // namespace Lumora
