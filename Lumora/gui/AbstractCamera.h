#pragma once

#include <Lumora/gui/Entity.h>

#include <bindings/Property.h>

#include <glm/glm.hpp>

namespace Lumora {

class AbstractLens;
class Transform;

// A camera is an entity that knows where it is and where it looks; its lens (a component) knows
// how it projects. Position, view direction and up vector follow the camera's own Transform:
// every change of the transform's worldMatrix re-derives them and recomputes the view matrices.
class AbstractCamera : public Entity
{
public:
    AbstractCamera();

    virtual bool isStereo() const = 0;
    virtual AbstractLens* lens() const = 0;
    virtual void updateViewMatrix() = 0;

    // The Transform component created with the camera.
    Transform* transform() const;

    // Derives position, up vector and view direction from the transform (the localMatrix while
    // the worldMatrix is still the identity). Vectors are not normalised: a scaled transform
    // yields scaled vectors.
    void syncFromTransform();

    // Set directly they do not move the camera; the next transform change overwrites them.
    OxBindings::Property<glm::vec3> position;
    OxBindings::Property<glm::vec3> viewDirection;
    OxBindings::Property<glm::vec3> upVector;
};

} // namespace Lumora
