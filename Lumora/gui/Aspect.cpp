/*
 * Supplies empty root-change hooks; concrete aspects must still implement processFrame.
 */
#include <Lumora/gui/Aspect.h>

namespace Lumora {

Aspect::Aspect() = default;

Aspect::~Aspect() = default;

void Aspect::rootEntityAboutToChange(Entity*, Entity*) {}

void Aspect::rootEntityChanged(Entity*, Entity*) {}

} // namespace Lumora
