/*
 * Translates Qt mouse events into engine events and hands them on before returning.
 * forwardMouseEvent supplies the render window and sends the result to processInputEvent. The
 * conversion is static and takes window and receiver as arguments, so it works without a renderer.
 */
#include <app/LumoraRendererQt.h>

#include <app/LumoraWindowQt.h>

#include <OxGui/MouseMoveEvent.h>
#include <OxGui/MousePressEvent.h>
#include <OxGui/MouseReleaseEvent.h>

#include <QMouseEvent>
#include <QWindow>

#include <cstdint>
#include <ctime>

namespace {

uint32_t engineButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 4;
    case Qt::MiddleButton:
        return 2;
    default:
        return 0;
    }
}

// Combines the held buttons into one mask: left and middle together give 1 | 2 = 3. Other buttons
// add nothing.
uint32_t engineButtons(Qt::MouseButtons buttons)
{
    uint32_t mask = 0;
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        if (buttons.testFlag(button))
            mask |= engineButton(button);
    }
    return mask;
}

} // namespace

LumoraRendererQt::LumoraRendererQt(tvk::lumora::LumoraWindow* window, tvk::StereoCamera* camera,
                                   tvk::lumora::NotificationCallback notify)
    : LumoraRenderer(window, camera, std::move(notify))
{
}

QWindow* LumoraRendererQt::window() const
{
    // The cast is unchecked and relies on the window type the constructor demands.
    return static_cast<LumoraWindowQt*>(LumoraRenderer::window())->window();
}

void LumoraRendererQt::forwardMouseEvent(QMouseEvent* event)
{
    convertMouseEvent(event, window(),
                      [this](OxFoundation::Event* engineEvent) { processInputEvent(engineEvent); });
}

void LumoraRendererQt::convertMouseEvent(QMouseEvent* event, QWindow* window,
                                         const std::function<void(OxFoundation::Event*)>& deliver)
{
    const uint32_t button = engineButton(event->button());
    const uint32_t buttons = engineButtons(event->buttons());
    // Whole seconds, so events within the same second carry equal timestamps.
    const auto timestamp = static_cast<uint32_t>(std::time(nullptr));
    const QPointF position = window->mapFromGlobal(event->globalPosition());
    // Casting truncates toward zero: 10.9 is 10 and -0.5 is 0.
    const auto x = static_cast<int64_t>(position.x());
    const auto y = static_cast<int64_t>(position.y());

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        OxGui::MousePressEvent press(timestamp, button, buttons, int16_t(x), int16_t(y));
        deliver(&press);
        break;
    }
    case QEvent::MouseButtonRelease: {
        OxGui::MouseReleaseEvent release(timestamp, button, buttons, int16_t(x), int16_t(y));
        deliver(&release);
        break;
    }
    case QEvent::MouseMove: {
        // A move has no button that caused it, so only the mask of held buttons is passed.
        OxGui::MouseMoveEvent move(timestamp, buttons, x, y);
        deliver(&move);
        break;
    }
    default:
        break;
    }
}
