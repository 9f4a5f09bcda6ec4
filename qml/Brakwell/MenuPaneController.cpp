/*
 * Keeps one visibility flag for each section of the menu pane and stores them in the settings. The
 * setters work alike: an unchanged flag does nothing, a changed one is announced and then the
 * whole set is saved. The constructor loads through these same setters, with saving held back
 * until it is done.
 */
#include "MenuPaneController.h"

#include "ValueStore.h"

#include <QSettings>

using ValueStore::storeIfChanged;

MenuPaneController::MenuPaneController(QObject* parent) : QObject(parent)
{
    load();
    // Comes after load(): otherwise the first flag that changes while loading would save the whole
    // set, overwriting stored flags not yet read.
    m_loaded = true;
}

void MenuPaneController::load()
{
    QSettings settings;
    // A key that was never written reads as false, so on a first start the sections are hidden.
    setMiscVisible(settings.value("menu_pane/misc_visible", false).toBool());
    setCameraVisible(settings.value("menu_pane/camera_visible", false).toBool());
    setCursorVisible(settings.value("menu_pane/cursor_visible", false).toBool());
    setSpaceMouseVisible(settings.value("menu_pane/spacemouse_visible", false).toBool());
    setVideoVisible(settings.value("menu_pane/video_visible", false).toBool());
    setNavigationVisible(settings.value("menu_pane/navigation_visible", false).toBool());
    setImageLightVisible(settings.value("menu_pane/image_light_visible", false).toBool());
}

void MenuPaneController::save() const
{
    if (!m_loaded)
        return;
    // The keys must match those in load() letter for letter; with a mismatch that flag would not
    // find its saved value at the next start.
    QSettings settings;
    settings.setValue("menu_pane/misc_visible", m_miscVisible);
    settings.setValue("menu_pane/camera_visible", m_cameraVisible);
    settings.setValue("menu_pane/cursor_visible", m_cursorVisible);
    settings.setValue("menu_pane/spacemouse_visible", m_spaceMouseVisible);
    settings.setValue("menu_pane/video_visible", m_videoVisible);
    settings.setValue("menu_pane/navigation_visible", m_navigationVisible);
    settings.setValue("menu_pane/image_light_visible", m_imageLightVisible);
}

void MenuPaneController::setMiscVisible(bool visible)
{
    // The field is updated before the signal goes out, so code that runs in response already finds
    // the new value in place.
    if (storeIfChanged(m_miscVisible, visible)) {
        Q_EMIT miscVisibleChanged(m_miscVisible);
        save();
    }
}

void MenuPaneController::setCameraVisible(bool visible)
{
    if (storeIfChanged(m_cameraVisible, visible)) {
        Q_EMIT cameraVisibleChanged(m_cameraVisible);
        save();
    }
}

void MenuPaneController::setCursorVisible(bool visible)
{
    if (storeIfChanged(m_cursorVisible, visible)) {
        Q_EMIT cursorVisibleChanged(m_cursorVisible);
        save();
    }
}

void MenuPaneController::setSpaceMouseVisible(bool visible)
{
    if (storeIfChanged(m_spaceMouseVisible, visible)) {
        Q_EMIT spaceMouseVisibleChanged(m_spaceMouseVisible);
        save();
    }
}

void MenuPaneController::setVideoVisible(bool visible)
{
    if (storeIfChanged(m_videoVisible, visible)) {
        Q_EMIT videoVisibleChanged(m_videoVisible);
        save();
    }
}

void MenuPaneController::setNavigationVisible(bool visible)
{
    if (storeIfChanged(m_navigationVisible, visible)) {
        Q_EMIT navigationVisibleChanged(m_navigationVisible);
        save();
    }
}

void MenuPaneController::setImageLightVisible(bool visible)
{
    if (storeIfChanged(m_imageLightVisible, visible)) {
        Q_EMIT imageLightVisibleChanged(m_imageLightVisible);
        save();
    }
}
