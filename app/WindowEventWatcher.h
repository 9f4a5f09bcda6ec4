#pragma once

#include <QObject>

class QDockWidget;
class QMouseEvent;
class QWheelEvent;

namespace tvk::qt {

class MainWindow;

// The application-wide event filter: mouse and wheel events of the render window go out as
// signals, presses on the side menu are remembered for its sliders, key presses meant for the
// main window or the floating menu go to the main window's key handling unless a text field or
// an open popup of the menu takes them, and the main window's close request is swallowed and
// announced once.
class WindowEventWatcher : public QObject
{
    Q_OBJECT

public:
    explicit WindowEventWatcher(MainWindow* mainWindow);

    bool eventFilter(QObject* object, QEvent* event) override;

Q_SIGNALS:
    void close();
    void mouseEvent(QMouseEvent* e);
    void scrollEvent(QWheelEvent* e);

private:
    bool isForMainWindowOrMenu(QObject* object) const;
    // A key on its way to a text field or an open popup of the side menu.
    bool isForMenuControl(QObject* object) const;

    MainWindow* m_mainWindow;
};

} // namespace tvk::qt
