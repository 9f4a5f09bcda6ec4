#include <app/SideMenu.h>

#include <qml/Brakwell/AppStyle.h>
#include <qml/Brakwell/CameraController.h>
#include <qml/Brakwell/CursorController.h>
#include <qml/Brakwell/MenuPaneController.h>
#include <qml/Brakwell/MiscController.h>
#include <qml/Brakwell/SceneController.h>
#include <qml/Brakwell/SpaceMouseController.h>
#include <qml/Brakwell/VideoController.h>

#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QVBoxLayout>

namespace tvk::qt {

namespace {

template <typename T> T* singleton(QQmlEngine* engine, const char* name)
{
    return qobject_cast<T*>(engine->singletonInstance<QObject*>(qmlTypeId("Brakwell", 1, 0, name)));
}

} // namespace

SideMenu::SideMenu(QWidget* parent) : QWidget(parent)
{
    qputenv("QT_QUICK_CONTROLS_MATERIAL_VARIANT", "Dense");
    // The root page asks for the dark theme, but a popup's background takes the window's theme:
    // without this the drop-down lists are white with white entries.
    qputenv("QT_QUICK_CONTROLS_MATERIAL_THEME", "Dark");
    QQuickStyle::setStyle(QStringLiteral("Material"));

    m_layout = new QVBoxLayout(this);
    m_layout->setAlignment(Qt::AlignTop);
    m_layout->setContentsMargins(5, 5, 5, 5);

    m_engine = new QQmlEngine(this);
    // Qt 6.4's bare engine lacks the resource import path of compiled-in modules; a first failed
    // import of Brakwell would poison the module for every later engine of the process.
    m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_view = new QQuickWidget(m_engine, this);
    m_view->setResizeMode(QQuickWidget::SizeRootObjectToView);
    m_view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/common/qml/side_menu.qml")));
    m_view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_scene = singleton<SceneController>(m_engine, "Scene");
    m_camera = singleton<CameraController>(m_engine, "Camera");
    m_cursor = singleton<CursorController>(m_engine, "Cursor");
    m_misc = singleton<MiscController>(m_engine, "Misc");
    m_spaceMouse = singleton<SpaceMouseController>(m_engine, "SpaceMouse");
    m_video = singleton<VideoController>(m_engine, "Video");
    m_menuPane = singleton<MenuPaneController>(m_engine, "MenuPane");
    m_style = singleton<AppStyle>(m_engine, "Style");

    applyClearColor();
    m_layout->addWidget(m_view);
}

bool SideMenu::handleKeyPress(QKeyEvent* event)
{
    if (!m_camera || !m_misc || !m_scene)
        return false;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const float focusStep = shift ? 1.0f : 10.0f;
    const float eyeStep = shift ? 0.005f : 0.01f;
    switch (event->key()) {
    case Qt::Key_C:
        Q_EMIT m_camera->viewAll();
        return true;
    case Qt::Key_F:
        m_misc->setFrustumViewEnabled(!m_misc->frustumViewEnabled());
        return true;
    case Qt::Key_W:
        m_misc->setWireframeEnabled(!m_misc->wireframeEnabled());
        return true;
    case Qt::Key_Shift:
        m_scene->setShiftPressed(true);
        return true;
    case Qt::Key_F2:
        if (shift)
            m_camera->setShowAutoFocusArea(!m_camera->showAutoFocusArea());
        else
            m_camera->setAutoFocus(!m_camera->autoFocus());
        return true;
    case Qt::Key_F3:
    case Qt::Key_F4:
        // Auto focus owns the focus distance.
        if (!m_camera->autoFocus())
            m_camera->setFocusDistance(m_camera->focusDistance() +
                                       (event->key() == Qt::Key_F3 ? -focusStep : focusStep));
        return true;
    case Qt::Key_F5:
    case Qt::Key_F6:
        m_camera->setPopOut(m_camera->popOut() + (event->key() == Qt::Key_F5 ? -focusStep : focusStep));
        return true;
    case Qt::Key_F7:
    case Qt::Key_F8:
        // The eye distance follows the focus distance while that is chosen.
        if (!m_camera->separationBasedOnFocusDistance())
            m_camera->setEyeDistance(m_camera->eyeDistance() +
                                     (event->key() == Qt::Key_F7 ? -eyeStep : eyeStep));
        return true;
    default:
        return false;
    }
}

bool SideMenu::controlTakesKeys() const
{
    const QQuickItem* focus = m_view->quickWindow()->activeFocusItem();
    if (!focus)
        return false;
    if (focus->inherits("QQuickTextInput") || focus->inherits("QQuickTextEdit"))
        return true;
    // A combo box keeps the focus while its list is open; other popups take it into the overlay.
    const QObject* popup = focus->property("popup").value<QObject*>();
    if (popup && popup->property("visible").toBool())
        return true;
    for (const QQuickItem* item = focus; item; item = item->parentItem()) {
        if (item->inherits("QQuickOverlay"))
            return true;
    }
    return false;
}

void SideMenu::applyClearColor()
{
    if (m_style)
        m_view->setClearColor(m_style->palette().color(QPalette::Window));
}

} // namespace tvk::qt
