/*
 * Declares an observable sample count whose copies and comparisons involve the value alone, not
 * the listeners.
 */
#pragma once

#include <Lumora/gui/render/SamplesCount.h>
#include <bindings/Property.h>
#include <bindings/Signal.h>

namespace Lumora {

struct MultisampleStateOptions
{
    SamplesCount samples{SamplesCount::Samples1};
};

// How many samples a draw takes per pixel.
class MultisampleState
{
public:
    explicit MultisampleState(MultisampleStateOptions options = {});
    MultisampleState(const MultisampleState& other);
    MultisampleState& operator=(const MultisampleState& other);

    bool operator==(const MultisampleState& other) const { return samples.get() == other.samples.get(); }

    OxBindings::Property<SamplesCount> samples;

    // Carries the address of the state whose count changed; assigning to a state keeps its
    // listeners.
    OxBindings::Signal<MultisampleState*> changed;
};

} // namespace Lumora
