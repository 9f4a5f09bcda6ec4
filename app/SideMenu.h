#pragma once

#include <QWidget>

class AppStyle;
class CameraController;
class CursorController;
class MenuPaneController;
class MiscController;
class QKeyEvent;
class QQmlEngine;
class QQuickWidget;
class QVBoxLayout;
class SceneController;
class SpaceMouseController;
class VideoController;

namespace tvk::qt {

// The dock's widget: the QML side menu in its own engine, and the menu's eight controllers,
// which that engine owns.
class SideMenu : public QWidget
{
    Q_OBJECT

public:
    explicit SideMenu(QWidget* parent);

    SceneController* sceneController() const { return m_scene; }
    CameraController* cameraController() const { return m_camera; }
    CursorController* cursorController() const { return m_cursor; }
    MiscController* miscController() const { return m_misc; }
    SpaceMouseController* spaceMouseController() const { return m_spaceMouse; }
    VideoController* videoController() const { return m_video; }
    MenuPaneController* menuPaneController() const { return m_menuPane; }
    AppStyle* appStyle() const { return m_style; }
    QQuickWidget* quickWidget() const { return m_view; }

    // The menu's own keys (focus, pop-out, eye distance, display toggles); true when used.
    bool handleKeyPress(QKeyEvent* event);

    // True while a text field or an open popup of the menu has the menu's keyboard focus: the
    // keys that reach the menu are then theirs, not the shortcuts'.
    bool controlTakesKeys() const;

    // The QML view's clear colour from the style's window colour; the view loses it whenever the
    // dock is moved, floated or docked again.
    void applyClearColor();

Q_SIGNALS:
    void onLoadImage();
    void onLoadModel();
    void onClose();

private:
    QVBoxLayout* m_layout = nullptr;
    QQuickWidget* m_view = nullptr;
    QQmlEngine* m_engine = nullptr;
    SceneController* m_scene = nullptr;
    CameraController* m_camera = nullptr;
    CursorController* m_cursor = nullptr;
    MiscController* m_misc = nullptr;
    SpaceMouseController* m_spaceMouse = nullptr;
    VideoController* m_video = nullptr;
    MenuPaneController* m_menuPane = nullptr;
    AppStyle* m_style = nullptr;
};

} // namespace tvk::qt
