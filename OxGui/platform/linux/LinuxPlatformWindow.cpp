/*
 * Simulates a native window's input side without a display. The native* operations translate raw
 * input and pass it to the handle* methods, which update the button, grab, cursor and size state
 * and then build an event that send() delivers through the application. State is updated before
 * the event goes out, so a receiver that queries the window sees the new values. While the cursor
 * is disabled, each move is turned into a relative change and the cursor is sent back to the
 * centre, whose resulting move is swallowed.
 */
#include <OxGui/platform/linux/LinuxPlatformWindow.h>

#include <OxGui/Key.h>
#include <OxGui/KeyPressEvent.h>
#include <OxGui/KeyReleaseEvent.h>
#include <OxGui/KeyboardModifier.h>
#include <OxGui/MouseMoveEvent.h>
#include <OxGui/MousePressEvent.h>
#include <OxGui/MouseReleaseEvent.h>
#include <OxGui/MouseWheelEvent.h>
#include <OxGui/TextInputEvent.h>
#include <OxGui/Window.h>
#include <OxGui/platform/linux/LinuxGuiPlatformIntegration.h>
#include <OxGui/platform/linux/LinuxKeyboardState.h>

#include <OxFoundation/CoreApplication.h>
#include <OxFoundation/ResizeEvent.h>
#include <OxUtils/Logging.h>

#include <bindings/ReadOnlyProperty.h>

namespace OxGui {

LinuxPlatformWindow::LinuxPlatformWindow(LinuxGuiPlatformIntegration* integration, Window* window)
    : AbstractPlatformWindow(window, 0), m_logger(integration->logger())
{
}

bool LinuxPlatformWindow::create()
{
    // A second create fails and leaves the existing window's state untouched.
    if (m_created)
        return false;
    // setTitle and setSize are ignored before creation, so the window's own properties supply the
    // starting values here.
    m_nativeTitle = window()->title.get();
    m_clientWidth = window()->width.get();
    m_clientHeight = window()->height.get();
    m_created = true;
    return true;
}

bool LinuxPlatformWindow::destroy()
{
    if (m_created) {
        // A window that is gone sees no more releases: forget the buttons, grab and confinement
        // rather than carry them into the next create.
        m_created = false;
        m_shown = false;
        m_pressedButtons = 0;
        m_mouseGrabbed = false;
        m_cursorConfined = false;
    }
    // Succeeds even when there was nothing to destroy. Cursor mode and raw input setting are kept
    // for a later create.
    return true;
}

void LinuxPlatformWindow::show()
{
    if (m_created)
        m_shown = true;
}

void LinuxPlatformWindow::hide()
{
    m_shown = false;
}

void LinuxPlatformWindow::disableCursor()
{
    // warpCursor only records its target; m_lastCursorPosition changes once a move arrives in
    // handleMouseMove.
    m_savedCursorPosition = m_lastCursorPosition;
    m_cursorMode = CursorMode::Disabled;
    warpCursor(clientCenter());
    m_cursorConfined = true;
}

void LinuxPlatformWindow::enableCursor()
{
    m_cursorConfined = false;
    // The cursor goes back where it was (so a later disableCursor saves that point, not the
    // centre); a warp to the centre whose move was never seen must not swallow a later real move
    // to that point.
    m_warpPosition.reset();
    m_lastCursorPosition = m_savedCursorPosition;
    m_cursorMode = CursorMode::Normal;
}

void LinuxPlatformWindow::enableRawMouseInput()
{
    m_rawMouseInput = true;
}

void LinuxPlatformWindow::disableRawMouseInput()
{
    m_rawMouseInput = false;
}

void LinuxPlatformWindow::grabMouse()
{
    if (m_created)
        m_mouseGrabbed = true;
}

void LinuxPlatformWindow::releaseMouse()
{
    m_mouseGrabbed = false;
}

void LinuxPlatformWindow::setTitle(const std::string& title)
{
    if (m_created)
        m_nativeTitle = title;
}

void LinuxPlatformWindow::setSize(uint32_t width, uint32_t height)
{
    // Unlike handleResize, this sends no ResizeEvent.
    if (!m_created)
        return;
    m_clientWidth = width;
    m_clientHeight = height;
}

void LinuxPlatformWindow::handleResize(uint32_t width, uint32_t height)
{
    // Stored before sending, so a receiver of the event already sees the new size, and the centre
    // used for warps follows it.
    m_clientWidth = width;
    m_clientHeight = height;
    OxFoundation::ResizeEvent event(static_cast<int32_t>(width), static_cast<int32_t>(height));
    send(event);
}

void LinuxPlatformWindow::handleMousePress(uint32_t timestamp, uint32_t button, int16_t x, int16_t y)
{
    // Buttons are bits in a mask. With bit 1 held, pressing bit 2 gives an event mask of 3;
    // releasing bit 1 then leaves 2.
    m_pressedButtons |= button;
    grabMouse();
    MousePressEvent event(timestamp, button, m_pressedButtons, x, y);
    send(event);
}

void LinuxPlatformWindow::handleMouseRelease(uint32_t timestamp, uint32_t button, int16_t x, int16_t y)
{
    m_pressedButtons &= ~button;
    // The grab lasts until the last button is up, so a drag with two buttons survives the release
    // of one.
    if (m_pressedButtons == 0)
        releaseMouse();
    MouseReleaseEvent event(timestamp, button, m_pressedButtons, x, y);
    send(event);
}

void LinuxPlatformWindow::handleMouseMove(uint32_t timestamp, int64_t x, int64_t y)
{
    const CursorPosition position{x, y};
    // The move caused by our own warp is not the user's; it is consumed, so a later real move
    // to the same point is reported.
    const bool warpEcho = m_warpPosition && *m_warpPosition == position;
    if (warpEcho)
        m_warpPosition.reset();

    CursorPosition reported = position;
    // The distance from the last seen position is added to the position the window holds. If that
    // is (1000, 50) and the last seen is (400, 300), a move to (410, 295) is reported as (1010,
    // 45).
    if (m_cursorMode == CursorMode::Disabled) {
        const CursorPosition& virtualPosition = window()->cursorPosition;
        reported = {virtualPosition.x + (x - m_lastCursorPosition.x),
                    virtualPosition.y + (y - m_lastCursorPosition.y)};
    }
    // Must follow the calculation above, which needs the previous position.
    m_lastCursorPosition = position;

    // A move that lands on the centre asks for no further warp, which ends the cycle of warp and
    // resulting move.
    if (m_cursorMode == CursorMode::Disabled && m_lastCursorPosition != clientCenter())
        warpCursor(clientCenter());

    // Returning only now lets the swallowed move update m_lastCursorPosition; otherwise the next
    // distance would include the jump back to the centre.
    if (warpEcho)
        return;
    MouseMoveEvent event(timestamp, m_pressedButtons, reported.x, reported.y);
    send(event);
}

void LinuxPlatformWindow::handleMouseWheel(uint32_t timestamp, int32_t xDelta, int32_t yDelta)
{
    MouseWheelEvent event(timestamp, xDelta, yDelta);
    send(event);
}

void LinuxPlatformWindow::handleKeyPress(uint32_t timestamp, uint8_t nativeScanCode, int32_t key,
                                         int32_t modifiers)
{
    KeyPressEvent event(timestamp, nativeScanCode, key, modifiers);
    send(event);
}

void LinuxPlatformWindow::handleKeyRelease(uint32_t timestamp, uint8_t nativeScanCode, int32_t key,
                                           int32_t modifiers)
{
    KeyReleaseEvent event(timestamp, nativeScanCode, key, modifiers);
    send(event);
}

void LinuxPlatformWindow::handleTextInput(const std::string& text)
{
    TextInputEvent event(text);
    send(event);
}

void LinuxPlatformWindow::nativeMouseMove(uint32_t timestamp, int64_t x, int64_t y)
{
    if (!m_rawMouseInput)
        handleMouseMove(timestamp, x, y);
}

void LinuxPlatformWindow::nativeRawMouseMotion(uint32_t timestamp, int64_t dx, int64_t dy, bool absolute)
{
    if (m_cursorMode != CursorMode::Disabled)
        return;
    // handleMouseMove takes positions, so a relative step is added to the last one and subtracted
    // again there: a dx of 5 from 400 becomes 405 and counts as a change of 5.
    if (absolute)
        handleMouseMove(timestamp, dx, dy);
    else
        handleMouseMove(timestamp, m_lastCursorPosition.x + dx, m_lastCursorPosition.y + dy);
}

void LinuxPlatformWindow::nativeMouseWheel(uint32_t timestamp, int16_t delta, bool horizontal)
{
    // Widened before negation, so -32768 becomes 32768 without overflow.
    if (horizontal)
        handleMouseWheel(timestamp, -static_cast<int32_t>(delta), 0);
    else
        handleMouseWheel(timestamp, 0, delta);
}

void LinuxPlatformWindow::nativeKey(uint32_t timestamp, uint32_t scanCode, bool down)
{
    // The key lookup needs the full code, while the event carries only the low eight bits:
    // extended code 285 is looked up as 285 but sent as 29.
    const int32_t key = scanCodeToKey(scanCode);
    const auto nativeScanCode = static_cast<uint8_t>(scanCode & 0xFF);
    LinuxKeyboardState& keyboard = LinuxKeyboardState::current();
    if (down) {
        // Updating first means that pressing Shift reports Shift as active, and releasing the only
        // held Shift reports it as inactive.
        keyboard.keyPressed(key);
        handleKeyPress(timestamp, nativeScanCode, key, keyModifiers());
    } else {
        keyboard.keyReleased(key);
        handleKeyRelease(timestamp, nativeScanCode, key, keyModifiers());
    }
}

void LinuxPlatformWindow::nativeCloseRequest()
{
    try {
        window()->visible.set(false);
    } catch (const OxBindings::ReadOnlyProperty& error) {
        // A bound `visible` cannot be cleared; the exception must not escape input handling.
        OX_ERROR(m_logger, "OxGui::LinuxPlatformWindow::nativeCloseRequest", "Cannot hide the window: {}",
                 error.what());
    }
}

CursorPosition LinuxPlatformWindow::clientCenter() const
{
    // Integer division rounds down, so a width of 801 has its centre at 400.
    return {m_clientWidth / 2, m_clientHeight / 2};
}

void LinuxPlatformWindow::warpCursor(const CursorPosition& position)
{
    // Only the latest target is remembered; a new warp replaces one whose move has not been seen.
    m_warpPosition = position;
}

void LinuxPlatformWindow::send(OxFoundation::Event& event)
{
    OxFoundation::CoreApplication* application = OxFoundation::CoreApplication::instance();
    // The event is dropped, but the state its handler changed beforehand stays changed.
    if (!application) {
        OX_WARN(m_logger, "OxGui::LinuxPlatformWindow::send", "No application to deliver input events to");
        return;
    }
    // The event lives on the calling handler's stack, so it must not be used after that handler
    // returns.
    application->sendEvent(window(), &event);
}

} // namespace OxGui
