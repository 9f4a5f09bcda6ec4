#pragma once

#include <Lumora/gui/AbstractLens.h>

namespace Lumora {

// The lens of a mono Camera.
class CameraLens : public AbstractLens
{
public:
    CameraLens();
    ~CameraLens() override;

    bool isStereo() const override { return false; }

    // Bound to projectionMatrixFromLens over the lens properties; read-only.
    OxBindings::Property<glm::mat4> projectionMatrix;
};

} // namespace Lumora
