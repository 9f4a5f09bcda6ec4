#pragma once

#include <OxFoundation/Object.h>

namespace Lumora {

class AspectEngine;
class Entity;

// A subsystem that acts on the scene once per frame (spatial, render). The engine owns its
// aspects and calls them in registration order, after the application layers.
class Aspect : public OxFoundation::Object
{
public:
    Aspect();
    ~Aspect() override;

    virtual void onEngineStarting() {}
    virtual void onEngineStarted() {}
    virtual void onEngineStopping() {}
    virtual void onEngineStopped() {}
    virtual void rootEntityAboutToChange(Entity* oldRoot, Entity* newRoot);
    // The old root has been deleted by now: compare its address, never dereference it.
    virtual void rootEntityChanged(Entity* oldRoot, Entity* newRoot);
    virtual void processFrame() = 0;

    // Set by AspectEngine::registerAspect.
    AspectEngine* engine = nullptr;
};

} // namespace Lumora
