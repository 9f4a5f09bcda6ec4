#pragma once

#include <app/KeyMapping.h>

#include <QMainWindow>
#include <QPoint>
#include <QSet>

#include <vector>

class QDockWidget;
class QKeyEvent;
class QWindow;

namespace tvk::qt {

class SideMenu;

// The main window: the render window as central widget and the side menu in the right-hand dock
// "Menu", which can be moved to the left or floated but not closed.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    MainWindow(const QString& title, const QSize& size);

    // The container made for the window takes it over and deletes it.
    void setRenderWindow(QWindow* window);
    QWindow* renderWindow() const { return m_renderWindow; }
    QDockWidget* dockWidget() const { return m_dock; }
    SideMenu* sideMenu() const { return m_sideMenu; }

    void setKeyMappings(const std::vector<KeyMapping>& mappings) { m_keyMappings = mappings; }
    const std::vector<KeyMapping>& keyMappings() const { return m_keyMappings; }
    // True when the key was used. The configured mappings come first: the first whose key and
    // exact modifiers match runs; then the window's own keys, then the side menu's.
    bool handleKeyPress(QKeyEvent* event);
    // True for the release of a key whose press was used: a control that never saw the press
    // must not act on its release. Releasing Shift also ends the sliders' fine adjustment.
    bool handleKeyRelease(QKeyEvent* event);

    // Over a model with only the 3D cursor shown, the system cursor is hidden.
    void updateRenderWindowCursor();

    void rememberPressPosition(int x, int y) { m_pressPosition = QPoint(x, y); }
    QPoint pressPosition() const { return m_pressPosition; }
    void setMousePressed(bool pressed) { m_mousePressedInMenu = pressed; }
    bool mousePressed() const { return m_mousePressedInMenu; }
    bool lockMouseInPlace() const;

Q_SIGNALS:
    void onClose();
    void onScreenshot();

private:
    bool useKeyPress(QKeyEvent* event);
    void toggleFullScreen();

    QWindow* m_renderWindow = nullptr;
    QDockWidget* m_dock = nullptr;
    SideMenu* m_sideMenu = nullptr;
    bool m_mousePressedInMenu = false;
    QPoint m_pressPosition;
    std::vector<KeyMapping> m_keyMappings;
    QSet<int> m_usedKeys; // pressed and used, not yet released
};

} // namespace tvk::qt
