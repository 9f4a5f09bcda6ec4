#pragma once

#include <Lumora/gui/AbstractLens.h>

namespace Lumora {

// The lens of a StereoCamera: the centre projection and one projection per eye. The stereo
// values are copies of the camera's, kept in step by the camera.
class StereoCameraLens : public AbstractLens
{
public:
    StereoCameraLens();
    ~StereoCameraLens() override;

    bool isStereo() const override { return true; }

    // Distance of the zero-parallax plane.
    OxBindings::Property<float> convergenceDistance{0.0f};
    // Eye separation.
    OxBindings::Property<float> interocularDistance{0.0f};
    // Converge by rotating the eyes (both eyes then use the centre projection) instead of
    // shifting the frusta.
    OxBindings::Property<bool> toeIn{false};

    // All three are bound to the lens properties; read-only.
    OxBindings::Property<glm::mat4> projectionMatrix;
    OxBindings::Property<glm::mat4> leftEyeProjectionMatrix;
    OxBindings::Property<glm::mat4> rightEyeProjectionMatrix;

    // The application's name for the centre projection: the same property.
    OxBindings::Property<glm::mat4>& centerProjectionMatrix = projectionMatrix;
};

} // namespace Lumora
