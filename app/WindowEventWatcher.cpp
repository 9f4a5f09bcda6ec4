/*
 * Sorts the events of an event filter by type and receiver, and hands them to the main window or
 * sends them out as signals. A press on a quick widget leaves a flag and a position in the main
 * window, which later moves use to hold the pointer still and which the release ends. A key press
 * must pass two tests on its receiver before the main window sees it. Apart from used keys and the
 * main window's close, events travel on to their receiver.
 */
#include <app/WindowEventWatcher.h>

#include <app/MainWindow.h>
#include <app/SideMenu.h>

#include <qml/Brakwell/SceneController.h>

#include <QCoreApplication>
#include <QCursor>
#include <QDockWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickWidget>
#include <QWheelEvent>
#include <QWindow>

namespace tvk::qt {

// The main window is not owned and is dereferenced for each event, so it must outlive the time
// this filter is installed.
WindowEventWatcher::WindowEventWatcher(MainWindow* mainWindow) : QObject(nullptr), m_mainWindow(mainWindow) {}

bool WindowEventWatcher::isForMainWindowOrMenu(QObject* object) const
{
    // Qt can show the filter the same key first for the QWindow and then for the widget inside, so
    // both kinds of receiver are traced to a top-level window.
    QWindow* top = nullptr;
    if (auto* widget = qobject_cast<QWidget*>(object))
        top = widget->window()->windowHandle();
    else if (auto* window = qobject_cast<QWindow*>(object))
        top = window;
    // The render window is a child of the main window's own window.
    while (top && top->parent())
        top = top->parent();
    // A widget without a native window has a null handle; the null test keeps it from matching
    // another null handle.
    return top && (top == m_mainWindow->windowHandle() || top == m_mainWindow->dockWidget()->windowHandle());
}

bool WindowEventWatcher::isForMenuControl(QObject* object) const
{
    // A window hands its keys to its focus widget.
    auto* receiver = qobject_cast<QWidget*>(object);
    if (object == m_mainWindow->windowHandle())
        receiver = m_mainWindow->focusWidget();
    else if (object == m_mainWindow->dockWidget()->windowHandle())
        receiver = m_mainWindow->dockWidget()->focusWidget();
    SideMenu* menu = m_mainWindow->sideMenu();
    return receiver && receiver == menu->quickWidget() && menu->controlTakesKeys();
}

bool WindowEventWatcher::eventFilter(QObject* object, QEvent* event)
{
    QObject* renderWindow = m_mainWindow->renderWindow();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (object == renderWindow) {
            // The event lives only for this delivery, so slots must use it directly and not
            // through a queued connection.
            Q_EMIT mouseEvent(static_cast<QMouseEvent*>(event));
        } else if (qobject_cast<QQuickWidget*>(object)) {
            const QPointF global = static_cast<QMouseEvent*>(event)->globalPosition();
            const int x = int(global.x());
            m_mainWindow->setMousePressed(true);
            m_mainWindow->rememberPressPosition(x, int(global.y()));
            if (SceneController* scene = m_mainWindow->sideMenu()->sceneController())
                scene->setMousePressedX(float(x));
        }
        break;
    case QEvent::MouseButtonRelease:
        // Cleared whatever object gets the release, so a drag that ends outside the menu does not
        // leave the flag set.
        m_mainWindow->setMousePressed(false);
        if (object == renderWindow)
            Q_EMIT mouseEvent(static_cast<QMouseEvent*>(event));
        break;
    case QEvent::MouseMove:
        if (object == renderWindow) {
            Q_EMIT mouseEvent(static_cast<QMouseEvent*>(event));
            m_mainWindow->updateRenderWindowCursor();
        } else {
            m_mainWindow->setCursor(Qt::ArrowCursor);
        }
        if (qobject_cast<QQuickWidget*>(object) && m_mainWindow->mousePressed() &&
            m_mainWindow->lockMouseInPlace())
            QCursor::setPos(m_mainWindow->pressPosition());
        break;
    case QEvent::KeyPress:
        // Dialogs and message boxes are windows of their own: their keys are theirs.
        if (isForMainWindowOrMenu(object) && !isForMenuControl(object) &&
            m_mainWindow->handleKeyPress(static_cast<QKeyEvent*>(event)))
            return true;
        break;
    case QEvent::KeyRelease:
        // Wherever the focus went meanwhile, the release of a used key is used too.
        if (m_mainWindow->handleKeyRelease(static_cast<QKeyEvent*>(event)))
            return true;
        break;
    case QEvent::Close:
        if (object == m_mainWindow) {
            // The filter comes off before the signal, so a further close request reaches the
            // window unfiltered and is not announced again.
            QCoreApplication::instance()->removeEventFilter(this);
            // Ignored, or Qt would still close the window after the filter.
            event->ignore();
            Q_EMIT close();
            return true;
        }
        return false;
    case QEvent::Wheel:
        if (object == renderWindow)
            Q_EMIT scrollEvent(static_cast<QWheelEvent*>(event));
        break;
    default:
        break;
    }
    return QObject::eventFilter(object, event);
}

} // namespace tvk::qt
