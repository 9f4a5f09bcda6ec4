/*
 * Assembles the 3D cursor from a cross, a ball and a billboard, children of one entity whose
 * transform sets their place and size. Property changes drive it: the type switches parts on and
 * off, the colour goes to all three, and a new camera is watched through its centre view and lens
 * projection. Those two signals, a move and a new scale factor all end in updateScale, which needs
 * a camera and a window with height.
 */
#include <renderer/lumora/Cursor.h>

#include <renderer/lumora/BallCursor.h>
#include <renderer/lumora/BillboardCursor.h>
#include <renderer/lumora/CrossCursor.h>
#include <renderer/lumora/LumoraWindow.h>

#include <Lumora/gui/SrtTransform.h>
#include <Lumora/gui/StereoCamera.h>

#include <glm/glm.hpp>

#include <cmath>
#include <memory>

namespace tvk::lumora {

namespace {

constexpr float ScreenHeightInPixels = 20.0f;

} // namespace

Cursor::Cursor(const Lumora::LayerManager* layerManager, LumoraWindow* window) : m_window(window)
{
    m_transform = createComponent<Lumora::SrtTransform>();

    // createMesh has to come before the move: addChild takes over the unique_ptr, and only the
    // returned plain pointer is left to use.
    auto cross = std::make_unique<CrossCursor>();
    cross->createMesh(*layerManager);
    m_cross = addChild(std::move(cross));
    auto ball = std::make_unique<BallCursor>();
    ball->createMesh(*layerManager);
    m_ball = addChild(std::move(ball));
    m_billboard = addChild(std::make_unique<BillboardCursor>(*layerManager));

    camera.valueChanged().connect(
        [this](Lumora::StereoCamera* const& stereoCamera) { connectCamera(stereoCamera); });
    type.valueChanged().connect([this](const CursorType& value) { setType(value); });
    color.valueChanged().connect([this](const ColorData& value) { applyColor(value); });
    scaleFactor.valueChanged().connect([this](const float&) { updateScale(); });

    // The handlers above run on changes, so the starting colour and type are applied by hand.
    applyColor(color.get());
    setType(type.get());
}

Cursor::~Cursor() = default;

glm::vec3 Cursor::position() const
{
    return m_transform->translation.get();
}

void Cursor::setPosition(const glm::vec3& position)
{
    if (locked.get())
        return;
    m_transform->translation = position;
    updateScale();
}

// Starts from the parts of Ball (ball and billboard) and lets the cases change what differs:
// Sphere drops the billboard, CrossHair and Dot drop the ball, Cross shows the cross alone and
// leaves the billboard's texture as it was.
void Cursor::setType(CursorType value)
{
    bool ball = true;
    bool cross = false;
    bool billboard = true;
    switch (value) {
    case CursorType::Cross:
        ball = false;
        cross = true;
        billboard = false;
        break;
    case CursorType::CrossHair:
        m_billboard->cursorTexture = BillboardCursor::CrossHair;
        ball = false;
        break;
    case CursorType::Dot:
        m_billboard->cursorTexture = BillboardCursor::Dot;
        ball = false;
        break;
    case CursorType::Sphere:
        m_billboard->cursorTexture = BillboardCursor::Default;
        billboard = false;
        break;
    default: // Ball, and any value out of range
        m_billboard->cursorTexture = BillboardCursor::Default;
        break;
    }
    m_billboard->enabled = billboard;
    m_ball->enabled = ball;
    m_cross->enabled = cross;
}

void Cursor::applyColor(const ColorData& value)
{
    // Hidden parts are coloured too, so a later change of type needs no colour update.
    m_ball->setColor(value);
    m_cross->setColor(value);
    m_billboard->setColor(value);
}

void Cursor::connectCamera(Lumora::StereoCamera* stereoCamera)
{
    // Dropped first, also for a null camera, so that the previous camera no longer rescales the
    // cursor.
    m_viewConnection = OxBindings::ConnectionHandle();
    m_projectionConnection = OxBindings::ConnectionHandle();
    if (!stereoCamera)
        return;
    m_viewConnection =
        stereoCamera->centerViewMatrix.valueChanged().connect([this](const glm::mat4&) { updateScale(); });
    m_projectionConnection = stereoCamera->lens()->centerProjectionMatrix.valueChanged().connect(
        [this](const glm::mat4&) { updateScale(); });
}

void Cursor::updateScale()
{
    const Lumora::StereoCamera* stereoCamera = camera.get();
    // A window without height (minimised) has no pixel size to keep.
    if (!stereoCamera || !m_window || m_window->height() == 0)
        return;
    const float distance = glm::distance(stereoCamera->position.get(), m_transform->translation.get());
    const float fieldOfView = stereoCamera->lens()->verticalFieldOfView.get();
    // The angle that 20 pixels of screen take.
    const float angle =
        fieldOfView * 0.017453292f / static_cast<float>(m_window->height()) * ScreenHeightInPixels;
    // For 45 degrees and 900 pixels the angle is 0.01745 rad; at distance 10 the half height is
    // tan(0.00873) * 10 = 0.0873, and twice the distance gives twice the scale.
    const auto halfHeight = static_cast<float>(std::tan(static_cast<double>(angle) * 0.5) * distance);
    const float scale = halfHeight * scaleFactor.get();
    m_transform->scale = glm::vec3(scale);
}

} // namespace tvk::lumora
