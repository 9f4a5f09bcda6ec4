#pragma once

#include <Lumora/gui/Component.h>

#include <bindings/Property.h>
#include <bindings/Signal.h>

namespace Lumora {

class Texture;

// Light that surrounds the scene, described by two textures (an environment map and its
// irradiance). The render core keeps both textures on the GPU; no algorithm of this engine
// lights with them.
class EnvironmentLight : public Component
{
public:
    EnvironmentLight();
    ~EnvironmentLight() override;

    // Neither is owned.
    OxBindings::Property<Texture*> environmentTexture{nullptr};
    OxBindings::Property<Texture*> irradianceTexture{nullptr};

    // A texture or the entity changed.
    OxBindings::Signal<EnvironmentLight*> changed;
    // Emitted first in the destructor.
    OxBindings::Signal<EnvironmentLight*> aboutToBeDestroyed;
};

} // namespace Lumora
