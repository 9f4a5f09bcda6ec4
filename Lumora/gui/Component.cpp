/*
 * Defines construction and virtual destruction for components deleted through this base.
 */
#include <Lumora/gui/Component.h>

namespace Lumora {

Component::Component() = default;

Component::~Component() = default;

} // namespace Lumora
