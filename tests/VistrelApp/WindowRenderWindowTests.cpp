/*
 * Tests the Vulkan window class on a real X display, and the conversion of Qt mouse events into
 * engine events. The fixture shows a window, waits until it is exposed and only then makes a
 * device; the tests read instance, surface, size and cursor from that window. The mouse tests
 * reuse the fixture and run a table of cases through a helper that flattens the engine event
 * received into plain values for comparison. The test of a failing constructor stands apart from
 * the fixture, since it needs an environment without a driver.
 */
#include "ShellTestApplication.h"

#include <app/LumoraRendererQt.h>
#include <app/LumoraWindowQt.h>
#include <renderer/lumora/LumoraWindowExtentWatcher.h>

#include <OxFoundation/Event.h>
#include <OxGui/MouseMoveEvent.h>
#include <OxGui/MousePressEvent.h>
#include <OxGui/MouseReleaseEvent.h>

#include <QCursor>
#include <QMouseEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

using shelltest::processUntil;

// The Vulkan window shown on its own at a known place, with the device made for its surface.
class WindowLumoraWindowQt : public testing::Test
{
protected:
    // A skip or failed assertion here keeps the test body from running, but TearDown still runs
    // and has to cope with whatever was made so far.
    void SetUp() override
    {
        if (!shelltest::hasDisplay())
            GTEST_SKIP() << "no X display to open a window on";
        shelltest::application();
        m_lumoraWindow = std::make_unique<LumoraWindowQt>();
        QWindow* window = m_lumoraWindow->window();
        window->setGeometry(40, 30, 200, 100);
        window->show();
        // Showing a window only asks the X server for it; the events that report it exposed must
        // be processed before the device is made for its surface.
        ASSERT_TRUE(processUntil([window] { return window->isExposed(); }));
        m_device = m_lumoraWindow->createDevice();
        ASSERT_TRUE(m_device.isValid());
    }

    // The device goes first, the window before the Qt instance it was made with.
    void TearDown() override
    {
        // Assigning an empty device lets go of the one held here while the window and its surface
        // still exist.
        m_device = OxGpu::Device();
        // Null when SetUp skipped before making the window. The QWindow is deleted here
        // explicitly, ahead of the object that handed it out.
        if (m_lumoraWindow)
            delete m_lumoraWindow->window();
        m_lumoraWindow.reset();
    }

    std::unique_ptr<LumoraWindowQt> m_lumoraWindow;
    OxGpu::Device m_device;
};

TEST_F(WindowLumoraWindowQt, WrapsQtsInstanceAndSurface)
{
    EXPECT_TRUE(m_lumoraWindow->instance().isValid());
    EXPECT_TRUE(m_lumoraWindow->surface().isValid());
    // The size tests rely on this ratio of 1: the 200 by 100 given to Qt is then also the size
    // expected in pixels.
    EXPECT_EQ(m_lumoraWindow->devicePixelRatio(), 1.0f);
}

TEST_F(WindowLumoraWindowQt, SizeFollowsAResize)
{
    // The render targets see the window through an extent watcher.
    const std::shared_ptr<Lumora::WindowExtentWatcher> watcher =
        std::make_shared<tvk::lumora::LumoraWindowExtentWatcher>(m_lumoraWindow.get());
    // The starting size is the one SetUp gave the window, so changing the geometry there means
    // changing these numbers too.
    EXPECT_EQ(m_lumoraWindow->width(), 200u);
    EXPECT_EQ(m_lumoraWindow->height(), 100u);
    EXPECT_EQ(m_lumoraWindow->viewport(), glm::vec4(0.0f, 0.0f, 200.0f, 100.0f));
    EXPECT_EQ(watcher->width(), 200u);
    EXPECT_EQ(watcher->height(), 100u);
    EXPECT_EQ(watcher->scaleFactor(), 1.0f);

    m_lumoraWindow->window()->resize(320, 150);
    // The resize arrives later through the event loop. Only the width is waited for; height,
    // viewport and watcher are read straight after, so they must have followed by the time the
    // width has.
    ASSERT_TRUE(processUntil([this] { return m_lumoraWindow->width() == 320u; }));
    EXPECT_EQ(m_lumoraWindow->height(), 150u);
    EXPECT_EQ(m_lumoraWindow->viewport(), glm::vec4(0.0f, 0.0f, 320.0f, 150.0f));
    EXPECT_EQ(watcher->width(), 320u);
    EXPECT_EQ(watcher->height(), 150u);
}

TEST_F(WindowLumoraWindowQt, CursorPositionIsWindowLocalWhereverTheWindowIs)
{
    QWindow* window = m_lumoraWindow->window();
    // Two places tell local from screen coordinates: at the second one the cursor is at (410, 220)
    // on the screen, yet (10, 20) is still expected.
    for (const QPoint place : {QPoint(40, 30), QPoint(400, 200)}) {
        window->setPosition(place);
        ASSERT_TRUE(processUntil([&] { return window->mapToGlobal(QPoint(0, 0)) == place; }));
        QCursor::setPos(place + QPoint(10, 20));
        // The pointer is moved by the X server, so the test waits until Qt reports the new place
        // before asking the window.
        ASSERT_TRUE(processUntil([&] { return QCursor::pos() == place + QPoint(10, 20); }));
        EXPECT_EQ(m_lumoraWindow->cursorPosition(), glm::vec2(10.0f, 20.0f));
    }
}

// A plain TEST, because the fixture's SetUp would already build a window with the normal driver.
// The exact message matters: the presenter's smoke test looks for the same text in the program's
// output.
TEST(WindowLumoraWindowQtStart, WithoutAVulkanDriverTheConstructorThrows)
{
    if (!shelltest::hasDisplay())
        GTEST_SKIP() << "no X display to open a window on";
    shelltest::application();
    // The loader finds no driver: Qt cannot make its instance.
    qputenv("VK_ICD_FILENAMES", "/nonexistent/icd.json");
    try {
        LumoraWindowQt window;
        // Non-fatal, so the variable is still unset below when nothing was thrown.
        ADD_FAILURE() << "the constructor returned";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Failed to create QVulkanInstance");
    }
    // The environment belongs to the whole process; left set, it would keep later tests here from
    // making their Vulkan instance.
    qunsetenv("VK_ICD_FILENAMES");
}

// What reached the engine from one Qt mouse event.
struct EngineMouse
{
    uint16_t type = 0;
    // One button as the engine numbers it: 1 left, 2 middle, 4 right, and 0 for a side button or a
    // move.
    uint32_t button = 0;
    // The sum of the codes of the buttons held, so left and right together give 5.
    uint32_t buttons = 0;
    int64_t x = 0;
    int64_t y = 0;
};

// Converts one event and returns what the callback received, or nullopt when it was not called.
// The callback writes to a local by reference, so it counts only what is delivered before
// convertMouseEvent returns.
std::optional<EngineMouse> convert(QMouseEvent& event, QWindow* window)
{
    std::optional<EngineMouse> received;
    LumoraRendererQt::convertMouseEvent(&event, window, [&received](OxFoundation::Event* e) {
        EXPECT_FALSE(received.has_value()) << "one engine event per Qt event";
        // An event of some other type keeps its type with zeros for the rest, so it still shows up
        // as a mismatch in the test.
        EngineMouse m{e->type};
        // The type decides which class the event is cast to; static_cast checks nothing at run
        // time, so each branch must name the class that belongs to its type.
        if (e->type == OxFoundation::Event::MousePress) {
            auto* press = static_cast<OxGui::MousePressEvent*>(e);
            m = {e->type, press->button, press->buttons, press->x, press->y};
        } else if (e->type == OxFoundation::Event::MouseRelease) {
            auto* release = static_cast<OxGui::MouseReleaseEvent*>(e);
            m = {e->type, release->button, release->buttons, release->x, release->y};
        } else if (e->type == OxFoundation::Event::MouseMove) {
            auto* move = static_cast<OxGui::MouseMoveEvent*>(e);
            // A move is caused by no single button, so button is 0 and only the mask of held
            // buttons is taken.
            m = {e->type, 0, move->buttons, move->x, move->y};
        }
        received = m;
    });
    return received;
}

struct MouseCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits or underscores.
    const char* name;
    QEvent::Type qtType;
    Qt::MouseButton button;
    Qt::MouseButtons buttons;
    QPointF local;
    // nullopt means that the Qt event must not reach the engine at all.
    std::optional<EngineMouse> expected;
};

// Combines the shown window with a table entry; SetUp and TearDown run for each case, so no case
// sees the window of another.
class WindowMouseConversion : public WindowLumoraWindowQt, public testing::WithParamInterface<MouseCase>
{
};

TEST_P(WindowMouseConversion, ReachesTheEngine)
{
    const MouseCase& c = GetParam();
    QWindow* window = m_lumoraWindow->window();
    // The global position is derived from the window's place, so both positions in the event
    // describe the same point.
    const QPointF global = QPointF(window->mapToGlobal(QPoint(0, 0))) + c.local;
    QMouseEvent event(c.qtType, c.local, global, c.button, c.buttons, Qt::NoModifier);
    // Cleared beforehand, so that a conversion which accepts the event is noticed by the check
    // below.
    event.setAccepted(false);
    const std::optional<EngineMouse> received = convert(event, window);
    EXPECT_FALSE(event.isAccepted()) << "the Qt event is left as it was";
    // Fatal, because the lines below read both optionals; once they agree, testing received alone
    // is enough.
    ASSERT_EQ(received.has_value(), c.expected.has_value());
    // The double click case ends here, with nothing received and nothing expected.
    if (!received)
        return;
    EXPECT_EQ(received->type, c.expected->type);
    EXPECT_EQ(received->button, c.expected->button);
    EXPECT_EQ(received->buttons, c.expected->buttons);
    EXPECT_EQ(received->x, c.expected->x);
    EXPECT_EQ(received->y, c.expected->y);
}

constexpr uint16_t press = OxFoundation::Event::MousePress;
constexpr uint16_t release = OxFoundation::Event::MouseRelease;
constexpr uint16_t move = OxFoundation::Event::MouseMove;

// The less obvious rows: the side button has no code of its own, and of the three held buttons
// only left and right count, 1 + 4 = 5. The release reports 4 for the right button while the mask
// holds just the middle one, 2. The move adds left and middle to 3. Coordinates lose their
// fraction toward zero, so 10.9 becomes 10 and -0.5 becomes 0, where rounding down would give -1.
INSTANTIATE_TEST_SUITE_P(Window, WindowMouseConversion,
                         testing::Values(MouseCase{"LeftPress",
                                                   QEvent::MouseButtonPress,
                                                   Qt::LeftButton,
                                                   Qt::LeftButton,
                                                   {10, 20},
                                                   EngineMouse{press, 1, 1, 10, 20}},
                                         MouseCase{"RightPressIsFour",
                                                   QEvent::MouseButtonPress,
                                                   Qt::RightButton,
                                                   Qt::RightButton,
                                                   {10, 20},
                                                   EngineMouse{press, 4, 4, 10, 20}},
                                         MouseCase{"MiddlePressIsTwo",
                                                   QEvent::MouseButtonPress,
                                                   Qt::MiddleButton,
                                                   Qt::MiddleButton,
                                                   {10, 20},
                                                   EngineMouse{press, 2, 2, 10, 20}},
                                         MouseCase{"SideButtonIsZeroWithTheHeldMask",
                                                   QEvent::MouseButtonPress,
                                                   Qt::BackButton,
                                                   Qt::BackButton | Qt::LeftButton | Qt::RightButton,
                                                   {1, 2},
                                                   EngineMouse{press, 0, 5, 1, 2}},
                                         MouseCase{"Release",
                                                   QEvent::MouseButtonRelease,
                                                   Qt::RightButton,
                                                   Qt::MiddleButton,
                                                   {3, 4},
                                                   EngineMouse{release, 4, 2, 3, 4}},
                                         MouseCase{"MoveCarriesTheMask",
                                                   QEvent::MouseMove,
                                                   Qt::NoButton,
                                                   Qt::LeftButton | Qt::MiddleButton,
                                                   {150, 90},
                                                   EngineMouse{move, 0, 3, 150, 90}},
                                         MouseCase{"CoordinatesAreTruncated",
                                                   QEvent::MouseMove,
                                                   Qt::NoButton,
                                                   Qt::NoButton,
                                                   {10.9, 20.7},
                                                   EngineMouse{move, 0, 0, 10, 20}},
                                         MouseCase{"PastTheLeftEdgeTruncatesTowardZero",
                                                   QEvent::MouseButtonPress,
                                                   Qt::LeftButton,
                                                   Qt::LeftButton,
                                                   {-0.5, 5.5},
                                                   EngineMouse{press, 1, 1, 0, 5}},
                                         MouseCase{"DoubleClickSendsNothing",
                                                   QEvent::MouseButtonDblClick,
                                                   Qt::LeftButton,
                                                   Qt::LeftButton,
                                                   {5, 5},
                                                   std::nullopt}),
                         [](const testing::TestParamInfo<MouseCase>& info) {
                             // Names the cases by their text instead of an index, as in
                             // Window/WindowMouseConversion.ReachesTheEngine/LeftPress, so a
                             // filter on a name survives reordering the table.
                             return std::string(info.param.name);
                         });

} // namespace
