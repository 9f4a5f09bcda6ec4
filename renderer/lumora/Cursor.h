#pragma once

#include <renderer/lumora/ColorData.h>
#include <renderer/lumora/CursorType.h>

#include <Lumora/gui/Entity.h>
#include <bindings/Property.h>
#include <bindings/ScopedConnection.h>

#include <glm/vec3.hpp>

namespace Lumora {
class LayerManager;
class SrtTransform;
class StereoCamera;
} // namespace Lumora

namespace tvk::lumora {

class BallCursor;
class BillboardCursor;
class CrossCursor;
class LumoraWindow;

// The 3D cursor: marks a point of the scene and keeps about 20 pixels of screen size whatever
// its distance. The type picks which of its parts (ball, billboard, cross) show.
class Cursor : public Lumora::Entity
{
public:
    Cursor(const Lumora::LayerManager* layerManager, LumoraWindow* window);
    ~Cursor() override;

    OxBindings::Property<Lumora::StereoCamera*> camera{nullptr};
    OxBindings::Property<CursorType> type{CursorType::Ball};
    // While true setPosition does nothing; the scale still follows camera and scale factor.
    OxBindings::Property<bool> locked{false};
    OxBindings::Property<ColorData> color{ColorData{}};
    // 0 hides the cursor.
    OxBindings::Property<float> scaleFactor{1.0f};

    // World position (the cursor sits directly under the root entity).
    glm::vec3 position() const;
    void setPosition(const glm::vec3& position);

    Lumora::SrtTransform* transform() const { return m_transform; }
    BallCursor* ball() const { return m_ball; }
    BillboardCursor* billboard() const { return m_billboard; }
    CrossCursor* cross() const { return m_cross; }

private:
    void setType(CursorType value);
    void applyColor(const ColorData& value);
    void updateScale();
    void connectCamera(Lumora::StereoCamera* stereoCamera);

    LumoraWindow* m_window = nullptr;
    Lumora::SrtTransform* m_transform = nullptr;
    CrossCursor* m_cross = nullptr;
    BallCursor* m_ball = nullptr;
    BillboardCursor* m_billboard = nullptr;
    OxBindings::ScopedConnection m_viewConnection;
    OxBindings::ScopedConnection m_projectionConnection;
};

} // namespace tvk::lumora
