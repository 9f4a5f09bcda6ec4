/*
 * Holds the per-target blend settings as an observable value.
 */
#pragma once

#include <OxGpu/GraphicsPipelineOptions.h>
#include <bindings/Property.h>
#include <bindings/Signal.h>

#include <vector>

namespace Lumora {

struct ColorBlendStateOptions
{
    std::vector<OxGpu::RenderTargetOptions> attachments;
};

// How each colour target of a draw is written and blended.
class ColorBlendState
{
public:
    explicit ColorBlendState(ColorBlendStateOptions options = {});
    ColorBlendState(const ColorBlendState& other);
    ColorBlendState& operator=(const ColorBlendState& other);

    // Compares the attachments alone; listeners do not affect equality.
    bool operator==(const ColorBlendState& other) const { return attachments.get() == other.attachments.get(); }

    // Replace the whole vector to change one target, so that the write passes through the property
    // and is announced.
    OxBindings::Property<std::vector<OxGpu::RenderTargetOptions>> attachments;

    OxBindings::Signal<ColorBlendState*> changed;
};

} // namespace Lumora
