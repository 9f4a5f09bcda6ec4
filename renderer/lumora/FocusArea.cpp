/*
 * Lets the user move and resize a rectangle with the mouse and redraws it as lines in world space.
 * A mouse move without a drag finds the zone under the pointer, a press turns that zone into the
 * drag zone, further moves change centre or size, and a release ends the drag. Changes of centre,
 * size, window or the followed camera's focus plane lead to updateGeometry, which takes the pixel
 * positions back to that plane and refills the vertex buffer. A press does no hit test itself and
 * relies on the last move.
 */
#include <renderer/lumora/FocusArea.h>

#include <renderer/lumora/LumoraWindow.h>
#include <renderer/lumora/MarkerGeometry.h>

#include <Lumora/gui/Material.h>
#include <Lumora/gui/MathUtils.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/PresetBuffer.h>
#include <Lumora/gui/StereoCamera.h>
#include <OxGui/MouseMoveEvent.h>
#include <OxGui/MousePressEvent.h>
#include <OxGui/MouseReleaseEvent.h>

#include <glm/glm.hpp>

#include <algorithm>
#include <utility>
#include <vector>

namespace tvk::lumora {

namespace {

constexpr float HandleReach = 20.0f; // pixels: half the centre cross, radius of the move zone
// Limits dragging only, not a size set directly. At 50 by 50 the resize triangle begins about 28
// pixels from the centre, clear of the move zone's 20.
constexpr float MinimumSide = 50.0f;
const glm::vec3 White(1.0f);
const glm::vec3 Red(1.0f, 0.0f, 0.0f);

// The sign tells on which side of the line through u and v the point p lies; 0 means on it. From
// (0,0) to (10,0), the point (5,5) gives 50 and (5,-5) gives -50.
float edgeSide(const glm::vec2& u, const glm::vec2& v, const glm::vec2& p)
{
    return (v.x - u.x) * (p.y - u.y) - (v.y - u.y) * (p.x - u.x);
}

OxGpu::VertexOptions positionAndColorFormat()
{
    OxGpu::VertexOptions format;
    // Must match Vertex: 24 bytes each, position at 0, colour at 12.
    format.buffers = {{0, 24, OxGpu::VertexRate::Vertex}};
    format.attributes = {{0, 0, OxGpu::Format::R32G32B32_SFLOAT, 0},
                         {1, 0, OxGpu::Format::R32G32B32_SFLOAT, 12}};
    return format;
}

} // namespace

FocusArea::FocusArea()
{
    m_vertexBuffer = createChild<Lumora::VertexPresetBuffer>();
    // 14 vertices of 24 bytes; a line added in updateGeometry needs a larger size here.
    m_vertexBuffer->size = 336;
    m_mesh = createMarkerMesh("FocusArea", m_vertexBuffer, positionAndColorFormat());
    Lumora::RenderStateSetOptions options;
    options.primitiveRasterizerState.topology = OxGpu::PrimitiveTopology::LineList;
    m_renderer = drawMarker(*this, m_mesh.get(), createMarkerMaterial(*this, "focus_area"),
                            Lumora::RenderStateSet(options));

    visible.valueChanged().connect([this](const bool& shown) {
        m_renderer->mesh = shown ? m_mesh.get() : nullptr;
        // Hiding resets the zones without a redraw, so drawing on show also turns a handle left
        // red back to white.
        if (shown) {
            updateGeometry();
        } else {
            // A hidden area must neither hold off navigation nor start a drag.
            m_hoveredZone = None;
            m_dragZone = None;
        }
    });
    camera.valueChanged().connect(
        [this](Lumora::StereoCamera* const& stereoCamera) { m_focusPlane.follow(stereoCamera); });
    center.valueChanged().connect([this](const glm::vec3&) {
        // Keeps updateGeometry from assigning the centre again and overwriting the value just set.
        m_centerChanging = true;
        updateGeometry();
        m_centerChanging = false;
    });
    size.valueChanged().connect([this](const glm::vec3&) { updateGeometry(); });
    window.valueChanged().connect([this](LumoraWindow* const&) { updateGeometry(); });
}

FocusArea::~FocusArea()
{
    // The renderer outlives the mesh (components go with the entity base).
    m_renderer->mesh = nullptr;
}

void FocusArea::handleMousePress(const OxGui::MousePressEvent& event)
{
    const glm::vec3 point = pointer(event.x, event.y);
    // Size and offset are kept from the press, so that later moves are measured from there and
    // errors do not build up over the drag.
    m_pressSize = size.get();
    m_pressOffset = center.get() - point;
    if (m_hoveredZone == Move || m_hoveredZone == Resize)
        m_dragZone = m_hoveredZone;
}

void FocusArea::handleMouseRelease(const OxGui::MouseReleaseEvent&)
{
    m_dragZone = None;
}

void FocusArea::handleMouseMove(const OxGui::MouseMoveEvent& event)
{
    const glm::vec3 point = pointer(static_cast<float>(event.x), static_cast<float>(event.y));
    // The hovered zone is left alone during a drag, so the handle stays red and the drag goes on
    // when the pointer runs ahead of it.
    if (m_dragZone == None)
        updateHover(point);
    else
        drag(point);
}

glm::vec3 FocusArea::pointer(float x, float y) const
{
    // With a window set, its own cursor position replaces the event's; press and move both come
    // through here, so they stay comparable.
    if (const LumoraWindow* target = window.get()) {
        const glm::vec2 position = target->cursorPosition();
        return {position.x, position.y, 0.0f};
    }
    return {x, y, 0.0f};
}

void FocusArea::updateHover(const glm::vec3& point)
{
    if (!visible.get())
        return;
    const Zone previous = std::exchange(m_hoveredZone, None);
    const glm::vec3 c = center.get();
    const glm::vec3 s = size.get();
    const glm::vec2 p(point);
    // The resize triangle at the bottom-right corner; its long side is the drawn stroke.
    const glm::vec2 a(c.x + 0.5f * s.x, c.y + 0.5f * s.y);
    const glm::vec2 b(c.x + 0.3f * s.x, c.y + 0.5f * s.y);
    const glm::vec2 cc(c.x + 0.5f * s.x, c.y + 0.3f * s.y);
    // Inside means on the same side of all three edges, whichever way round the corners run. With
    // centre (100,100) and size 100 the corners are (150,150), (130,150) and (150,130); the point
    // (145,145) gives -100, -200 and -100, so it is in the resize zone.
    const bool first = edgeSide(b, a, p) > 0.0f;
    const bool second = edgeSide(cc, b, p) > 0.0f;
    const bool third = edgeSide(a, cc, p) > 0.0f;
    if (first == second && second == third) {
        m_hoveredZone = Resize;
    } else {
        const glm::vec3 offset = point - c;
        if (glm::dot(offset, offset) < HandleReach * HandleReach)
            m_hoveredZone = Move;
    }
    // The zone affects only the handle colours, so moves within one zone cost no upload.
    if (m_hoveredZone != previous)
        updateGeometry();
}

void FocusArea::drag(const glm::vec3& point)
{
    if (m_dragZone == Move) {
        // Adding the press offset keeps the grabbed point under the pointer instead of jumping the
        // centre to it.
        center = glm::vec3(point.x + m_pressOffset.x, point.y + m_pressOffset.y, m_pressOffset.z);
        return;
    }
    // A press exactly on the centre gives no reference length to scale by.
    const float pressDistance = glm::length(m_pressOffset);
    if (pressDistance == 0.0f)
        return;
    // Pressed 60 pixels from the centre and now at 90, the ratio is 1.5 and 100 by 100 becomes 150
    // by 150. It scales the size at the press; scaling the current size would compound with each
    // move.
    const float ratio = glm::length(center.get() - point) / pressDistance;
    size = glm::vec3(std::max(MinimumSide, ratio * m_pressSize.x),
                     std::max(MinimumSide, ratio * m_pressSize.y), 0.0f);
}

void FocusArea::updateGeometry()
{
    const LumoraWindow* target = window.get();
    Lumora::StereoCamera* stereoCamera = camera.get();
    if (!target || !stereoCamera)
        return;
    const glm::vec4 viewport = target->viewport();
    const auto width = static_cast<uint32_t>(viewport.z);
    const auto height = static_cast<uint32_t>(viewport.w);
    // A minimised window has no pixels to place the area in, and unprojecting would divide by 0.
    if (width == 0 || height == 0)
        return;
    // A new window size puts the area back in the middle, for example at (400,300) for 800 by 600.
    // The size is stored before the centre is assigned, because that assignment leads back into
    // this method.
    if (width != m_knownWidth || height != m_knownHeight) {
        m_knownWidth = width;
        m_knownHeight = height;
        // The new centre redraws through its own change. When the centre itself is what changed
        // (a drag after a resize), that move is kept and drawn here.
        if (!m_centerChanging) {
            center = glm::vec3(width * 0.5f, height * 0.5f, 0.0f);
            return;
        }
    }

    const glm::mat4& view = stereoCamera->centerViewMatrix.get();
    const glm::mat4& projection = stereoCamera->lens()->centerProjectionMatrix.get();
    const float depth = focusPlaneDepth(*stereoCamera);
    auto vertex = [&](float x, float y, const glm::vec3& color) {
        return Vertex{Lumora::MathUtils::unproject({x, y, depth}, view, projection, viewport), color};
    };

    const glm::vec3 c = center.get();
    const glm::vec3 s = size.get();
    const float left = c.x - s.x / 2.0f;
    const float right = c.x + s.x / 2.0f;
    const float top = c.y - s.y / 2.0f;
    const float bottom = c.y + s.y / 2.0f;
    const glm::vec3 crossColor = m_hoveredZone == Move ? Red : White;
    const glm::vec3 strokeColor = m_hoveredZone == Resize ? Red : White;
    // Each pair is one line: four sides, two cross bars, one corner stroke. Corners repeat because
    // a line list joins nothing between pairs.
    const std::vector<Vertex> vertices{
        vertex(left, bottom, White),
        vertex(left, top, White),
        vertex(left, top, White),
        vertex(right, top, White),
        vertex(right, top, White),
        vertex(right, bottom, White),
        vertex(right, bottom, White),
        vertex(left, bottom, White),
        vertex(c.x, c.y + HandleReach, crossColor),
        vertex(c.x, c.y - HandleReach, crossColor),
        vertex(c.x - HandleReach, c.y, crossColor),
        vertex(c.x + HandleReach, c.y, crossColor),
        vertex(c.x + 0.5f * s.x, c.y + 0.3f * s.y, strokeColor),
        vertex(c.x + 0.3f * s.x, c.y + 0.5f * s.y, strokeColor),
    };
    m_vertexBuffer->data = toBytes(vertices);
}

} // namespace tvk::lumora
