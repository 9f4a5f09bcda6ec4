/*
 * Builds the window around the render surface and the docked menu, and decides who gets a key.
 * handleKeyPress asks useKeyPress and records a used key in m_usedKeys; handleKeyRelease consults
 * that set, so both have to see the same stream of keys. The cursor and mouse-lock queries read
 * the side menu's controllers afresh on each call and treat a missing controller as a plain no.
 */
#include <app/MainWindow.h>

#include <app/SideMenu.h>

#include <qml/Brakwell/CursorController.h>
#include <qml/Brakwell/SceneController.h>

#include <QDockWidget>
#include <QKeyEvent>
#include <QWindow>

namespace tvk::qt {

MainWindow::MainWindow(const QString& title, const QSize& size) : QMainWindow(nullptr)
{
    setWindowTitle(title);
    resize(size);

    m_dock = new QDockWidget(QStringLiteral("Menu"), this);
    m_sideMenu = new SideMenu(m_dock);
    m_dock->setWidget(m_sideMenu);
    addDockWidget(Qt::RightDockWidgetArea, m_dock);
    m_dock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    m_dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    m_dock->setStyleSheet(QStringLiteral("QDockWidget::title { text-align: center; }"));

    connect(m_dock, &QDockWidget::dockLocationChanged, m_sideMenu, &SideMenu::applyClearColor);
}

void MainWindow::setRenderWindow(QWindow* window)
{
    m_renderWindow = window;
    setCentralWidget(QWidget::createWindowContainer(window, this));
}

bool MainWindow::handleKeyPress(QKeyEvent* event)
{
    const bool used = useKeyPress(event);
    if (used)
        m_usedKeys.insert(event->key());
    return used;
}

bool MainWindow::useKeyPress(QKeyEvent* event)
{
    // Compared whole below, not bit by bit: a mapping for a key without modifiers does not run for
    // Ctrl plus that key, and a key on the numeric keypad carries a modifier bit of its own.
    const int modifiers = int(event->modifiers());
    for (const KeyMapping& mapping : m_keyMappings) {
        if (mapping.key == event->key() && mapping.modifiers == modifiers) {
            if (mapping.action)
                mapping.action();
            // A mapping without an action still uses up the key, so it can switch off one of the
            // window's own keys, such as F11.
            return true;
        }
    }
    switch (event->key()) {
    case Qt::Key_Space:
        if (CursorController* cursor = m_sideMenu->cursorController())
            cursor->cycleDisplayMode();
        return true;
    case Qt::Key_Escape:
        if (isFullScreen())
            showNormal();
        return true;
    case Qt::Key_Return:
        // Consumed also without Alt: Return that a control of the menu leaves does nothing.
        if (event->modifiers() & Qt::AltModifier)
            toggleFullScreen();
        return true;
    case Qt::Key_F11:
        toggleFullScreen();
        return true;
    case Qt::Key_F12:
        Q_EMIT onScreenshot();
        return true;
    default:
        return m_sideMenu && m_sideMenu->handleKeyPress(event);
    }
}

bool MainWindow::handleKeyRelease(QKeyEvent* event)
{
    // For a real release, remove() tells whether the press was recorded and forgets it in one
    // step, so a second release of the same key is reported as unused.
    const int key = event->key();
    if (key == Qt::Key_Shift && m_sideMenu && m_sideMenu->sceneController())
        m_sideMenu->sceneController()->setShiftPressed(false);
    // A held key repeats as release and press pairs; only its last release ends the press.
    return event->isAutoRepeat() ? m_usedKeys.contains(key) : m_usedKeys.remove(key);
}

void MainWindow::toggleFullScreen()
{
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
}

void MainWindow::updateRenderWindowCursor()
{
    const bool onlyThreeDimensional =
        m_sideMenu->cursorController() && m_sideMenu->cursorController()->displayMode() ==
                                              CursorController::CursorDisplayMode::ThreeDimensionalOnly;
    const bool model = m_sideMenu->sceneController() && m_sideMenu->sceneController()->isModel();
    setCursor(model && onlyThreeDimensional ? Qt::BlankCursor : Qt::ArrowCursor);
}

bool MainWindow::lockMouseInPlace() const
{
    return m_sideMenu->sceneController() && m_sideMenu->sceneController()->lockMouseInPlace();
}

} // namespace tvk::qt
