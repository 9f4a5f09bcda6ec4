#pragma once

#include <bindings/Property.h>
#include <bindings/Signal.h>

#include <glm/vec3.hpp>

namespace tvk {

// The application's camera: where the viewer stands and looks and how the stereo pair and the
// projection are set up, as observable properties. `viewChanged` and `projectionChanged`
// announce changes; a writer changing several properties at once may raise the suppression
// flags and emit `viewChanged` once itself. GUI thread only.
class StereoCamera
{
public:
    enum class Mode
    {
        ToeIn = 0,
        AsymmetricFrustum = 1,
    };

    StereoCamera();
    StereoCamera(const StereoCamera&) = delete;
    StereoCamera& operator=(const StereoCamera&) = delete;
    virtual ~StereoCamera() = default;

    // Store the vector at unit length; a zero vector is ignored.
    void setViewDirection(const glm::vec3& direction);
    void setUpVector(const glm::vec3& up);

    OxBindings::Property<glm::vec3> viewDirection{glm::vec3(0.0f, 0.0f, 1.0f)};
    OxBindings::Property<glm::vec3> upVector{glm::vec3(0.0f, 1.0f, 0.0f)};
    OxBindings::Property<glm::vec3> position{glm::vec3(0.0f)};
    // The point `dolly` moves toward.
    OxBindings::Property<glm::vec3> target{glm::vec3(0.0f)};
    OxBindings::Property<glm::vec3> viewCenter; // bound: read-only
    OxBindings::Property<float> verticalFieldOfView{45.0f};
    OxBindings::Property<float> horizontalFieldOfView; // bound: read-only
    OxBindings::Property<float> interocularDistance{0.06f};
    OxBindings::Property<float> convergenceDistance{10.0f};
    OxBindings::Property<bool> flipped{false};
    OxBindings::Property<float> nearPlane{0.1f};
    OxBindings::Property<float> farPlane{1000.0f};
    OxBindings::Property<float> aspectRatio{1.0f};
    OxBindings::Property<Mode> mode{Mode::AsymmetricFrustum};

    OxBindings::Signal<StereoCamera*> viewChanged;
    OxBindings::Signal<StereoCamera*> projectionChanged;

    OxBindings::Property<bool> viewChangedSuppressed{false};
    OxBindings::Property<bool> projectionChangedSuppressed{false};

private:
    void announceView();
    void announceProjection();
};

// The two binding functions: the point `convergenceDistance` in front of the eye, and the
// horizontal field of view in degrees for a vertical one and an aspect ratio.
glm::vec3 computeViewCenter(const glm::vec3& position, const glm::vec3& viewDirection,
                            float convergenceDistance);
float computeHorizontalFieldOfView(float verticalFieldOfView, float aspectRatio);

} // namespace tvk
