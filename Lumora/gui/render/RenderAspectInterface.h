#pragma once

#include <memory>

namespace Lumora {

class RenderAlgorithm;
class Renderer;

// The application's handle on the render side: installs the render algorithm, reaches the
// Renderer.
class RenderAspectInterface
{
public:
    virtual ~RenderAspectInterface() = default;

    // Hands back the previous algorithm, undestroyed (null when there was none).
    virtual std::unique_ptr<RenderAlgorithm>
    setRenderAlgorithm(std::unique_ptr<RenderAlgorithm> algorithm) = 0;
    virtual RenderAlgorithm* renderAlgorithm() const = 0;
    virtual Renderer* renderer() const = 0;
};

} // namespace Lumora
