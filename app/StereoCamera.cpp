/*
 * Derives the camera's bound values and turns property changes into its two signals. The
 * constructor binds the view centre and the horizontal field of view to their inputs, then links
 * property changes to viewChanged, projectionChanged or both. Each announcement reads its
 * suppression flag at that moment; a suppressed change is not queued, so lowering the flag emits
 * nothing by itself.
 */
#include <app/StereoCamera.h>

#include <bindings/Binding.h>

#include <glm/geometric.hpp>

#include <cmath>

namespace tvk {

namespace {

template <typename T, typename Handler>
void connectChange(const OxBindings::Property<T>& property, Handler handler)
{
    // The new value is dropped, so one handler without parameters serves properties of different
    // types.
    property.valueChanged().connect([handler](const T&) { handler(); });
}

// A zero vector has no direction, and a non-finite one would make the camera NaN.
bool hasDirection(const glm::vec3& v)
{
    const bool finite = std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    return finite && !(v.x == 0.0f && v.y == 0.0f && v.z == 0.0f);
}

} // namespace

glm::vec3 computeViewCenter(const glm::vec3& position, const glm::vec3& viewDirection,
                            float convergenceDistance)
{
    return position + viewDirection * convergenceDistance;
}

float computeHorizontalFieldOfView(float verticalFieldOfView, float aspectRatio)
{
    // The aspect ratio scales the tangent of the half angle, not the angle: 90 degrees at aspect 2
    // gives 2 * atan(2), about 126.9 degrees.
    return 2.0f * std::atan(std::tan(verticalFieldOfView * 0.5f * 0.017453292f) * aspectRatio) * 57.29578f;
}

StereoCamera::StereoCamera()
{
    // Bound here rather than at the declarations: the view centre's inputs include
    // `convergenceDistance`, declared after it.
    viewCenter = OxBindings::makeBinding(
        OxBindings::makeOperatorNode(computeViewCenter, position, viewDirection, convergenceDistance));
    horizontalFieldOfView = OxBindings::makeBinding(
        OxBindings::makeOperatorNode(computeHorizontalFieldOfView, verticalFieldOfView, aspectRatio));

    // The handlers capture this, which stays correct because the camera can be neither copied nor
    // moved.
    const auto view = [this] { announceView(); };
    const auto projection = [this] { announceProjection(); };
    const auto both = [this] {
        announceView();
        announceProjection();
    };
    connectChange(viewDirection, both);
    connectChange(upVector, view);
    connectChange(position, view);
    connectChange(verticalFieldOfView, projection);
    connectChange(interocularDistance, both);
    connectChange(convergenceDistance, both);
    connectChange(flipped, both);
    connectChange(nearPlane, projection);
    connectChange(farPlane, projection);
    connectChange(aspectRatio, projection);
    connectChange(mode, both);
}

void StereoCamera::setViewDirection(const glm::vec3& direction)
{
    // A rejected vector leaves the previous direction in place; an accepted (3, 0, 4) is stored as
    // (0.6, 0, 0.8).
    if (hasDirection(direction))
        viewDirection.set(direction / glm::length(direction));
}

void StereoCamera::setUpVector(const glm::vec3& up)
{
    if (hasDirection(up))
        upVector.set(up / glm::length(up));
}

void StereoCamera::announceView()
{
    if (!viewChangedSuppressed.get())
        viewChanged.emit(this);
}

void StereoCamera::announceProjection()
{
    if (!projectionChangedSuppressed.get())
        projectionChanged.emit(this);
}

} // namespace tvk
