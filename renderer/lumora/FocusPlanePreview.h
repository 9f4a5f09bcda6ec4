#pragma once

#include <renderer/lumora/FocusPlaneTracker.h>

#include <Lumora/gui/Entity.h>
#include <bindings/Property.h>

#include <memory>

namespace Lumora {
class Buffer;
class Mesh;
class MeshRenderer;
class StereoCamera;
} // namespace Lumora

namespace tvk::lumora {

// A flat quad on the focus plane over the middle half of the view in each direction, showing
// where the stereo pair converges.
class FocusPlanePreview : public Lumora::Entity
{
public:
    FocusPlanePreview();
    ~FocusPlanePreview() override;

    OxBindings::Property<bool> visible{true};
    OxBindings::Property<Lumora::StereoCamera*> camera{nullptr};

    Lumora::Buffer* vertexBuffer() const { return m_vertexBuffer; }
    Lumora::MeshRenderer* meshRenderer() const { return m_renderer; }

private:
    void updateGeometry();

    FocusPlaneTracker m_focusPlane{[this] { updateGeometry(); }};
    Lumora::Buffer* m_vertexBuffer = nullptr;
    std::unique_ptr<Lumora::Mesh> m_mesh;
    Lumora::MeshRenderer* m_renderer = nullptr;
};

} // namespace tvk::lumora
