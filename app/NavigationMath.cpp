#include <app/NavigationMath.h>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace tvk::qt {

namespace {

constexpr float degreesToRadians = 0.017453292f;

} // namespace

float mouseSensitivityFactor(float sensitivity)
{
    if (sensitivity <= 5.0f)
        return std::pow(10.0f, (sensitivity - 1.0f) * 0.5f) * 0.01f;
    return std::pow(10.0f, (sensitivity - 5.0f) / 2.5f);
}

float focusPlaneDistance(float nearPlane, float farPlane, float focusPercent, float popOut)
{
    const float p = std::clamp(popOut, -99.0f, 100.0f);
    const double plane = nearPlane + (farPlane - nearPlane) * focusPercent * 0.01f;
    return float(plane * (1.0f + p * 0.01f));
}

float focusPercentForDistance(float nearPlane, float farPlane, float distance)
{
    const float t = std::clamp((distance - nearPlane) / (farPlane - nearPlane), 0.0f, 1.0f);
    return t * 100.0f;
}

SceneFraming frameScene(const glm::vec3& center, const glm::vec3& extent, float aspectRatio,
                        float verticalFieldOfView)
{
    SceneFraming framing;
    // The box's bounding sphere inside the narrower of the two fields of view, 5 % to spare: every
    // corner stays in view in both eyes, whose frustums differ only by the eye offset.
    const float sphereRadius = glm::length(extent) * 0.5f;
    const float halfVertical = verticalFieldOfView * 0.5f * degreesToRadians;
    const float halfHorizontal = std::atan(std::tan(halfVertical) * aspectRatio);
    const float halfAngle = std::min(halfVertical, halfHorizontal);
    framing.distance = sphereRadius * 1.05f / std::sin(halfAngle);
    framing.position = center - glm::vec3(0.0f, 0.0f, framing.distance);
    // Ten times half the largest extent, and never short of the sphere's far side.
    const float radius = std::max({extent.x, extent.y, extent.z}) * 0.5f;
    framing.farPlane = std::max(radius * 10.0f, (framing.distance + sphereRadius) * 1.05f);
    // A hundredth or a tenth, and nearer still for a model small enough to reach that far.
    framing.nearPlane =
        std::min(framing.farPlane < 100.0f ? 0.01f : 0.1f, (framing.distance - sphereRadius) * 0.5f);
    return framing;
}

std::optional<float> dollyDistance(float distanceToCenter, const glm::vec3& extent, float zoomAmount,
                                   bool forward)
{
    const float largest = std::max({extent.x, extent.y, extent.z});
    const float smallest = std::min({extent.x, extent.y, extent.z});
    // Without a scene or from its very centre there is nothing to scale the step by.
    if (!(largest > 0.0f) || !(distanceToCenter > 0.0f))
        return std::nullopt;
    const float easing = std::exp(std::clamp(distanceToCenter / largest, 0.0f, 1.0f) - 1.0f);
    const float step = zoomAmount / 100.0f * distanceToCenter * (forward ? 1.0f : -1.0f);
    const float remaining = std::abs(distanceToCenter - step);
    if (forward && remaining < 0.1f * smallest)
        return std::nullopt;
    if (!forward && remaining > 3.0f * largest)
        return std::nullopt;
    const float distance = step / easing;
    if (!std::isfinite(distance))
        return std::nullopt;
    return distance;
}

PictureView zoomPicture(const PictureView& view, float x, float y, bool forward)
{
    const glm::vec2 pointer(x, y);
    const glm::vec2 underPointer = (pointer - view.translation) / view.zoom;
    const float zoom = std::clamp(view.zoom * (forward ? 1.1f : 0.9f), 0.1f, 10.0f);
    if (zoom == view.zoom)
        return view;
    if (zoom <= 1.0f)
        return PictureView{};
    return PictureView{zoom, pointer - underPointer * zoom};
}

} // namespace tvk::qt
