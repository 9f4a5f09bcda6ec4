/*
 * Turns lens settings into projection matrices. The setters write properties, while the two free
 * functions depend on their arguments alone, which lets a lens bind a matrix to them and have it
 * follow each property. The stereo function reuses the mono one for toe-in and otherwise shifts
 * the window sideways per eye.
 */
#include <Lumora/gui/AbstractLens.h>

#include <Lumora/gui/MathUtils.h>

#include <algorithm>
#include <cmath>

namespace Lumora {

void AbstractLens::setPerspectiveProjection(float verticalFieldOfView, float aspectRatio, float nearPlane,
                                            float farPlane)
{
    // A matrix bound to these properties can be recomputed after each assignment, so observers may
    // see mixtures of old and new values before the last one.
    projectionType = ProjectionType::Perspective;
    this->verticalFieldOfView = verticalFieldOfView;
    this->aspectRatio = aspectRatio;
    this->nearPlane = nearPlane;
    this->farPlane = farPlane;
}

void AbstractLens::setOrthographicProjection(float left, float right, float top, float bottom,
                                             float nearPlane, float farPlane)
{
    projectionType = ProjectionType::Orthographic;
    this->left = left;
    this->right = right;
    this->top = top;
    this->bottom = bottom;
    this->nearPlane = nearPlane;
    this->farPlane = farPlane;
}

void AbstractLens::setFrustumProjection(float left, float right, float bottom, float top, float nearPlane,
                                        float farPlane)
{
    projectionType = ProjectionType::Orthographic;
    this->left = left;
    this->right = right;
    this->bottom = bottom;
    this->top = top;
    this->nearPlane = nearPlane;
    this->farPlane = farPlane;
}

glm::mat4 projectionMatrixFromLens(float verticalFieldOfView, float aspectRatio, float left, float right,
                                   float top, float bottom, float nearPlane, float farPlane,
                                   AbstractLens::ProjectionType projectionType)
{
    // The edges arrive as top, bottom but are passed on as bottom, top; keep the swap when editing
    // either list.
    if (projectionType == AbstractLens::ProjectionType::Orthographic)
        return MathUtils::orthographic(left, right, bottom, top, nearPlane, farPlane, true);
    return MathUtils::perspective(verticalFieldOfView, aspectRatio, nearPlane, farPlane, true);
}

glm::mat4 stereoProjectionMatrixFromLens(float verticalFieldOfView, float aspectRatio, float left,
                                         float right, float top, float bottom, float nearPlane,
                                         float farPlane, AbstractLens::ProjectionType projectionType,
                                         float convergenceDistance, float interocularDistance, bool toeIn,
                                         bool leftEye)
{
    // Both eyes get the same matrix here; the eye distance, the convergence distance and leftEye
    // play no part.
    if (toeIn) {
        return projectionMatrixFromLens(verticalFieldOfView, aspectRatio, left, right, top, bottom, nearPlane,
                                        farPlane, projectionType);
    }

    // Shift of the near-plane window that makes the two frusta meet at the convergence plane.
    const float s0 = (interocularDistance * 0.5f) * nearPlane / std::max(0.01f, convergenceDistance);
    // The left eye's window moves right and the right eye's moves left. With an eye distance of
    // 0.06, near plane 0.1 and convergence 10, s0 is 0.0003 and the left window runs from -w +
    // 0.0003 to w + 0.0003.
    const float s = leftEye ? -s0 : s0;
    if (projectionType != AbstractLens::ProjectionType::Perspective)
        return MathUtils::orthographic(left - s, right - s, bottom, top, nearPlane, farPlane, true);

    // Half the window height on the near plane: 90 degrees at near 0.1 gives h = 0.1, and aspect 2
    // gives w = 0.2.
    const float h = std::tan(verticalFieldOfView * 0.017453292f * 0.5f) * nearPlane;
    const float w = aspectRatio * h;
    return MathUtils::frustum(-w - s, w - s, -h, h, nearPlane, farPlane, true);
}

} // namespace Lumora
