/*
 * Drives a LinuxPlatformWindow through its native and handler entry points and checks what reaches
 * the OxGui window behind it. A test calls a method such as nativeMouseMove() or nativeKey(), the
 * platform window updates its own button, cursor or keyboard state and sends an event, and a
 * recording window flattens that event into a record. Tests then compare the records and the
 * platform window's state. A platform window must be created before input is fed to it, which
 * createAt() does, and keyboard state is shared by the whole process, so the fixture clears it.
 */
#include <OxGui/GuiApplication.h>
#include <OxGui/KeyEvent.h>
#include <OxGui/MouseButton.h>
#include <OxGui/MouseMoveEvent.h>
#include <OxGui/MousePressEvent.h>
#include <OxGui/MouseReleaseEvent.h>
#include <OxGui/MouseWheelEvent.h>
#include <OxGui/TextInputEvent.h>
#include <OxGui/Window.h>
#include <OxGui/platform/linux/LinuxGuiPlatformIntegration.h>
#include <OxGui/platform/linux/LinuxKeyboardState.h>
#include <OxGui/platform/linux/LinuxPlatformWindow.h>

#include <OxFoundation/Postman.h>
#include <OxFoundation/ResizeEvent.h>

#include <bindings/Binding.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using OxGui::CursorPosition;
using OxGui::LinuxPlatformWindow;

// What a window was sent, flattened into one record per event.
struct Received
{
    uint16_t type = 0;
    uint32_t button = 0;
    uint32_t buttons = 0;
    // x and y serve several kinds of event: the pointer position for mouse events, the deltas for
    // a wheel turn, and width and height for a resize.
    int64_t x = 0;
    int64_t y = 0;
    int32_t key = 0;
    uint8_t nativeScanCode = 0;
    int32_t modifiers = 0;
    std::string text;
};

// Keeps a copy of what it receives, since the event object belongs to the sender and need not
// survive the call.
class RecordingWindow : public OxGui::Window
{
public:
    void event(OxFoundation::EventReceiver* target, OxFoundation::Event* event) override
    {
        Received r;
        r.type = event->type;
        // The type number decides the cast, and static_cast does not check it, so each case must
        // name the class that is sent with that number. A type with no case is still recorded,
        // with only its type filled in.
        switch (event->type) {
        case OxFoundation::Event::MousePress:
            recordButton(r, *static_cast<const OxGui::MousePressEvent*>(event));
            break;
        case OxFoundation::Event::MouseRelease:
            recordButton(r, *static_cast<const OxGui::MouseReleaseEvent*>(event));
            break;
        case OxFoundation::Event::MouseMove: {
            const auto* e = static_cast<const OxGui::MouseMoveEvent*>(event);
            r.buttons = e->buttons;
            r.x = e->x;
            r.y = e->y;
            break;
        }
        case OxFoundation::Event::MouseWheel: {
            const auto* e = static_cast<const OxGui::MouseWheelEvent*>(event);
            r.x = e->xDelta;
            r.y = e->yDelta;
            break;
        }
        // Presses and releases are read through their common base, so one branch serves both;
        // r.type still tells them apart.
        case OxFoundation::Event::KeyPress:
        case OxFoundation::Event::KeyRelease: {
            const auto* e = static_cast<const OxGui::KeyEvent*>(event);
            r.key = e->key;
            r.nativeScanCode = e->nativeScanCode;
            r.modifiers = e->modifiers;
            break;
        }
        case OxFoundation::Event::TextInput:
            r.text = static_cast<const OxGui::TextInputEvent*>(event)->text;
            break;
        case OxFoundation::Event::Resize: {
            const auto* e = static_cast<const OxFoundation::ResizeEvent*>(event);
            r.x = e->width;
            r.y = e->height;
            break;
        }
        }
        received.push_back(r);
        // The record is stored first and the normal handling follows, so the window reacts to
        // events as an ordinary one would.
        Window::event(target, event);
    }

    std::vector<Received> received;

private:
    // A template because it only needs fields of the same names in the press and release events.
    // The 16-bit coordinates of a press widen to the record's 64 bits.
    template <typename ButtonEvent> static void recordButton(Received& r, const ButtonEvent& e)
    {
        r.button = e.button;
        r.buttons = e.buttons;
        r.x = e.x;
        r.y = e.y;
    }
};

class PlatformWindowTest : public testing::Test
{
protected:
    // Sets title and size before the platform window exists; create() reads them later. The window
    // is made through the application's integration, and its pointer is cast down because the
    // tests call methods that the abstract interface does not show.
    PlatformWindowTest()
    {
        window.title.set("First");
        window.width.set(800);
        window.height.set(600);
        auto* integration =
            static_cast<OxGui::LinuxGuiPlatformIntegration*>(application.platformIntegration());
        auto made = integration->createPlatformWindow(&window);
        // release() and reset() carry the ownership across the cast, so the object has a single
        // owner throughout.
        platformWindow.reset(static_cast<LinuxPlatformWindow*>(made.release()));
        OxGui::LinuxKeyboardState::current().clear();
    }

    ~PlatformWindowTest() override { OxGui::LinuxKeyboardState::current().clear(); }

    // Requires at least one record, because back() on an empty vector is undefined.
    const Received& last() const { return window.received.back(); }

    // Creates the window and moves the pointer to `start` in normal mode.
    void createAt(CursorPosition start)
    {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(platformWindow->create());
        // Gives the platform window a known last position. The move event this causes is dropped
        // by the clear below, so tests count their records from zero.
        platformWindow->nativeMouseMove(1, start.x, start.y);
        window.received.clear();
    }

    // Members are destroyed in reverse order, so the platform window goes first, while the window
    // it reports to and the application are still alive. Keep this order.
    OxGui::GuiApplication application;
    RecordingWindow window;
    std::unique_ptr<LinuxPlatformWindow> platformWindow;
};

// Walks through a whole life: not created, created, shown, destroyed and created again. A second
// create() on a live window returns false, while a second destroy() still returns true.
TEST_F(PlatformWindowTest, CreateTakesTitleAndSizeAndCanBeRepeatedAfterDestroy)
{
    EXPECT_FALSE(platformWindow->isCreated());
    // The native title stays empty, as there is no native window yet. Once created, the window
    // takes the current title and then follows later changes.
    window.title.set("Ignored while not created");
    EXPECT_EQ(platformWindow->nativeTitle(), "");
    window.title.set("First");

    ASSERT_TRUE(platformWindow->create());
    EXPECT_FALSE(platformWindow->create());
    EXPECT_TRUE(platformWindow->isCreated());
    EXPECT_FALSE(platformWindow->isShown());
    EXPECT_EQ(platformWindow->nativeTitle(), "First");
    EXPECT_EQ(platformWindow->clientWidth(), 800u);
    EXPECT_EQ(platformWindow->clientHeight(), 600u);
    EXPECT_EQ(platformWindow->kind(), 0);

    window.title.set("Second");
    EXPECT_EQ(platformWindow->nativeTitle(), "Second");
    platformWindow->show();
    EXPECT_TRUE(platformWindow->isShown());

    // Leaves the left button held across the destroy, so the test can see that both the grab and
    // the button mask are dropped.
    platformWindow->handleMousePress(1, OxGui::LeftButton, 0, 0);
    EXPECT_TRUE(platformWindow->destroy());
    EXPECT_FALSE(platformWindow->isCreated());
    EXPECT_FALSE(platformWindow->isMouseGrabbed());
    EXPECT_TRUE(platformWindow->destroy());
    EXPECT_TRUE(platformWindow->create());
    window.received.clear();
    platformWindow->handleMousePress(2, OxGui::RightButton, 0, 0);
    // Only the right button, 4, may be reported; a mask that survived the destroy would give 1 | 4
    // = 5.
    EXPECT_EQ(last().buttons, 4u) << "no button left over from before the destroy";
}

TEST_F(PlatformWindowTest, TitleIsNoLongerFollowedOnceThePlatformWindowIsGone)
{
    ASSERT_TRUE(platformWindow->create());
    // Destroys the platform window while its OxGui window lives on, the reverse of an ordinary
    // shutdown in which both go.
    platformWindow.reset();
    window.title.set("After"); // would reach a destroyed platform window if still connected
    EXPECT_EQ(window.title.get(), "After");
}

// The mask in an event is the state after it. Pressing left gives 1 and adding right gives 1 | 4 =
// 5; releasing left reports button 1 with mask 4, and releasing right reports 0. The mouse stays
// grabbed from the first press until the mask is empty, and moves in between carry the buttons
// still held.
TEST_F(PlatformWindowTest, ButtonBookkeepingAcrossPressAndRelease)
{
    createAt({10, 20});
    platformWindow->handleMousePress(2, OxGui::LeftButton, 10, 20);
    platformWindow->handleMousePress(3, OxGui::RightButton, 11, 21);
    EXPECT_TRUE(platformWindow->isMouseGrabbed());
    platformWindow->handleMouseRelease(4, OxGui::LeftButton, 12, 22);
    EXPECT_TRUE(platformWindow->isMouseGrabbed()) << "the right button is still held";
    platformWindow->nativeMouseMove(5, 13, 23);
    platformWindow->handleMouseRelease(6, OxGui::RightButton, 13, 23);
    EXPECT_FALSE(platformWindow->isMouseGrabbed());

    ASSERT_EQ(window.received.size(), 5u);
    EXPECT_EQ(window.received[0].type, OxFoundation::Event::MousePress);
    EXPECT_EQ(window.received[0].buttons, 1u);
    EXPECT_EQ(window.received[1].button, 4u);
    EXPECT_EQ(window.received[1].buttons, 5u);
    EXPECT_EQ(window.received[2].type, OxFoundation::Event::MouseRelease);
    EXPECT_EQ(window.received[2].button, 1u);
    EXPECT_EQ(window.received[2].buttons, 4u);
    EXPECT_EQ(window.received[2].x, 12);
    EXPECT_EQ(window.received[3].type, OxFoundation::Event::MouseMove);
    EXPECT_EQ(window.received[3].buttons, 4u);
    EXPECT_EQ(window.received[4].buttons, 0u);
    EXPECT_EQ(platformWindow->pressedButtons(), 0u);
}

// With no warp pending, a move to (0, 0) must not be taken for the echo of one, as it would be if
// "no warp" were stored as the origin. The second, identical move is reported too.
TEST_F(PlatformWindowTest, MovesToOriginAreReportedBeforeAnyWarp)
{
    createAt({5, 5});
    platformWindow->nativeMouseMove(2, 0, 0);
    platformWindow->nativeMouseMove(3, 0, 0);
    ASSERT_EQ(window.received.size(), 2u);
    EXPECT_EQ(last().x, 0);
    EXPECT_EQ(last().y, 0);
}

// While disabled, the pointer is pulled back to the centre of the 800 by 600 window, (400, 300),
// and only its offset from there moves a virtual position that starts at (10, 20). A move to 405
// gives x = 10 + 5 = 15. Each warp makes the pointer arrive at the centre, and that one arrival is
// swallowed.
TEST_F(PlatformWindowTest, CursorDisabledReportsRelativeMotionAndDropsOnlyTheWarpEchoes)
{
    createAt({10, 20});
    EXPECT_EQ(window.cursorPosition, (CursorPosition{10, 20}));

    platformWindow->disableCursor();
    EXPECT_EQ(platformWindow->cursorMode(), LinuxPlatformWindow::CursorMode::Disabled);
    EXPECT_TRUE(platformWindow->isCursorConfined());
    EXPECT_EQ(platformWindow->savedCursorPosition(), (CursorPosition{10, 20}));
    ASSERT_TRUE(platformWindow->warpPosition());
    EXPECT_EQ(*platformWindow->warpPosition(), (CursorPosition{400, 300}));

    platformWindow->nativeMouseMove(2, 400, 300); // the pointer arriving at the centre
    EXPECT_TRUE(window.received.empty());
    // The arrival uses up the pending warp. If it stayed set, a later real move to the centre
    // would be lost as well.
    EXPECT_FALSE(platformWindow->warpPosition());

    platformWindow->nativeMouseMove(3, 405, 300); // +5 from the centre
    ASSERT_EQ(window.received.size(), 1u);
    EXPECT_EQ(last().x, 15);
    EXPECT_EQ(last().y, 20);
    ASSERT_TRUE(platformWindow->warpPosition()) << "warped back to the centre";
    EXPECT_EQ(*platformWindow->warpPosition(), (CursorPosition{400, 300}));

    platformWindow->nativeMouseMove(4, 400, 300);
    EXPECT_EQ(window.received.size(), 1u) << "the move caused by the warp is not reported";

    // The offset from the centre is (-10, +10), so the virtual position goes from (15, 20) to (5,
    // 30).
    platformWindow->nativeMouseMove(5, 390, 310); // the virtual position is not confined
    ASSERT_EQ(window.received.size(), 2u);
    EXPECT_EQ(last().x, 5);
    EXPECT_EQ(last().y, 30);
    platformWindow->nativeMouseMove(6, 400, 300);

    platformWindow->enableCursor();
    EXPECT_EQ(platformWindow->cursorMode(), LinuxPlatformWindow::CursorMode::Normal);
    EXPECT_FALSE(platformWindow->isCursorConfined());
    // The same coordinates that were swallowed as an echo are now an ordinary position, since the
    // warp handling ended with enableCursor().
    platformWindow->nativeMouseMove(7, 400, 300); // a real move to the old centre
    ASSERT_EQ(window.received.size(), 3u);
    EXPECT_EQ(last().x, 400);
    EXPECT_EQ(last().y, 300);
}

// The centre is computed from the current client size with integer division: 200 / 2 = 100 and 101
// / 2 = 50.
TEST_F(PlatformWindowTest, WarpCentreFollowsResize)
{
    createAt({0, 0});
    platformWindow->handleResize(200, 101);
    ASSERT_EQ(window.received.size(), 1u);
    EXPECT_EQ(last().type, OxFoundation::Event::Resize);
    EXPECT_EQ(last().x, 200);
    EXPECT_EQ(last().y, 101);
    platformWindow->disableCursor();
    EXPECT_EQ(*platformWindow->warpPosition(), (CursorPosition{100, 50}));
}

// With raw input on, ordinary pointer moves are ignored, and raw motion counts only while the
// cursor is disabled. Neither early call shifts the position: the first accepted motion of (3, -2)
// starts from (10, 20) and gives (13, 18).
TEST_F(PlatformWindowTest, RawInputReplacesPointerMotion)
{
    createAt({10, 20});
    platformWindow->enableRawMouseInput();
    EXPECT_TRUE(platformWindow->isRawMouseInputEnabled());
    platformWindow->nativeMouseMove(2, 50, 50);
    platformWindow->nativeRawMouseMotion(3, 4, 4, false);
    EXPECT_TRUE(window.received.empty()) << "raw input on, cursor not disabled: no motion at all";

    platformWindow->disableCursor();
    platformWindow->nativeRawMouseMotion(4, 3, -2, false);
    ASSERT_EQ(window.received.size(), 1u);
    EXPECT_EQ(last().x, 13);
    EXPECT_EQ(last().y, 18);
    EXPECT_EQ(platformWindow->lastCursorPosition(), (CursorPosition{13, 18}));
    // An absolute report at the centre produces no event and leaves the position alone, as the
    // next relative motion shows by going from (13, 18) to (14, 19).
    platformWindow->nativeRawMouseMotion(5, 400, 300, true); // absolute, at the warp centre
    EXPECT_EQ(window.received.size(), 1u);
    platformWindow->nativeRawMouseMotion(6, 1, 1, false);
    ASSERT_EQ(window.received.size(), 2u);
    EXPECT_EQ(last().x, 14);
    EXPECT_EQ(last().y, 19);

    platformWindow->disableRawMouseInput();
    EXPECT_FALSE(platformWindow->isRawMouseInputEnabled());
}

struct KeyCase
{
    uint32_t scanCode;
    int32_t key;
    uint8_t nativeScanCode;
};

class PlatformWindowKey : public PlatformWindowTest, public testing::WithParamInterface<KeyCase>
{
};

// The full scan code selects the key, but the event keeps only its low byte. Press and release
// must carry the same pair.
TEST_P(PlatformWindowKey, PressAndReleaseCarryKeyAndLowScanCodeByte)
{
    createAt({0, 0});
    platformWindow->nativeKey(2, GetParam().scanCode, true);
    platformWindow->nativeKey(3, GetParam().scanCode, false);
    ASSERT_EQ(window.received.size(), 2u);
    EXPECT_EQ(window.received[0].type, OxFoundation::Event::KeyPress);
    EXPECT_EQ(window.received[1].type, OxFoundation::Event::KeyRelease);
    for (const Received& r : window.received) {
        EXPECT_EQ(r.key, GetParam().key);
        EXPECT_EQ(r.nativeScanCode, GetParam().nativeScanCode);
    }
}

// 0x11C and 0x1C both leave the byte 0x1C and differ only in their key, 350 against 257. The
// unmapped 0x1FF is still sent, with key -1 and byte 0xFF, so a receiver can fall back on the scan
// code.
INSTANTIATE_TEST_SUITE_P(ScanCodes, PlatformWindowKey,
                         testing::Values(KeyCase{0x11C, 350, 0x1C}, KeyCase{0x1C, 257, 0x1C},
                                         KeyCase{0x1FF, -1, 0xFF}, KeyCase{0x1E, 'A', 0x1E},
                                         KeyCase{0x47, 363, 0x47}));

// The keyboard state is updated before the event is built. So the Shift press already carries 1
// and its release already carries 0, and the Caps Lock press carries 16, which outlasts its
// release and joins right Control as 16 | 2 = 18.
TEST_F(PlatformWindowTest, KeyEventsCarryTheModifiersOfTheirMoment)
{
    createAt({0, 0});
    platformWindow->nativeKey(1, 0x2A, true);  // left Shift down
    platformWindow->nativeKey(2, 0x1E, true);  // A
    platformWindow->nativeKey(3, 0x2A, false); // left Shift up
    platformWindow->nativeKey(4, 0x3A, true);  // Caps Lock
    platformWindow->nativeKey(5, 0x3A, false);
    platformWindow->nativeKey(6, 0x11D, true); // right Control
    ASSERT_EQ(window.received.size(), 6u);
    EXPECT_EQ(window.received[0].modifiers, 1);
    EXPECT_EQ(window.received[1].modifiers, 1);
    EXPECT_EQ(window.received[2].modifiers, 0);
    EXPECT_EQ(window.received[3].modifiers, 16);
    EXPECT_EQ(window.received[4].modifiers, 16);
    EXPECT_EQ(window.received[5].modifiers, 16 | 2);
}

TEST_F(PlatformWindowTest, WheelAndTextReachTheWindow)
{
    createAt({0, 0});
    // These handlers take the x delta and then the y delta as they are; the sign change for
    // horizontal turns belongs to nativeMouseWheel().
    platformWindow->handleMouseWheel(2, 0, -120);
    platformWindow->handleMouseWheel(3, -120, 0);
    platformWindow->handleTextInput("\xE2\x82\xAC");
    ASSERT_EQ(window.received.size(), 3u);
    EXPECT_EQ(window.received[0].x, 0);
    EXPECT_EQ(window.received[0].y, -120);
    EXPECT_EQ(window.received[1].x, -120);
    EXPECT_EQ(window.received[2].text, "\xE2\x82\xAC");
}

struct WheelCase
{
    // Used as the suffix of the test name, so it must be unique in the table and made of
    // characters GoogleTest accepts in names.
    const char* name;
    int16_t delta;
    bool horizontal;
    int32_t xDelta;
    int32_t yDelta;
};

class PlatformWindowWheel : public PlatformWindowTest, public testing::WithParamInterface<WheelCase>
{
};

TEST_P(PlatformWindowWheel, NativeTurnBecomesWheelEvent)
{
    createAt({0, 0});
    // Takes one delta and a direction flag; the flag decides which axis receives it, and the other
    // axis stays 0.
    platformWindow->nativeMouseWheel(2, GetParam().delta, GetParam().horizontal);
    ASSERT_EQ(window.received.size(), 1u);
    EXPECT_EQ(last().type, OxFoundation::Event::MouseWheel);
    EXPECT_EQ(last().x, GetParam().xDelta);
    EXPECT_EQ(last().y, GetParam().yDelta);
}

// A vertical turn keeps its sign and a horizontal one is negated. The last row needs the negation
// to happen in a wider type, because 32768 does not fit in the 16-bit input.
INSTANTIATE_TEST_SUITE_P(Turns, PlatformWindowWheel,
                         testing::Values(WheelCase{"VerticalTowardsUser", -120, false, 0, -120},
                                         WheelCase{"VerticalAway", 240, false, 0, 240},
                                         WheelCase{"HorizontalRightIsNegated", 120, true, -120, 0},
                                         WheelCase{"HorizontalLeftIsNegated", -120, true, 120, 0},
                                         WheelCase{"HorizontalMostNegativeDoesNotOverflow", -32768, true,
                                                   32768, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Relative motion moves only the virtual position: the move to 430 takes it from (10, 20) to (40,
// 20), and enabling the cursor discards that and restores the saved (10, 20).
TEST_F(PlatformWindowTest, EnablingTheCursorPutsItBackWhereItWasDisabled)
{
    createAt({10, 20});
    platformWindow->disableCursor();
    platformWindow->nativeMouseMove(2, 400, 300);
    platformWindow->nativeMouseMove(3, 430, 300);
    platformWindow->enableCursor();
    EXPECT_EQ(platformWindow->lastCursorPosition(), (CursorPosition{10, 20}));

    // Disabled again without a move in between: the cursor is still at the restored point.
    platformWindow->disableCursor();
    // The saved position is taken from the last known cursor position, so enableCursor() has to
    // write the restored point there as well.
    EXPECT_EQ(platformWindow->savedCursorPosition(), (CursorPosition{10, 20}));
}

// A close request only clears `visible`; the native window is kept, so destroying it remains a
// separate step.
TEST_F(PlatformWindowTest, CloseRequestHidesTheWindowButKeepsItCreated)
{
    createAt({0, 0});
    window.visible.set(true);
    platformWindow->nativeCloseRequest();
    EXPECT_FALSE(window.visible.get());
    EXPECT_TRUE(platformWindow->isCreated());

    // A bound `visible` cannot be cleared; the refusal does not escape.
    OxBindings::Property<bool> shown{true};
    // Setting a bound property is refused with an exception. The close handler has to absorb it,
    // and the window stays visible because its source is still true.
    window.visible = OxBindings::makeBinding(shown);
    EXPECT_NO_THROW(platformWindow->nativeCloseRequest());
    EXPECT_TRUE(window.visible.get());
}

// A filter that accepts an event keeps it from the window. The platform window's own button state
// does not depend on delivery: the middle button, 2, is recorded as pressed even though no event
// arrived.
TEST_F(PlatformWindowTest, EventsPassTheApplicationsFiltersFirst)
{
    struct AcceptingFilter : OxFoundation::EventReceiver
    {
        void event(OxFoundation::EventReceiver* target, OxFoundation::Event* event) override
        {
            // The filter is told the real destination, not itself, so it can choose which
            // receivers to act on.
            EXPECT_EQ(target, expectedTarget);
            event->setAccepted(true);
        }
        OxFoundation::EventReceiver* expectedTarget = nullptr;
    } filter;
    filter.expectedTarget = &window;
    createAt({0, 0});
    application.postman()->addFilter(&filter);
    platformWindow->handleMousePress(1, OxGui::MiddleButton, 0, 0);
    // The filter is a local object, so it has to be unregistered before the postman can reach it
    // after this scope.
    application.postman()->removeFilter(&filter);
    EXPECT_TRUE(window.received.empty());
    EXPECT_EQ(platformWindow->pressedButtons(), 2u);
}

} // namespace
