#pragma once

#include <Lumora/gui/AbstractCamera.h>
#include <Lumora/gui/StereoCameraLens.h>

namespace Lumora {

// A stereo pair: eye 0 (left) = leftEyeViewMatrix with the lens's leftEyeProjectionMatrix, eye 1
// (right) likewise, eye 2 (centre) = centerViewMatrix with the lens's projectionMatrix. The
// stereo values are copied to the lens, at construction and on every change.
class StereoCamera : public AbstractCamera
{
public:
    StereoCamera();

    bool isStereo() const override { return true; }
    StereoCameraLens* lens() const override;
    // Centre view aims at position + viewDirection * convergenceDistance; the eyes sit half the
    // interocular distance to either side and look parallel (off-axis) or at that point (toe-in).
    void updateViewMatrix() override;

    OxBindings::Property<float> convergenceDistance{0.5f};
    OxBindings::Property<float> interocularDistance{0.0f};
    OxBindings::Property<bool> toeIn{false};
    // Identity until the transform first moves or a stereo value changes.
    OxBindings::Property<glm::mat4> leftEyeViewMatrix{glm::mat4(1.0f)};
    OxBindings::Property<glm::mat4> rightEyeViewMatrix{glm::mat4(1.0f)};
    OxBindings::Property<glm::mat4> centerViewMatrix{glm::mat4(1.0f)};
};

} // namespace Lumora
