/*
 * These tests drive the main window with its docked side menu, and in the last test the whole
 * presenter program, through real Qt events. Most of them use the WindowShell fixture, which
 * supplies the main window and the render window; a test then adds an event watcher or an
 * Initializer, depending on which side it checks. Input is sent straight to the window or widget
 * it belongs to, and the outcome is read from signals, controllers or the shared rendererLog.
 * Effects that arrive through the event loop are awaited with processUntil, so a check placed
 * directly after an action states that the effect is immediate.
 */
#include "ShellFixture.h"
#include "WarningCapture.h"

#include <tests/Brakwell/UnreadableFolder.h>

#include <app/MainWindow.h>
#include <app/PresenterProgram.h>
#include <app/RendererInitializer.h>
#include <app/SideMenu.h>
#include <app/WindowEventWatcher.h>
#include <renderer/lumora/NotificationCallback.h>

#include <qml/Brakwell/AppStyle.h>
#include <qml/Brakwell/CameraController.h>
#include <qml/Brakwell/CursorController.h>
#include <qml/Brakwell/MenuPaneController.h>
#include <qml/Brakwell/MiscController.h>
#include <qml/Brakwell/SceneController.h>
#include <qml/Brakwell/SpaceMouseController.h>
#include <qml/Brakwell/VideoController.h>

#include <OxFoundation/CoreApplication.h>
#include <OxFoundation/Event.h>
#include <OxFoundation/Object.h>

#include <QCursor>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSet>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string_view>

// A statically linked QML plugin is only registered if something refers to it, which this macro
// does. It has to stay outside the unnamed namespace, because it declares a symbol that the plugin
// defines at global scope.
Q_IMPORT_QML_PLUGIN(BrakwellPlugin)

namespace {

using shelltest::processUntil;
using tvk::qt::MainWindow;

using shelltest::Initializer;
using shelltest::rendererLog;
using shelltest::WindowShell;

TEST_F(WindowShell, SideMenuHoldsTheEightSingletons)
{
    tvk::qt::SideMenu* menu = m_mainWindow->sideMenu();
    ASSERT_NE(menu, nullptr);
    // A set drops duplicates, so a size of eight proves that no two getters return the same
    // object. A single null pointer would still count as an entry, hence the separate check for
    // it.
    const QSet<QObject*> controllers = {menu->sceneController(),      menu->cameraController(),
                                        menu->cursorController(),     menu->miscController(),
                                        menu->spaceMouseController(), menu->videoController(),
                                        menu->menuPaneController(),   menu->appStyle()};
    EXPECT_EQ(controllers.size(), 8);
    EXPECT_FALSE(controllers.contains(nullptr));
    EXPECT_EQ(m_mainWindow->dockWidget()->windowTitle(), "Menu");
    // DockWidgetClosable is absent from the flags, so the user can move or float the menu but has
    // no button to close it.
    EXPECT_EQ(m_mainWindow->dockWidget()->features(),
              QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    EXPECT_EQ(m_mainWindow->dockWidgetArea(m_mainWindow->dockWidget()), Qt::RightDockWidgetArea);
}

TEST_F(WindowShell, ClearColourIsAppliedAgainWhenTheDockMoves)
{
    show();
    QQuickWidget* view = m_mainWindow->sideMenu()->quickWidget();
    const QColor windowColour = m_mainWindow->sideMenu()->appStyle()->palette().color(QPalette::Window);
    EXPECT_EQ(view->quickWindow()->color(), windowColour);

    // Magenta stands for a lost clear colour. Without overwriting it first, the check after the
    // move would pass on the colour left from before, even if nothing had applied it again.
    view->setClearColor(Qt::magenta);
    m_mainWindow->addDockWidget(Qt::LeftDockWidgetArea, m_mainWindow->dockWidget());
    EXPECT_TRUE(processUntil([&] { return view->quickWindow()->color() == windowColour; }));

    // The move back is checked as well, so that a colour applied on the first move alone does not
    // pass.
    view->setClearColor(Qt::magenta);
    m_mainWindow->addDockWidget(Qt::RightDockWidgetArea, m_mainWindow->dockWidget());
    EXPECT_TRUE(processUntil([&] { return view->quickWindow()->color() == windowColour; }));
}

TEST_F(WindowShell, CloseIsSwallowedOnceThenTheFilterIsGone)
{
    show();
    tvk::qt::WindowEventWatcher& watcher = watch();
    int closes = 0;
    // The lambda runs while close() is still being handled, so its visibility check covers the
    // moment of the signal and the check further down covers the time after it.
    QObject::connect(&watcher, &tvk::qt::WindowEventWatcher::close, [&] {
        ++closes;
        EXPECT_TRUE(m_mainWindow->isVisible()) << "the window stays on screen while the renderer goes";
    });

    // QWidget::close() returns false when the close event was ignored, which is how a swallowed
    // close shows itself to the caller.
    EXPECT_FALSE(m_mainWindow->close());
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(m_mainWindow->isVisible());

    // This time the event is accepted and the count stays at 1: the watcher reacts to one close
    // and then lets the window go.
    EXPECT_TRUE(m_mainWindow->close()) << "a second close is not seen by the watcher";
    EXPECT_EQ(closes, 1);
}

TEST_F(WindowShell, KeysOfTheMainWindowAndTheMenuReachTheHandlerOthersDoNot)
{
    show();
    watch();
    // The two handlers add different amounts, so the sum tells which one ran: plain N makes it 1,
    // Ctrl+N makes it 101, and the last plain N makes it 102.
    int presses = 0;
    m_mainWindow->setKeyMappings(
        {{Qt::Key_N, 0, [&] { ++presses; }}, {Qt::Key_N, int(Qt::ControlModifier), [&] { presses += 100; }}});

    EXPECT_TRUE(sendKey(m_mainWindow.get(), Qt::Key_N));
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(sendKey(m_mainWindow->sideMenu()->quickWidget(), Qt::Key_N, Qt::ControlModifier));
    EXPECT_EQ(presses, 101);
    // Shift+N matches neither mapping. If extra modifiers were ignored, the plain N handler would
    // run and the sum would be 102 here.
    sendKey(m_mainWindow->sideMenu()->quickWidget(), Qt::Key_N, Qt::ShiftModifier);
    EXPECT_EQ(presses, 101) << "modifiers must match exactly";

    // The root-folder dialog and message boxes are windows of their own: their typing is theirs.
    QFileDialog dialog(m_mainWindow.get());
    // A native dialog would take its keys outside Qt. Qt's own dialog is a widget with a window
    // handle that the test can send events to.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    ASSERT_TRUE(processUntil([&] { return dialog.windowHandle() && dialog.windowHandle()->isExposed(); }));
    // Both targets are tried because a typed key first reaches the QWindow and is then passed on
    // to a widget; neither stage may trigger the mapping.
    sendKey(&dialog, Qt::Key_N);
    sendKey(dialog.windowHandle(), Qt::Key_N);
    EXPECT_EQ(presses, 101);
    dialog.hide();

    // A floating dock becomes a top-level window, just as the dialog is one, yet its keys must
    // still count. The rule therefore cannot simply be that other windows are ignored.
    m_mainWindow->dockWidget()->setFloating(true);
    ASSERT_TRUE(processUntil([&] { return m_mainWindow->dockWidget()->windowHandle() != nullptr; }));
    EXPECT_TRUE(sendKey(m_mainWindow->sideMenu(), Qt::Key_N));
    EXPECT_EQ(presses, 102);
}

TEST_F(WindowShell, RenderWindowMouseGoesOutMenuPressesAreRememberedAndTheCursorFollows)
{
    show();
    tvk::qt::WindowEventWatcher& watcher = watch();
    int mouseEvents = 0;
    int scrollEvents = 0;
    QObject::connect(&watcher, &tvk::qt::WindowEventWatcher::mouseEvent,
                     [&](QMouseEvent*) { ++mouseEvents; });
    QObject::connect(&watcher, &tvk::qt::WindowEventWatcher::scrollEvent,
                     [&](QWheelEvent*) { ++scrollEvents; });
    SceneController* scene = m_mainWindow->sideMenu()->sceneController();
    CursorController* cursor = m_mainWindow->sideMenu()->cursorController();
    QQuickWidget* menuView = m_mainWindow->sideMenu()->quickWidget();
    // The local position is fixed at (1, 1) because the checks below depend on the global
    // position. Buttons default to none, as for a release or a move without a drag.
    const auto mouse = [](QEvent::Type type, QPointF global, Qt::MouseButtons buttons = Qt::NoButton) {
        return QMouseEvent(type, QPointF(1, 1), global, Qt::LeftButton, buttons, Qt::NoModifier);
    };

    QMouseEvent press = mouse(QEvent::MouseButtonPress, {123.7, 45.2}, Qt::LeftButton);
    QCoreApplication::sendEvent(m_renderWindow, &press);
    QMouseEvent move = mouse(QEvent::MouseMove, {130, 50}, Qt::LeftButton);
    QCoreApplication::sendEvent(m_renderWindow, &move);
    QMouseEvent release = mouse(QEvent::MouseButtonRelease, {130, 50});
    QCoreApplication::sendEvent(m_renderWindow, &release);
    // An angle delta of 120 is one notch of an ordinary mouse wheel. The pixel delta stays empty,
    // as it does for devices that report no pixels.
    QWheelEvent wheel(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(m_renderWindow, &wheel);
    EXPECT_EQ(mouseEvents, 3);
    EXPECT_EQ(scrollEvents, 1);

    // Over a model with only the 3D cursor shown, the system cursor goes over the render view.
    cursor->setDisplayMode(CursorController::CursorDisplayMode::ThreeDimensionalOnly);
    scene->setIsModel(true);
    QCoreApplication::sendEvent(m_renderWindow, &move);
    EXPECT_EQ(m_mainWindow->cursor().shape(), Qt::BlankCursor);
    QMouseEvent menuMove = mouse(QEvent::MouseMove, {700, 50});
    // The mode and the model are unchanged, so the arrow comes back purely because the pointer is
    // now over the menu.
    QCoreApplication::sendEvent(menuView, &menuMove);
    EXPECT_EQ(m_mainWindow->cursor().shape(), Qt::ArrowCursor);
    // The display mode is still ThreeDimensionalOnly, so the arrow in the next check is due to the
    // missing model alone.
    scene->setIsModel(false);
    QCoreApplication::sendEvent(m_renderWindow, &move);
    EXPECT_EQ(m_mainWindow->cursor().shape(), Qt::ArrowCursor) << "a picture keeps the system cursor";

    // A press on the menu is remembered for the sliders' fine adjustment.
    QMouseEvent menuPress = mouse(QEvent::MouseButtonPress, {712, 40}, Qt::LeftButton);
    QCoreApplication::sendEvent(menuView, &menuPress);
    EXPECT_TRUE(m_mainWindow->mousePressed());
    // The global position is stored, not the local (1, 1). The scene controller holds the same x,
    // 712, as a float.
    EXPECT_EQ(m_mainWindow->pressPosition(), QPoint(712, 40));
    EXPECT_EQ(scene->mousePressedX(), 712.0f);
    // While a menu drag locks the pointer, it is put back where the drag started.
    scene->setLockMouseInPlace(true);
    // The pointer is first moved well away, so finding it at (712, 40) again can only come from
    // the lock. The wait is needed because the window system may move the pointer with a delay.
    QCursor::setPos(900, 300);
    QMouseEvent menuDrag = mouse(QEvent::MouseMove, {900, 300}, Qt::LeftButton);
    QCoreApplication::sendEvent(menuView, &menuDrag);
    EXPECT_TRUE(processUntil([] { return QCursor::pos() == QPoint(712, 40); }));
    scene->setLockMouseInPlace(false);
    QMouseEvent menuRelease = mouse(QEvent::MouseButtonRelease, {712, 40});
    QCoreApplication::sendEvent(menuView, &menuRelease);
    EXPECT_FALSE(m_mainWindow->mousePressed());
    // Press, move and release gave 3, and the two further moves over the render window in the
    // cursor checks make 5. The four events sent to the menu add nothing.
    EXPECT_EQ(mouseEvents, 5) << "the menu's mouse does not go to the render view";
}

TEST_F(WindowShell, UpdateEventsPumpTheFoundationLoop)
{
    // The receiver counts its own event type and passes every event on to the base class, so the
    // base handling still takes place.
    struct Receiver : OxFoundation::Object
    {
        void event(OxFoundation::EventReceiver* target, OxFoundation::Event* event) override
        {
            if (event->type == OxFoundation::Event::UserType)
                ++received;
            OxFoundation::Object::event(target, event);
        }
        int received = 0;
    } receiver;
    OxFoundation::CoreApplication* foundation = OxFoundation::CoreApplication::instance();
    // The foundation's application object must be the one the Qt side owns; otherwise the event
    // would be posted to a queue that nobody pumps here.
    ASSERT_EQ(foundation, &shelltest::application().guiApplication());
    // Ownership of the event moves into the queue. Posting does not deliver, so the count is still
    // 0 on the next line and reaches 1 only once the Qt events have been processed.
    foundation->postEvent(&receiver, std::make_unique<OxFoundation::Event>(OxFoundation::Event::UserType));
    EXPECT_EQ(receiver.received, 0);
    EXPECT_TRUE(processUntil([&] { return receiver.received == 1; }));
}

TEST_F(WindowShell, InitializerWithoutConfigKeepsTheProgramDefaults)
{
    // The configuration is applied inside the constructor, so the results can be checked at once
    // without waiting for events.
    m_initializer = std::make_unique<Initializer>(m_mainWindow.get(), nullptr);
    EXPECT_TRUE(rendererLog.aspectsCreated);
    EXPECT_EQ(rendererLog.backgroundColor, glm::vec4(0.3f, 0.3f, 0.3f, 1.0f));
    EXPECT_EQ(m_initializer->config().slowSeekOffset, 1.0);
    EXPECT_EQ(m_initializer->config().cameraMappings, tvk::qt::defaultCameraMappings());
}

TEST_F(WindowShell, InitializerReadsTheConfigFile)
{
    // The file has to be written before the Initializer is built, since that is when it is read.
    writeConfig(R"({"background_color": "#ff0000", "root_folder": "/srv/media",
                    "camera_controls_mapping": [{"button": "RightButton", "action": "translation"}],
                    "key_mappings": [{"key": "Key_F9", "action": "switch_eyes"}]})");
    m_initializer = std::make_unique<Initializer>(m_mainWindow.get(), nullptr);
    EXPECT_EQ(rendererLog.backgroundColor, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(m_mainWindow->sideMenu()->sceneController()->rootFolder(), QUrl::fromLocalFile("/srv/media"));
    // One configured camera mapping yields exactly one entry: the list from the file replaces the
    // default mappings and is not appended to them.
    const std::vector<tvk::qt::CameraMapping> onlyConfigured = {
        {{Qt::RightButton}, 0, tvk::qt::CameraAction::translation}};
    EXPECT_EQ(m_initializer->config().cameraMappings, onlyConfigured);
    ASSERT_EQ(m_initializer->config().keyMappings.size(), 1u);
    EXPECT_EQ(m_initializer->config().keyMappings[0].key, Qt::Key_F9);
}

// One way in which a root folder can fail: the end of the expected log message, and whether the
// folder is there at all.
struct UnlistableRoot
{
    const char* problem;
    bool exists;
};

class WindowShellUnlistableRoot : public WindowShell, public testing::WithParamInterface<UnlistableRoot>
{
};

// A root folder that is not there, or that may not be listed, is named in the log (the menu shows
// it so).
TEST_P(WindowShellUnlistableRoot, IsNamedInTheLog)
{
    QTemporaryDir media;
    // The temporary directory creates only the parent. The path below it does not exist until
    // something makes it, which is what the first case relies on.
    const QString root = QDir(media.path()).filePath("media");
    // Being optional, the folder object is made for the second case only, and it then lives until
    // the end of the test, past the checks.
    std::optional<UnreadableFolder> unreadable;
    if (GetParam().exists)
        unreadable.emplace(root);
    // Building the JSON with Qt quotes and escapes the path, which pasting it into a string would
    // not do.
    writeConfig(QJsonDocument(QJsonObject{{"root_folder", root}}).toJson());
    // The capture must be in place before the Initializer is built, because the warning is logged
    // during construction.
    shelltest::WarningCapture warnings;
    m_initializer = std::make_unique<Initializer>(m_mainWindow.get(), nullptr);
    EXPECT_TRUE(warnings.contains("The root folder \"" + root.toStdString() + "\" " + GetParam().problem));
    // The failing folder is still set as the root; the warning does not make the program fall back
    // to another one.
    EXPECT_EQ(m_mainWindow->sideMenu()->sceneController()->rootFolder(), QUrl::fromLocalFile(root));
}

INSTANTIATE_TEST_SUITE_P(WindowShell, WindowShellUnlistableRoot,
                         testing::Values(UnlistableRoot{"does not exist", false},
                                         UnlistableRoot{"cannot be read", true}));

TEST_F(WindowShell, AspectRatioFollowsTheRenderWindowButIgnoresZeroSizes)
{
    m_initializer = std::make_unique<Initializer>(m_mainWindow.get(), nullptr);
    // 400 / 200 gives the 2.0 expected below.
    m_renderWindow->resize(400, 200);
    EXPECT_FLOAT_EQ(m_initializer->camera().aspectRatio.get(), 2.0f);
    // Counted after the first resize, so the increase checked at the end must come from the later
    // ones.
    const int projectionUpdates = rendererLog.projectionUpdates;
    // A height of 0 would mean dividing by zero, and 0 x 0 would give no number at all. In both
    // cases the camera keeps its last usable ratio, 2.0.
    m_renderWindow->resize(400, 0);
    EXPECT_FLOAT_EQ(m_initializer->camera().aspectRatio.get(), 2.0f);
    m_renderWindow->resize(0, 0);
    EXPECT_FLOAT_EQ(m_initializer->camera().aspectRatio.get(), 2.0f);
    // 300 / 300 gives 1.0 and shows that the zero sizes did not stop later resizes from being
    // followed.
    m_renderWindow->resize(300, 300);
    EXPECT_FLOAT_EQ(m_initializer->camera().aspectRatio.get(), 1.0f);
    EXPECT_GT(rendererLog.projectionUpdates, projectionUpdates) << "the renderer hears of the projection";
}

TEST_F(WindowShell, ClosingTheMainWindowDeletesTheRendererAndKeepsTheWindow)
{
    show();
    m_initializer = std::make_unique<Initializer>(m_mainWindow.get(), nullptr);
    EXPECT_FALSE(m_mainWindow->close());
    // The log is kept outside the renderer, so it can still be read after the renderer is gone.
    EXPECT_TRUE(rendererLog.destroyed);
    // The Initializer outlives its renderer and returns null from then on, so callers have to
    // check the pointer after a close.
    EXPECT_EQ(m_initializer->renderer(), nullptr);
    EXPECT_TRUE(m_mainWindow->isVisible());
}

} // namespace

namespace {

// Searches depth first and tests an item before its children, so a button is found ahead of a
// label inside it with the same text. An item without a text property reads as an empty string and
// does not match a caption. Returns null when nothing matches.
QQuickItem* itemWithText(QQuickItem* item, const QString& text)
{
    if (item->property("text").toString() == text)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = itemWithText(child, text))
            return found;
    }
    return nullptr;
}

// The program as it starts, on this machine's CPU device: the side menu is drawn by Qt Quick's
// software renderer, and its buttons keep their backgrounds there.
TEST(WindowPresenterProgram, OnACpuDeviceTheMenuIsDrawnInSoftwareWithItsButtons)
{
    if (!shelltest::hasDisplay())
        GTEST_SKIP() << "no X display to open a window on";
    shelltest::application();
    const QString previous = QDir::currentPath();
    QDir::setCurrent(QStringLiteral(OX_RUNTIME_DIR)); // the renderer's shaders
    {
        tvk::qt::PresenterProgram program;
        // The software path is chosen for CPU adapters, so on a machine with another adapter there
        // is nothing to check.
        if (!program.vulkanWindow().defaultAdapterIsCpu())
            GTEST_SKIP() << "the Vulkan adapter is no CPU device";
        auto* view = program.mainWindow().sideMenu()->findChild<QQuickWidget*>();
        ASSERT_NE(view, nullptr);
        // The root object is null until the QML has loaded, and the search for the button below
        // needs it.
        ASSERT_TRUE(processUntil([view] { return view->isVisible() && view->rootObject(); }));
        EXPECT_TRUE(AppStyle::softwareRendered());
        EXPECT_EQ(view->quickWindow()->rendererInterface()->graphicsApi(), QSGRendererInterface::Software);

        QQuickItem* browse = itemWithText(view->rootObject(), QStringLiteral("Browse..."));
        ASSERT_NE(browse, nullptr);
        const QImage menu = view->grabFramebuffer();
        // Left of the caption, inside the button; and the menu beside the button.
        const QPointF inside = browse->mapToScene(QPointF(8.0, browse->height() / 2.0));
        // Three units below the lower edge at half the width, which is outside the button but
        // still on the menu.
        const QPointF beside = browse->mapToScene(QPointF(browse->width() / 2.0, browse->height() + 3.0));
        const QColor button = menu.pixelColor(inside.toPoint());
        const QColor background = menu.pixelColor(beside.toPoint());
        // Lightness runs from 0 to 255. The absolute difference allows a button lighter or darker
        // than the menu; a button drawn without its background would give a difference near 0.
        EXPECT_GT(std::abs(button.lightness() - background.lightness()), 8)
            << "button " << button.name().toStdString() << ", menu " << background.name().toStdString();
    }
    QDir::setCurrent(previous);
}

} // namespace
