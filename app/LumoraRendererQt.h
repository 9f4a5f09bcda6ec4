#pragma once

#include <renderer/lumora/LumoraRenderer.h>

#include <functional>

class QMouseEvent;
class QWindow;
class LumoraWindowQt;

namespace OxFoundation {
class Event;
}

// The application renderer as the Qt shell builds it, with Qt's mouse events turned into the
// engine's.
class LumoraRendererQt : public tvk::lumora::LumoraRenderer
{
public:
    // The window must be a LumoraWindowQt.
    LumoraRendererQt(tvk::lumora::LumoraWindow* window, tvk::StereoCamera* camera,
                     tvk::lumora::NotificationCallback notify);

    QWindow* window() const;
    // Press, release and move of the render window reach the engine; anything else (a double
    // click) sends nothing. The Qt event is left as it is.
    void forwardMouseEvent(QMouseEvent* event);

    // The conversion itself: the engine event lives on the stack for the call of `deliver`.
    // Buttons: Qt's Left 1, Right 2, Middle 4 become the engine's 1, 4, 2; others are dropped.
    // The position is the global one mapped into `window`, truncated toward zero.
    static void convertMouseEvent(QMouseEvent* event, QWindow* window,
                                  const std::function<void(OxFoundation::Event*)>& deliver);
};
