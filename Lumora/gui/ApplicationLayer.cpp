/*
 * Gives the root-change hooks empty bodies, so a layer overrides just what it needs.
 */
#include <Lumora/gui/ApplicationLayer.h>

namespace Lumora {

ApplicationLayer::ApplicationLayer() = default;

ApplicationLayer::~ApplicationLayer() = default;

void ApplicationLayer::rootEntityAboutToChange(Entity*, Entity*) {}

void ApplicationLayer::rootEntityChanged(Entity*, Entity*) {}

} // namespace Lumora
