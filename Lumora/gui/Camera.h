#pragma once

#include <Lumora/gui/AbstractCamera.h>
#include <Lumora/gui/CameraLens.h>

namespace Lumora {

// A mono camera with a CameraLens.
class Camera : public AbstractCamera
{
public:
    Camera();

    bool isStereo() const override { return false; }
    CameraLens* lens() const override;
    // Right-handed look-at from position along viewDirection.
    void updateViewMatrix() override;

    // Identity until the transform first moves.
    OxBindings::Property<glm::mat4> viewMatrix{glm::mat4(1.0f)};
};

} // namespace Lumora
