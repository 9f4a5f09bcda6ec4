/*
 * Binds the centre projection and the two eye projections to the lens properties, so setting a
 * property updates the matrices that depend on it. Each matrix change is passed on through the
 * changed signal.
 */
#include <Lumora/gui/StereoCameraLens.h>

#include <bindings/Binding.h>

namespace Lumora {

StereoCameraLens::StereoCameraLens()
{
    projectionMatrix = OxBindings::makeBinding(
        OxBindings::makeOperatorNode(&projectionMatrixFromLens, verticalFieldOfView, aspectRatio, left, right,
                                     top, bottom, nearPlane, farPlane, projectionType));
    // The two eye bindings differ only in the last argument: true for left, false for right.
    leftEyeProjectionMatrix = OxBindings::makeBinding(OxBindings::makeOperatorNode(
        &stereoProjectionMatrixFromLens, verticalFieldOfView, aspectRatio, left, right, top, bottom,
        nearPlane, farPlane, projectionType, convergenceDistance, interocularDistance, toeIn, true));
    rightEyeProjectionMatrix = OxBindings::makeBinding(OxBindings::makeOperatorNode(
        &stereoProjectionMatrixFromLens, verticalFieldOfView, aspectRatio, left, right, top, bottom,
        nearPlane, farPlane, projectionType, convergenceDistance, interocularDistance, toeIn, false));

    // One property can feed all three matrices, so a single edit may emit changed more than once.
    projectionMatrix.valueChanged().connect([this](const glm::mat4&) { changed.emit(this); });
    leftEyeProjectionMatrix.valueChanged().connect([this](const glm::mat4&) { changed.emit(this); });
    rightEyeProjectionMatrix.valueChanged().connect([this](const glm::mat4&) { changed.emit(this); });
}

StereoCameraLens::~StereoCameraLens()
{
    aboutToBeDestroyed.emit(this);
}

} // namespace Lumora
