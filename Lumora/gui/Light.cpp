/*
 * Ties every setting and the inherited entity to one handler, so a listener needs only changed,
 * which does not tell what differed. The destructor announces the light's end while its members
 * still exist.
 */
#include <Lumora/gui/Light.h>

namespace Lumora {

Light::Light()
{
    const auto emitChanged = [this](const auto&) { changed.emit(this); };
    type.valueChanged().connect(emitChanged);
    color.valueChanged().connect(emitChanged);
    intensity.valueChanged().connect(emitChanged);
    direction.valueChanged().connect(emitChanged);
    parameter1.valueChanged().connect(emitChanged);
    parameter2.valueChanged().connect(emitChanged);
    parameter3.valueChanged().connect(emitChanged);
    secondaryDirection.valueChanged().connect(emitChanged);
    angle.valueChanged().connect(emitChanged);
    entity.valueChanged().connect(emitChanged);
}

Light::~Light()
{
    aboutToBeDestroyed.emit(this);
}

} // namespace Lumora
