/*
 * Binds the projection matrix to the lens properties and relays its changes, so observers of
 * `changed` need not watch each property separately.
 */
#include <Lumora/gui/CameraLens.h>

#include <bindings/Binding.h>

namespace Lumora {

CameraLens::CameraLens()
{
    projectionMatrix = OxBindings::makeBinding(
        OxBindings::makeOperatorNode(&projectionMatrixFromLens, verticalFieldOfView, aspectRatio, left, right,
                                     top, bottom, nearPlane, farPlane, projectionType));
    projectionMatrix.valueChanged().connect([this](const glm::mat4&) { changed.emit(this); });
}

CameraLens::~CameraLens()
{
    aboutToBeDestroyed.emit(this);
}

} // namespace Lumora
