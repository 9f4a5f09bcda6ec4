/*
 * Funnels a change of either texture or of the entity into the single changed signal, and
 * announces destruction while the light's members still exist.
 */
#include <Lumora/gui/EnvironmentLight.h>

namespace Lumora {

EnvironmentLight::EnvironmentLight()
{
    const auto emitChanged = [this](const auto&) { changed.emit(this); };
    environmentTexture.valueChanged().connect(emitChanged);
    irradianceTexture.valueChanged().connect(emitChanged);
    entity.valueChanged().connect(emitChanged);
}

EnvironmentLight::~EnvironmentLight()
{
    aboutToBeDestroyed.emit(this);
}

} // namespace Lumora
