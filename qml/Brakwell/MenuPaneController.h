#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// Which sections of the side menu are open, kept across runs in the "menu_pane" settings group.
class MenuPaneController : public QObject
{
    Q_OBJECT
    QML_SINGLETON
    QML_NAMED_ELEMENT(MenuPane)

    Q_PROPERTY(bool miscVisible READ miscVisible WRITE setMiscVisible NOTIFY miscVisibleChanged)
    Q_PROPERTY(bool cameraVisible READ cameraVisible WRITE setCameraVisible NOTIFY cameraVisibleChanged)
    Q_PROPERTY(bool cursorVisible READ cursorVisible WRITE setCursorVisible NOTIFY cursorVisibleChanged)
    Q_PROPERTY(bool spaceMouseVisible READ spaceMouseVisible WRITE setSpaceMouseVisible NOTIFY spaceMouseVisibleChanged)
    Q_PROPERTY(bool videoVisible READ videoVisible WRITE setVideoVisible NOTIFY videoVisibleChanged)
    Q_PROPERTY(bool navigationVisible READ navigationVisible WRITE setNavigationVisible NOTIFY navigationVisibleChanged)
    Q_PROPERTY(bool imageLightVisible READ imageLightVisible WRITE setImageLightVisible NOTIFY imageLightVisibleChanged)

public:
    explicit MenuPaneController(QObject* parent = nullptr);

    bool miscVisible() const { return m_miscVisible; }
    bool cameraVisible() const { return m_cameraVisible; }
    bool cursorVisible() const { return m_cursorVisible; }
    bool spaceMouseVisible() const { return m_spaceMouseVisible; }
    bool videoVisible() const { return m_videoVisible; }
    bool navigationVisible() const { return m_navigationVisible; }
    bool imageLightVisible() const { return m_imageLightVisible; }

    void setMiscVisible(bool visible);
    void setCameraVisible(bool visible);
    void setCursorVisible(bool visible);
    void setSpaceMouseVisible(bool visible);
    void setVideoVisible(bool visible);
    void setNavigationVisible(bool visible);
    void setImageLightVisible(bool visible);

Q_SIGNALS:
    void miscVisibleChanged(bool visible);
    void cameraVisibleChanged(bool visible);
    void cursorVisibleChanged(bool visible);
    void spaceMouseVisibleChanged(bool visible);
    void videoVisibleChanged(bool visible);
    void navigationVisibleChanged(bool visible);
    void imageLightVisibleChanged(bool visible);

private:
    void save() const;
    void load();

    bool m_miscVisible = false;
    bool m_cameraVisible = false;
    bool m_cursorVisible = false;
    bool m_spaceMouseVisible = false;
    bool m_videoVisible = false;
    bool m_navigationVisible = false;
    bool m_imageLightVisible = false;
    bool m_loaded = false;
};
