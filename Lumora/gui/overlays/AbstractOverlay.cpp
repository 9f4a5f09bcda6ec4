/*
 * Names overlays and signals their destruction, when derived parts are already gone.
 */
#include "AbstractOverlay.h"

namespace Lumora {

AbstractOverlay::AbstractOverlay()
{
    objectName = "Overlay";
}

AbstractOverlay::~AbstractOverlay()
{
    aboutToBeDestroyed.emit(this);
}

} // namespace Lumora
