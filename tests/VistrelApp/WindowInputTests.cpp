/*
 * Feeds synthetic key, mouse and wheel events into the shell's windows and checks what reaches the
 * menu controllers, the camera and the renderer. A test calls start() first, then sends input
 * through the fixture's helpers. Keys go to the main window, mouse and wheel events to the render
 * window. The shared rendererLog works in both directions: it records options, loads and seeks
 * sent to the renderer, and tests set its fields to choose what the shell reads back, such as the
 * 3D cursor position or the scene centre.
 */
#include "ShellFixture.h"

#include <qml/Brakwell/CameraController.h>
#include <qml/Brakwell/CursorController.h>
#include <qml/Brakwell/MiscController.h>
#include <qml/Brakwell/SceneController.h>
#include <qml/Brakwell/VideoController.h>

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWheelEvent>

#include <glm/geometric.hpp>

#include <cmath>

namespace {

using shelltest::rendererLog;
using tvk::qt::CameraAction;

// Adds event helpers and short accessors to the window fixture. The accessors reach through the
// menu and the initializer, so they are for use after start().
class WindowInput : public shelltest::WindowShell
{
protected:
    // The configuration has to be on disk before the shell initialises; an empty argument writes
    // none. The width check matters because tests turn pixels into fractions of the window size.
    void start(const QByteArray& config = {})
    {
        if (!config.isEmpty())
            writeConfig(config);
        show();
        initialize();
        ASSERT_GT(m_renderWindow->width(), 0);
    }

    // Calls the handler directly, so the result tells whether the window took the key.
    bool key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        return m_mainWindow->handleKeyPress(&event);
    }

    // As in Qt, button is the one that caused the event and buttons is the set held after it. A
    // move therefore passes NoButton first, and the release of the last button passes NoButton
    // second. The position is local to the render window.
    void mouse(QEvent::Type type, QPointF position, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QMouseEvent event(type, position, m_renderWindow->mapToGlobal(position), button, buttons, modifiers);
        QCoreApplication::sendEvent(m_renderWindow, &event);
    }

    // Qt counts wheel angle in eighths of a degree, so 120 is one notch of a common mouse wheel; a
    // positive delta turns away from the user.
    void wheel(QPointF position, int delta)
    {
        QWheelEvent event(position, m_renderWindow->mapToGlobal(position), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(m_renderWindow, &event);
    }

    // Creates an empty file and asks the scene controller to open it. With no content, nothing but
    // the name can tell a picture, a video and a model apart.
    void openFile(const QString& name)
    {
        QFile file(m_workDir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        Q_EMIT menu()->sceneController()->OpenFile(QUrl::fromLocalFile(file.fileName()));
    }

    CameraController* cameraMenu() const { return menu()->cameraController(); }
    SceneController* scene() const { return menu()->sceneController(); }
    tvk::OrbitalStereoCamera& camera() const { return m_initializer->camera(); }
    QPointF center() const { return QPointF(m_renderWindow->width() / 2.0, m_renderWindow->height() / 2.0); }
};

// Configured mappings are tried before the fixed menu keys and match on key and modifiers
// together. A press that matches no mapping falls through to the fixed key.
TEST_F(WindowInput, ConfiguredKeysComeFirstAndNeedTheirExactModifiers)
{
    start(R"({"key_mappings": [{"key": "Key_Space", "action": "next_item", "modifiers": ["control"]},
                               {"key": "Key_F", "action": "next_folder"},
                               {"key": "Key_N", "action": "prev_item"}]})");
    int nextItem = 0, nextFolder = 0, prevItem = 0;
    QObject::connect(scene(), &SceneController::nextItem, [&] { ++nextItem; });
    QObject::connect(scene(), &SceneController::nextFolder, [&] { ++nextFolder; });
    QObject::connect(scene(), &SceneController::prevItem, [&] { ++prevItem; });
    CursorController* cursor = menu()->cursorController();
    cursor->setDisplayMode(CursorController::CursorDisplayMode::Both);
    // Remembered because F is also a fixed key of the menu; the value must be the same after the
    // mapped press.
    const bool frustum = menu()->miscController()->frustumViewEnabled();

    EXPECT_TRUE(sendKey(m_mainWindow.get(), Qt::Key_Space, Qt::ControlModifier));
    EXPECT_EQ(nextItem, 1);
    EXPECT_EQ(cursor->displayMode(), CursorController::CursorDisplayMode::Both);
    // Space without Control misses the mapping and reaches the fixed key, which steps the cursor
    // display mode on from Both.
    EXPECT_TRUE(sendKey(m_mainWindow.get(), Qt::Key_Space));
    EXPECT_EQ(nextItem, 1);
    EXPECT_EQ(cursor->displayMode(), CursorController::CursorDisplayMode::ThreeDimensionalOnly);

    EXPECT_TRUE(sendKey(m_mainWindow.get(), Qt::Key_F));
    EXPECT_EQ(nextFolder, 1);
    EXPECT_EQ(menu()->miscController()->frustumViewEnabled(), frustum) << "the mapping hides the menu's key";

    // A mapping without a modifiers entry means no modifiers at all, so Shift or the keypad flag
    // is enough to miss it.
    sendKey(m_mainWindow.get(), Qt::Key_N, Qt::ShiftModifier);
    sendKey(m_mainWindow.get(), Qt::Key_N, Qt::KeypadModifier);
    EXPECT_EQ(prevItem, 0);
    sendKey(m_mainWindow.get(), Qt::Key_N);
    EXPECT_EQ(prevItem, 1);
}

// Walks through the built-in keys with no configuration. The steps share one set of controllers,
// so later expectations build on earlier ones.
TEST_F(WindowInput, FixedKeysOfTheMenu)
{
    start();
    CameraController* camera = cameraMenu();
    MiscController* misc = menu()->miscController();
    // Automatic focus and focus-based separation are switched off because under them the adjusting
    // keys have no effect.
    camera->setAutoFocus(false);
    camera->setFocusDistance(50.0f);
    camera->setPopOut(0.0f);
    camera->setSeparationBasedOnFocusDistance(false);
    camera->setEyeDistance(0.06f);

    // One key press and the three settings expected after it.
    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        float focus, popOut, eye;
    };
    // The rows accumulate. Focus goes 50, 60 with F4, 61 with Shift+F4, then 51 with F3. Pop-out
    // goes 0, 10, 9, and eye distance 0.06, 0.07, 0.065. Shift selects the finer step: 1 instead
    // of 10, or 0.005 instead of 0.01. Reordering rows breaks the numbers.
    for (const Case& c :
         {Case{Qt::Key_F4, Qt::NoModifier, 60, 0, 0.06f}, Case{Qt::Key_F4, Qt::ShiftModifier, 61, 0, 0.06f},
          Case{Qt::Key_F3, Qt::NoModifier, 51, 0, 0.06f}, Case{Qt::Key_F6, Qt::NoModifier, 51, 10, 0.06f},
          Case{Qt::Key_F5, Qt::ShiftModifier, 51, 9, 0.06f}, Case{Qt::Key_F8, Qt::NoModifier, 51, 9, 0.07f},
          Case{Qt::Key_F7, Qt::ShiftModifier, 51, 9, 0.065f}}) {
        EXPECT_TRUE(key(c.key, c.modifiers));
        EXPECT_FLOAT_EQ(camera->focusDistance(), c.focus) << c.key;
        EXPECT_FLOAT_EQ(camera->popOut(), c.popOut) << c.key;
        EXPECT_NEAR(camera->eyeDistance(), c.eye, 1e-6f) << c.key;
    }

    // Under auto focus and focus-based separation the keys are taken but change nothing.
    camera->setAutoFocus(true);
    EXPECT_TRUE(key(Qt::Key_F4));
    EXPECT_TRUE(key(Qt::Key_F3, Qt::ShiftModifier));
    camera->setSeparationBasedOnFocusDistance(true);
    // Read after focus-based separation is on, since switching it on may itself set a new eye
    // distance.
    const float eye = camera->eyeDistance();
    EXPECT_TRUE(key(Qt::Key_F8));
    // 51 is what the last row of the table left behind.
    EXPECT_FLOAT_EQ(camera->focusDistance(), 51.0f);
    EXPECT_FLOAT_EQ(camera->eyeDistance(), eye);

    EXPECT_TRUE(key(Qt::Key_F2));
    EXPECT_FALSE(camera->autoFocus());
    const bool area = camera->showAutoFocusArea();
    // With Shift the key toggles the display of the focus area and leaves the focus mode alone.
    EXPECT_TRUE(key(Qt::Key_F2, Qt::ShiftModifier));
    EXPECT_NE(camera->showAutoFocusArea(), area);
    EXPECT_FALSE(camera->autoFocus());

    const bool wireframe = misc->wireframeEnabled();
    EXPECT_TRUE(key(Qt::Key_W));
    EXPECT_NE(misc->wireframeEnabled(), wireframe);
    // The last value sent to the renderer must agree with the menu, not just the menu with itself.
    EXPECT_EQ(rendererLog.optionValues<bool>("wireframe_enabled").back(), !wireframe);

    const int viewAlls = rendererLog.viewAlls;
    EXPECT_TRUE(key(Qt::Key_C));
    EXPECT_EQ(rendererLog.viewAlls, viewAlls + 1);

    // Both the press and the release go through the window, because the scene controller's flag
    // must fall again when Shift is let go.
    EXPECT_TRUE(sendKey(m_mainWindow.get(), Qt::Key_Shift, Qt::ShiftModifier));
    EXPECT_TRUE(scene()->shiftPressed());
    EXPECT_TRUE(sendKey(m_mainWindow.get(), Qt::Key_Shift, Qt::NoModifier, QEvent::KeyRelease));
    EXPECT_FALSE(scene()->shiftPressed());

    EXPECT_TRUE(key(Qt::Key_Return)) << "Return is consumed so that the menu's fields do nothing with it";
    EXPECT_TRUE(key(Qt::Key_Escape));
    EXPECT_FALSE(m_mainWindow->isFullScreen());
    // A key with neither a mapping nor a fixed meaning is reported as not taken.
    EXPECT_FALSE(key(Qt::Key_Q));
}

// Video keys are consumed for any content but take effect when a video is open. The same presses
// are therefore tried on a picture first.
TEST_F(WindowInput, VideoKeysActOnlyOnAVideo)
{
    start(R"({"video_seek_offset_seconds_slow": 2, "video_seek_offset_seconds_fast": 30,
              "key_mappings": [{"key": "Key_Right", "action": "video_seek_forward_slow"},
                               {"key": "Key_Left", "action": "video_seek_backward_fast"},
                               {"key": "Key_P", "action": "toggle_video_pause"},
                               {"key": "Key_R", "action": "video_restart_from_beginning"},
                               {"key": "Key_E", "action": "switch_eyes"},
                               {"key": "Key_3", "action": "folder_3"},
                               {"key": "Key_0", "action": "item_10"}]})");
    VideoController* video = menu()->videoController();
    openFile("still.png");
    // Paused beforehand, so that a pause toggle acting on the picture would show up as a change.
    video->setPaused(true);
    EXPECT_TRUE(key(Qt::Key_Right));
    EXPECT_TRUE(key(Qt::Key_P));
    EXPECT_TRUE(rendererLog.seeks.empty());
    EXPECT_TRUE(video->paused());

    openFile("clip.mp4");
    key(Qt::Key_Right);
    key(Qt::Key_Left);
    // Seeks are relative offsets in seconds taken from the configuration: slow forward is +2, fast
    // backward is -30.
    EXPECT_EQ(rendererLog.seeks, (std::vector<double>{2.0, -30.0}));
    key(Qt::Key_P);
    EXPECT_FALSE(video->paused());
    EXPECT_FALSE(rendererLog.optionValues<bool>("pause_video").back());
    // Paused again to show that restarting also resumes playback.
    video->setPaused(true);
    key(Qt::Key_R);
    EXPECT_FALSE(video->paused());
    // Restarting loads the video anew: the picture, the clip and the clip again make three loads,
    // the last two with the same path.
    ASSERT_EQ(rendererLog.loads.size(), 3u);
    EXPECT_EQ(rendererLog.loads[2].first, "video");
    EXPECT_EQ(rendererLog.loads[2].second, rendererLog.loads[1].second);

    const bool flipped = cameraMenu()->flipped();
    key(Qt::Key_E);
    EXPECT_NE(cameraMenu()->flipped(), flipped);
    // The menu's flag has to arrive at the camera as well.
    EXPECT_NE(camera().flipped.get(), flipped);

    std::vector<int> folders, items;
    QObject::connect(scene(), &SceneController::selectFolder, [&](int index) { folders.push_back(index); });
    QObject::connect(scene(), &SceneController::selectItem, [&](int index) { items.push_back(index); });
    key(Qt::Key_3);
    key(Qt::Key_0);
    // folder_3 passes its number on unchanged, while item_10 arrives as index 9, one less than its
    // number.
    EXPECT_EQ(folders, std::vector<int>{3});
    EXPECT_EQ(items, std::vector<int>{9});
}

// The lookup compares the whole button set and the modifiers, so an extra button or a held Control
// gives None rather than the nearest match.
TEST_F(WindowInput, CameraActionNeedsTheExactButtonsAndModifiers)
{
    start();
    struct Case
    {
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        CameraAction action;
    };
    for (const Case& c :
         {Case{Qt::LeftButton, Qt::NoModifier, CameraAction::rotateAroundCursor},
          Case{Qt::LeftButton | Qt::RightButton, Qt::NoModifier, CameraAction::rotateAroundCenter},
          Case{Qt::MiddleButton, Qt::NoModifier, CameraAction::translation},
          Case{Qt::LeftButton, Qt::ControlModifier, CameraAction::None},
          Case{Qt::RightButton, Qt::NoModifier, CameraAction::None},
          Case{Qt::LeftButton | Qt::MiddleButton, Qt::NoModifier, CameraAction::None}})
        EXPECT_EQ(m_initializer->cameraActionFor(c.buttons, c.modifiers), c.action) << int(c.buttons);
}

// Follows one drag from press to release: the press picks the orbit centre, locks the 3D cursor
// and hides the pointer, moves rotate the camera, and the release undoes the lock and returns the
// pointer to where the drag began.
TEST_F(WindowInput, RotationAroundTheCursorLocksItSkipsTheFirstMoveAndPutsThePointerBack)
{
    start();
    // Marks the scene as a model without loading one, so that the mouse drives the camera and not
    // a picture.
    scene()->setIsModel(true);
    rendererLog.cursorPosition = glm::vec3(1, 2, 3);
    camera().position = glm::vec3(0, 0, -10);
    const QPointF start = center();
    const QPoint startOnScreen = m_renderWindow->mapToGlobal(start.toPoint());
    QCursor::setPos(startOnScreen);
    // The pointer may take a moment to arrive, and the drag must start from a known screen
    // position for the final check to mean anything.
    ASSERT_TRUE(shelltest::processUntil([&] { return QCursor::pos() == startOnScreen; }));

    mouse(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(rendererLog.optionValues<bool>("cursor_locked"), std::vector<bool>{true});
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
    // The orbit centre is the 3D cursor position that the renderer reported at the press.
    EXPECT_EQ(camera().orbitCenter.get(), glm::vec3(1, 2, 3));

    const glm::vec3 before = camera().position.get();
    mouse(QEvent::MouseMove, start + QPointF(80, 0), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(camera().position.get(), before) << "the first move only records the position";
    // Rotates by the 40 pixels since the recorded position at 80, not by the 120 since the press.
    mouse(QEvent::MouseMove, start + QPointF(120, 0), Qt::NoButton, Qt::LeftButton);
    EXPECT_NE(camera().position.get(), before);
    // The eye starts at (0, 0, -10), so the distance to (1, 2, 3) is sqrt(1 + 4 + 169), about
    // 13.19, before and after.
    EXPECT_NEAR(glm::length(camera().position.get() - glm::vec3(1, 2, 3)),
                glm::length(before - glm::vec3(1, 2, 3)), 1e-3f)
        << "an orbit keeps the distance to its centre";

    // Synthetic events do not move the real pointer. It is moved away here so that its return
    // after the release can be observed.
    QCursor::setPos(startOnScreen + QPoint(120, 0));
    mouse(QEvent::MouseButtonRelease, start + QPointF(120, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(rendererLog.optionValues<bool>("cursor_locked"), (std::vector<bool>{true, false}));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(shelltest::processUntil([&] { return QCursor::pos() == startOnScreen; }));
    // Press, two moves and release make four.
    EXPECT_EQ(rendererLog.forwardedMouseEvents, 4) << "the engine sees every event first";

    // Both buttons rotate around the scene centre, without locking the cursor.
    rendererLog.sceneCenter = glm::vec3(5, 0, 0);
    mouse(QEvent::MouseButtonPress, start, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    EXPECT_EQ(camera().orbitCenter.get(), glm::vec3(5, 0, 0));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    mouse(QEvent::MouseButtonRelease, start, Qt::RightButton, Qt::NoButton);
}

// Runs the shell's camera beside a reference camera that is orbited directly, and expects the same
// path from both. After a step that turns the up vector over, the shell must negate later vertical
// movement, which the reference imitates with its own flag.
TEST_F(WindowInput, AnOrbitOverTheTopReversesLaterVerticalMoves)
{
    start();
    scene()->setIsModel(true);
    tvk::OrbitalStereoCamera expected;
    // Both cameras need the same starting state, or the positions could not be compared after the
    // steps.
    for (tvk::OrbitalStereoCamera* c : {&camera(), &expected}) {
        c->position = glm::vec3(0, 0, -10);
        c->setViewDirection(glm::vec3(0, 0, 1));
        c->setUpVector(glm::vec3(0, 1, 0));
        c->convergenceDistance = 10.0f;
    }
    rendererLog.sceneCenter = glm::vec3(0.0f);
    const QPointF start = center();
    mouse(QEvent::MouseButtonPress, start, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
    // The first move of a drag just records the position, so the loop's first move is a full 150
    // pixels.
    mouse(QEvent::MouseMove, start, Qt::NoButton, Qt::LeftButton | Qt::RightButton);

    // A step of more than a quarter turn upward turns the up vector over; the next step of the
    // same pointer motion then turns the other way.
    const float dy = 150.0f / float(m_renderWindow->height());
    // The angle in radians is the travelled fraction of the window height times 10. This
    // precondition holds for windows up to 954 pixels high, where 1500 / 954 is about 1.572.
    ASSERT_GT(dy * 10.0f, 1.5708f);
    bool flipped = m_initializer->orbitFlipped();
    for (int step = 1; step <= 2; ++step) {
        const bool turnedOver = expected.orbit(0.0f, (flipped ? -dy : dy) * 10.0f);
        // Without a turnover in the first step, the second step would not exercise the reversal.
        if (step == 1)
            ASSERT_TRUE(turnedOver);
        // The flag changes whenever a step turns the up vector over, so a second turnover would
        // restore the original sense.
        flipped = flipped != turnedOver;
        // Positions are absolute, 150 and then 300 pixels below the start, which makes each step
        // 150 pixels.
        mouse(QEvent::MouseMove, start + QPointF(0, 150 * step), Qt::NoButton,
              Qt::LeftButton | Qt::RightButton);
        EXPECT_NEAR(glm::length(camera().position.get() - expected.position.get()), 0.0f, 1e-3f) << step;
        EXPECT_EQ(m_initializer->orbitFlipped(), flipped) << step;
    }
    mouse(QEvent::MouseButtonRelease, start, Qt::RightButton, Qt::NoButton);
}

// Covers two presses that must not start a rotation: a left press while the focus area is hovered,
// and Control with the right button, which focuses on the 3D cursor.
TEST_F(WindowInput, TheFocusAreaKeepsItsDragAndControlRightSetsTheFocus)
{
    start();
    scene()->setIsModel(true);
    rendererLog.focusAreaHovered = true;
    mouse(QEvent::MouseButtonPress, center(), Qt::LeftButton, Qt::LeftButton);
    // The cursor lock is the first sign of a rotation around the cursor; no value at all means
    // that the press was left to the focus area.
    EXPECT_TRUE(rendererLog.optionValues<bool>("cursor_locked").empty());
    mouse(QEvent::MouseButtonRelease, center(), Qt::LeftButton, Qt::NoButton);
    rendererLog.focusAreaHovered = false;

    camera().nearPlane = 0.1f;
    camera().farPlane = 1000.0f;
    camera().position = glm::vec3(0.0f);
    // Focus distance is a percentage of the range from near to far plane. A point at 500.05 gives
    // (500.05 - 0.1) / 999.9 = 0.5, hence the 50 expected at the end.
    rendererLog.cursorPosition = glm::vec3(0, 0, 500.05f);
    cameraMenu()->setAutoFocus(true);
    cameraMenu()->setFocusDistance(10.0f);
    mouse(QEvent::MouseButtonPress, center(), Qt::RightButton, Qt::RightButton, Qt::ControlModifier);
    EXPECT_FLOAT_EQ(cameraMenu()->focusDistance(), 10.0f) << "auto focus owns the focus";
    mouse(QEvent::MouseButtonRelease, center(), Qt::RightButton, Qt::NoButton);
    cameraMenu()->setAutoFocus(false);
    mouse(QEvent::MouseButtonPress, center(), Qt::RightButton, Qt::RightButton, Qt::ControlModifier);
    EXPECT_NEAR(cameraMenu()->focusDistance(), 50.0f, 1e-3f);
}

TEST_F(WindowInput, PanAcrossTheWindowScalesWithTheSensitivity)
{
    start();
    scene()->setIsModel(true);
    const float width = float(m_renderWindow->width());
    struct Case
    {
        float sensitivity;
        float factor;
    };
    for (const Case& c : {Case{5, 1.0f}, Case{1, 0.01f}}) {
        scene()->setMouseSensitivity(c.sensitivity);
        camera().position = glm::vec3(0.0f);
        camera().verticalFieldOfView = 30.0f;
        camera().convergenceDistance = 10.0f;
        // Puts the last known pointer position at the left edge. The camera position is read after
        // this move, so whatever the move itself does stays out of the measured distance.
        mouse(QEvent::MouseMove, QPointF(0, 10), Qt::NoButton, Qt::MiddleButton);
        const glm::vec3 before = camera().position.get();
        mouse(QEvent::MouseMove, QPointF(width, 10), Qt::NoButton, Qt::MiddleButton);
        // Uses the full 30 degree angle, not half of it; the constant converts degrees to radians.
        const float expected = std::tan(30.0f * 0.017453292f) * 10.0f * c.factor;
        EXPECT_NEAR(camera().position.get().x - before.x, expected, expected * 1e-4f) << c.sensitivity;
        EXPECT_NEAR(camera().position.get().y, before.y, 1e-6f);
    }
    // Without the middle button held nothing moves.
    const glm::vec3 still = camera().position.get();
    mouse(QEvent::MouseMove, QPointF(0, 10), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(camera().position.get(), still);
}

// One wheel notch moves the eye by a percentage of its distance to the 3D cursor. The focus
// setting is then recomputed so that the point in focus stays where it was in the scene.
TEST_F(WindowInput, WheelDolliesTowardTheCursorAndKeepsTheFocusPoint)
{
    start();
    scene()->setIsModel(true);
    // Before any model there is nothing to dolly against: the camera stays put and finite.
    const glm::vec3 start = camera().position.get();
    wheel(center(), 120);
    wheel(center(), -120);
    EXPECT_EQ(camera().position.get(), start);

    rendererLog.sceneExtent = glm::vec3(4.0f);
    // The model is opened before the camera is placed, so the numbers below do not depend on where
    // loading leaves the camera.
    openFile("model.glb");
    cameraMenu()->setAutoFocus(false);
    camera().position = glm::vec3(0, 0, -20);
    camera().setViewDirection(glm::vec3(0, 0, 1));
    camera().nearPlane = 0.1f;
    camera().farPlane = 1000.0f;
    cameraMenu()->setFocusDistance(2.0f);
    // A focus distance of 2 percent lies 0.1 + 999.9 * 0.02 = 20.098 ahead of the eye, at z =
    // 0.098.
    const glm::vec3 focusPoint = glm::vec3(0, 0, -20) + glm::vec3(0, 0, 1) * (0.1f + 999.9f * 0.02f);
    rendererLog.cursorPosition = glm::vec3(0.0f);

    wheel(center(), 120);
    // The eye is 20 away from the cursor at the origin. A zoom amount of 10, for example, would
    // give a step of 2 and leave the eye at z = -18.
    const float step = scene()->zoomAmount() / 100.0f * 20.0f;
    EXPECT_NEAR(camera().position.get().z, -20.0f + step, 1e-4f);
    const float focusDistance = glm::length(focusPoint - camera().position.get());
    // Converts the new distance back into a percentage. In the same example it is 18.098, which
    // gives about 1.8 instead of the former 2.
    EXPECT_NEAR(cameraMenu()->focusDistance(), (focusDistance - 0.1f) / 999.9f * 100.0f, 1e-3f);
}

// Over a picture the wheel changes the zoom between 1, the window fit, and 10, and the middle
// button pans. These events go to the picture view and not to the engine.
TEST_F(WindowInput, PictureZoomsAtThePointerAndPansOnlyWhenZoomed)
{
    start();
    openFile("photo.png");
    ASSERT_FALSE(scene()->isModel());
    const QPointF middle = center();

    mouse(QEvent::MouseButtonPress, middle, Qt::MiddleButton, Qt::MiddleButton);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "at the window fit there is nothing to pan";
    mouse(QEvent::MouseButtonRelease, middle, Qt::MiddleButton, Qt::NoButton);

    // Zooming out at the window fit must stop at 1.
    wheel(middle, -120);
    EXPECT_EQ(m_initializer->pictureView().zoom, 1.0f);
    for (int i = 0; i < 40; ++i)
        wheel(middle, 120);
    // Forty notches are more than enough to reach the upper limit, where the zoom has to stay.
    EXPECT_FLOAT_EQ(rendererLog.optionValues<float>("image_zoom").back(), 10.0f);

    mouse(QEvent::MouseButtonPress, middle, Qt::MiddleButton, Qt::MiddleButton);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::ClosedHandCursor);
    mouse(QEvent::MouseMove, middle + QPointF(m_renderWindow->width() / 4.0, 0), Qt::NoButton,
          Qt::MiddleButton);
    const std::array<float, 2> moved =
        rendererLog.optionValues<std::array<float, 2>>("image_translation").back();
    // Translation is measured in half window widths, so a quarter of the width is 0.5. Unlike a
    // camera drag, the press itself sets the starting position, and the first move already counts.
    EXPECT_NEAR(moved[0], 0.5f, 1e-3f);
    EXPECT_NEAR(moved[1], 0.0f, 1e-3f);
    mouse(QEvent::MouseButtonRelease, middle, Qt::MiddleButton, Qt::NoButton);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(rendererLog.forwardedMouseEvents, 0) << "the engine sees no mouse over a picture";

    // Zooms out at a point off the centre, which could leave an offset behind; back at zoom 1 the
    // picture must be centred exactly.
    for (int i = 0; i < 40; ++i)
        wheel(middle + QPointF(30, 30), -120);
    EXPECT_EQ(m_initializer->pictureView().zoom, 1.0f);
    EXPECT_EQ(m_initializer->pictureView().translation, glm::vec2(0.0f));
}

// The key press requests a picture from the renderer, and the test waits for it to arrive on the
// clipboard as an image.
TEST_F(WindowInput, ScreenshotKeyPutsTheRgbaPictureOnTheClipboard)
{
    start();
    // Width and height differ, so swapped dimensions would be noticed.
    rendererLog.screenshotWidth = 6;
    rendererLog.screenshotHeight = 4;
    // An image left from earlier would satisfy the wait below at once.
    QGuiApplication::clipboard()->clear();
    EXPECT_TRUE(sendKey(m_mainWindow.get(), Qt::Key_F12));
    QImage image;
    // Keeps processing events until an image is there, as it need not be present when the key
    // handler returns.
    ASSERT_TRUE(shelltest::processUntil([&] {
        image = QGuiApplication::clipboard()->image();
        return !image.isNull();
    }));
    EXPECT_EQ(image.size(), QSize(6, 4));
    // Samples the last pixel, which a wrong row length or size would disturb. The three colour
    // values differ, so swapped channels would show too.
    EXPECT_EQ(image.pixelColor(5, 3), QColor(200, 100, 50, 255));
}

} // namespace
