#pragma once

#include <renderer/lumora/FocusPlaneTracker.h>

#include <Lumora/gui/Entity.h>
#include <bindings/Property.h>

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>

namespace Lumora {
class Buffer;
class Mesh;
class MeshRenderer;
class StereoCamera;
} // namespace Lumora

namespace OxGui {
class MouseMoveEvent;
class MousePressEvent;
class MouseReleaseEvent;
} // namespace OxGui

namespace tvk::lumora {

class LumoraWindow;

// The rectangle, in window pixels, over which auto focus measures the scene. It is drawn on the
// focus plane as an outline with a centre cross (drag it to move the area) and a stroke across
// the bottom-right corner (drag it to resize); a handle turns red under the pointer.
class FocusArea : public Lumora::Entity
{
public:
    enum Zone : uint32_t
    {
        Move = 0,
        Resize = 1,
        None = 2
    };

    // One vertex of the drawing: world position, then colour.
    struct Vertex
    {
        glm::vec3 position;
        glm::vec3 color;
    };
    static_assert(sizeof(Vertex) == 24, "uploaded as it lies in memory");

    FocusArea();
    ~FocusArea() override;

    OxBindings::Property<bool> visible{true};
    OxBindings::Property<Lumora::StereoCamera*> camera{nullptr};
    // Window pixels, x right, y down; z stays 0.
    OxBindings::Property<glm::vec3> center{glm::vec3(0.0f)};
    OxBindings::Property<glm::vec3> size{glm::vec3(100.0f, 100.0f, 0.0f)};
    OxBindings::Property<LumoraWindow*> window{nullptr};

    void handleMousePress(const OxGui::MousePressEvent& event);
    void handleMouseRelease(const OxGui::MouseReleaseEvent& event);
    void handleMouseMove(const OxGui::MouseMoveEvent& event);

    Zone hoveredZone() const { return m_hoveredZone; }
    Zone dragZone() const { return m_dragZone; }
    Lumora::Buffer* vertexBuffer() const { return m_vertexBuffer; }
    Lumora::MeshRenderer* meshRenderer() const { return m_renderer; }

private:
    glm::vec3 pointer(float x, float y) const;
    void updateHover(const glm::vec3& point);
    void drag(const glm::vec3& point);
    void updateGeometry();

    Zone m_hoveredZone = None;
    Zone m_dragZone = None;
    // True while the centre's own change runs the update, which then cannot re-centre.
    bool m_centerChanging = false;
    glm::vec3 m_pressOffset{0.0f};
    glm::vec3 m_pressSize{0.0f};
    uint32_t m_knownWidth = 1;
    uint32_t m_knownHeight = 1;
    FocusPlaneTracker m_focusPlane{[this] { updateGeometry(); }};
    Lumora::Buffer* m_vertexBuffer = nullptr;
    std::unique_ptr<Lumora::Mesh> m_mesh;
    Lumora::MeshRenderer* m_renderer = nullptr;
};

} // namespace tvk::lumora
