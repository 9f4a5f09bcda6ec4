#pragma once

#include <OxFoundation/Object.h>
#include <bindings/Property.h>
#include <bindings/Signal.h>

#include <memory>

namespace Lumora {

class AbstractOverlayRenderer;
class Renderer;

// Something drawn over the final picture of the stereo forward algorithm, such as a status
// window. This half lives in the object tree and receives input events; the algorithm makes
// the GPU half with createRenderer.
class AbstractOverlay : public OxFoundation::Object
{
public:
    AbstractOverlay();
    ~AbstractOverlay() override;

    virtual std::unique_ptr<AbstractOverlayRenderer> createRenderer(Renderer* renderer) = 0;

    // A disabled overlay is not drawn.
    OxBindings::Property<bool> enabled{true};
    // Emitted with the overlay itself first thing in its destruction.
    OxBindings::Signal<AbstractOverlay*> aboutToBeDestroyed;
};

} // namespace Lumora
