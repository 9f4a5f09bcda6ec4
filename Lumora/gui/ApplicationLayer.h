#pragma once

#include <OxFoundation/Object.h>

namespace Lumora {

class AspectEngine;
class Entity;

// The application's own per-frame and per-event code. The engine hands every event it sees to
// its layers (last-added first) and runs their processFrame before the aspects.
class ApplicationLayer : public OxFoundation::Object
{
public:
    ApplicationLayer();
    ~ApplicationLayer() override;

    virtual void onAttached() {}
    virtual void onDetached() {}
    virtual void rootEntityAboutToChange(Entity* oldRoot, Entity* newRoot);
    // The old root has been deleted by now: compare its address, never dereference it.
    virtual void rootEntityChanged(Entity* oldRoot, Entity* newRoot);
    virtual void processFrame() {}

    // Set by AspectEngine::addApplicationLayer, cleared when the layer is detached.
    AspectEngine* engine = nullptr;
};

} // namespace Lumora
