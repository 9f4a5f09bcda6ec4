/*
 * Checks the input event classes as plain data and then how a GuiApplication picks and uses its
 * platform integration. The event test pins type numbers, field widths and values that narrower
 * fields would spoil. The application tests pass in a recording integration, or none at all, and
 * look at which integration is in use, whether its event loop delivers a posted event and which
 * standard directories it reports. An application registers itself as CoreApplication::instance(),
 * so each test keeps just one alive at a time.
 */
#include "../OxUtils/LogCapture.h"

#include <OxGui/AbstractPlatformWindow.h>
#include <OxGui/GuiApplication.h>
#include <OxGui/KeyPressEvent.h>
#include <OxGui/KeyReleaseEvent.h>
#include <OxGui/MouseMoveEvent.h>
#include <OxGui/MousePressEvent.h>
#include <OxGui/MouseReleaseEvent.h>
#include <OxGui/MouseWheelEvent.h>
#include <OxGui/TextInputEvent.h>
#include <OxGui/platform/linux/LinuxGuiPlatformIntegration.h>

#include <OxFoundation/AbstractPlatformEventLoop.h>
#include <OxFoundation/platform/linux/LinuxPlatformEventLoop.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <type_traits>

namespace {

TEST(InputEvents, CarryTheirTypeFieldsAndClearFlags)
{
    // The arguments are timestamp, button, buttons, x and y. Here buttons is 5, which is 1 | 4:
    // the button of this event, 1, together with another that is held.
    const OxGui::MousePressEvent press(7, 1, 5, -3, 4);
    // The type numbers are written as literals here and below, so renumbering the enumeration
    // fails this test even if the code stays consistent with itself.
    EXPECT_EQ(press.type, 6);
    EXPECT_EQ(press.flags, 0);
    EXPECT_EQ(press.timestamp, 7u);
    EXPECT_EQ(press.button, 1u);
    EXPECT_EQ(press.buttons, 5u);
    EXPECT_EQ(press.x, -3);
    EXPECT_EQ(press.y, 4);
    // The widths differ between events: a press carries 16-bit coordinates, a move 64-bit ones.
    // Code that copies one into the other has to allow for that.
    static_assert(std::is_same_v<decltype(OxGui::MousePressEvent::x), int16_t>);
    static_assert(std::is_same_v<decltype(OxGui::MouseMoveEvent::x), int64_t>);
    static_assert(std::is_same_v<decltype(OxGui::KeyEvent::nativeScanCode), uint8_t>);

    const OxGui::MouseReleaseEvent release(8, 4, 1, 2, 3);
    EXPECT_EQ(release.type, 7);
    EXPECT_EQ(release.buttons, 1u);

    // Both coordinates lie outside the 32-bit range of about ±2.1 billion, so a narrowing anywhere
    // on the way into the event would change them.
    const OxGui::MouseMoveEvent move(9, 2, -5'000'000'000, 6'000'000'000);
    EXPECT_EQ(move.type, 9);
    EXPECT_EQ(move.x, -5'000'000'000);
    EXPECT_EQ(move.y, 6'000'000'000);

    const OxGui::MouseWheelEvent wheel(10, -120, 240);
    EXPECT_EQ(wheel.type, 10);
    EXPECT_EQ(wheel.xDelta, -120);
    EXPECT_EQ(wheel.yDelta, 240);

    const OxGui::KeyPressEvent keyPress(11, 0x1C, 350, 3);
    const OxGui::KeyReleaseEvent keyRelease(12, 0x2A, 352, 1);
    EXPECT_EQ(keyPress.type, 11);
    EXPECT_EQ(keyRelease.type, 12);
    // Read through the base class, as a handler shared by presses and releases would do.
    const OxGui::KeyEvent& key = keyPress;
    EXPECT_EQ(key.nativeScanCode, 0x1C);
    EXPECT_EQ(key.key, 350);
    EXPECT_EQ(key.modifiers, 3);

    // The text contains bytes above 0x7F, which must come through unchanged.
    const OxGui::TextInputEvent text("\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(text.type, 13);
    EXPECT_EQ(text.text, "\xC3\xA9t\xC3\xA9");
}

// A GUI integration that records what the application asks of it.
class RecordingIntegration : public OxGui::AbstractGuiPlatformIntegration
{
public:
    // The counters belong to the test and are reached by pointer, because the integration itself
    // is moved into the application and dies with it. They must outlive the application.
    explicit RecordingIntegration(int* guiLoopsMade, int* initCalls)
        : m_guiLoopsMade(guiLoopsMade), m_initCalls(initCalls)
    {
    }
    void init() override { ++*m_initCalls; }
    OxUtils::Dir standardDir(const OxFoundation::CoreApplication&, OxFoundation::StandardDir) const override
    {
        return {};
    }
    std::unique_ptr<OxFoundation::AbstractPlatformEventLoop> createPlatformEventLoop() override
    {
        // Records a failure without ending the test, then still returns a working loop so the
        // application can finish its construction.
        ADD_FAILURE() << "a GUI application takes its loop from createGuiPlatformEventLoop";
        return std::make_unique<OxFoundation::LinuxPlatformEventLoop>();
    }
    std::unique_ptr<OxGui::AbstractPlatformWindow> createPlatformWindow(OxGui::Window*) override
    {
        // The tests using this integration open no window, so null is never dereferenced.
        return nullptr;
    }
    std::unique_ptr<OxFoundation::AbstractPlatformEventLoop> createGuiPlatformEventLoop() override
    {
        ++*m_guiLoopsMade;
        return std::make_unique<OxFoundation::LinuxPlatformEventLoop>();
    }

private:
    int* m_guiLoopsMade;
    int* m_initCalls;
};

// Construction must call init() once and ask once for the GUI loop, and destruction must clear the
// global instance again.
TEST(GuiApplication, TakesItsLoopFromTheGivenIntegration)
{
    int guiLoopsMade = 0;
    int initCalls = 0;
    auto integration = std::make_unique<RecordingIntegration>(&guiLoopsMade, &initCalls);
    // Kept for the identity check only: after the move the application owns the object, so this
    // pointer is valid just inside the scope below.
    RecordingIntegration* expected = integration.get();
    {
        OxGui::GuiApplication application(std::move(integration));
        EXPECT_EQ(OxFoundation::CoreApplication::instance(), &application);
        EXPECT_EQ(application.platformIntegration(), expected);
        EXPECT_EQ(guiLoopsMade, 1);
        EXPECT_EQ(initCalls, 1);
    }
    EXPECT_EQ(OxFoundation::CoreApplication::instance(), nullptr);
}

TEST(GuiApplication, MakesTheLinuxIntegrationWhenNoneIsGiven)
{
    OxGui::GuiApplication application;
    EXPECT_NE(dynamic_cast<OxGui::LinuxGuiPlatformIntegration*>(application.platformIntegration()), nullptr);

    // Its loop runs: a posted event is delivered by the next processEvents.
    struct Counter : OxFoundation::EventReceiver
    {
        int received = 0;
        void event(OxFoundation::EventReceiver*, OxFoundation::Event*) override { ++received; }
    } counter;
    // The event is only queued here, with its ownership handed over; the counter stays at 0 until
    // processEvents() runs.
    application.postEvent(&counter, std::make_unique<OxFoundation::Event>(OxFoundation::Event::UserType));
    application.processEvents(0);
    EXPECT_EQ(counter.received, 1);
}

TEST(GuiApplication, StandardDirectoriesFollowTheFoundationRules)
{
    const char* previous = std::getenv("XDG_CONFIG_HOME");
    // Copied because setenv() may invalidate the string that getenv() returned. Later code only
    // tests the old pointer for null and does not read through it.
    const std::string saved = previous ? previous : "";
    setenv("XDG_CONFIG_HOME", "/tmp/oxgui-config", 1);
    {
        OxGui::GuiApplication application;
        // The two names become path components, with the organization outside the application:
        // Org, then App, under the configured directory.
        application.applicationName.set("App");
        application.organizationName.set("Org");
        OxFoundation::AbstractPlatformIntegration* integration = application.platformIntegration();
        EXPECT_EQ(
            integration->standardDir(application, OxFoundation::StandardDir::RoamingAppDataDir).toString(),
            "/tmp/oxgui-config/Org/App");
        LogCapture capture;
        // The value 4 is cast in to request a directory the integration does not support. The
        // answer is an empty path plus a warning, not an exception.
        EXPECT_TRUE(
            integration->standardDir(application, static_cast<OxFoundation::StandardDir>(4)).isEmpty());
        EXPECT_NE(capture.text().find("[warning] [OxGui::LinuxGuiPlatformIntegration::standardDir] "
                                      "Unsupported standard directory requested"),
                  std::string::npos)
            << capture.text();
    }
    // A variable that was unset is removed again instead of being set to an empty string, so later
    // tests see the same environment as before.
    if (previous)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

} // namespace
