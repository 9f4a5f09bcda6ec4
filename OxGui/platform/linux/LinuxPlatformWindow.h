#pragma once

#include <OxGui/AbstractPlatformWindow.h>
#include <OxGui/CursorPosition.h>

#include <spdlog/logger.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace OxFoundation {
class Event;
}

namespace OxGui {

class LinuxGuiPlatformIntegration;

// A headless platform window: nothing is drawn and no display is opened, but it keeps the
// platform-neutral input bookkeeping (pressed buttons and mouse capture, cursor-disabled mode with
// its warps to the centre and relative motion, raw motion) and sends the input events to its
// window synchronously. Input enters through the native* operations, which play the part of a
// native window's message handling. GUI thread only.
class LinuxPlatformWindow : public AbstractPlatformWindow
{
public:
    enum class CursorMode
    {
        Normal = 0,
        // Hidden, held in the window and reported as relative motion.
        Disabled = 1,
    };

    LinuxPlatformWindow(LinuxGuiPlatformIntegration* integration, Window* window);

    bool create() override;
    bool destroy() override;
    bool isCreated() const override { return m_created; }
    void show() override;
    void hide() override;
    void disableCursor() override;
    void enableCursor() override;
    void enableRawMouseInput() override;
    void disableRawMouseInput() override;
    void grabMouse() override;
    void releaseMouse() override;
    void setTitle(const std::string& title) override;
    void setSize(uint32_t width, uint32_t height) override;

    void handleResize(uint32_t width, uint32_t height) override;
    void handleMousePress(uint32_t timestamp, uint32_t button, int16_t x, int16_t y) override;
    void handleMouseRelease(uint32_t timestamp, uint32_t button, int16_t x, int16_t y) override;
    void handleMouseMove(uint32_t timestamp, int64_t x, int64_t y) override;
    void handleMouseWheel(uint32_t timestamp, int32_t xDelta, int32_t yDelta) override;
    void handleKeyPress(uint32_t timestamp, uint8_t nativeScanCode, int32_t key, int32_t modifiers) override;
    void handleKeyRelease(uint32_t timestamp, uint8_t nativeScanCode, int32_t key,
                          int32_t modifiers) override;
    void handleTextInput(const std::string& text) override;

    // Pointer motion in client coordinates; not reported while raw mouse input is on.
    void nativeMouseMove(uint32_t timestamp, int64_t x, int64_t y);
    // Raw device motion, used while the cursor is disabled: relative to the last position seen,
    // or an absolute position.
    void nativeRawMouseMotion(uint32_t timestamp, int64_t dx, int64_t dy, bool absolute);
    // A wheel turn in wheel units (120 per notch) as the native wheel reports it: vertical
    // positive away from the user, horizontal positive to the right. A horizontal turn is sent
    // negated, so that a positive xDelta scrolls left as the overlays expect.
    void nativeMouseWheel(uint32_t timestamp, int16_t delta, bool horizontal);
    // A key going down or up by keyboard scan code (8-bit set-1 code, plus 256 when extended);
    // updates the thread's keyboard state before the event reads the modifiers from it.
    void nativeKey(uint32_t timestamp, uint32_t scanCode, bool down);
    // The user asked to close the window: it is hidden through the window's `visible`, not destroyed.
    void nativeCloseRequest();

    bool isShown() const { return m_shown; }
    const std::string& nativeTitle() const { return m_nativeTitle; }
    uint32_t clientWidth() const { return m_clientWidth; }
    uint32_t clientHeight() const { return m_clientHeight; }
    CursorMode cursorMode() const { return m_cursorMode; }
    bool isCursorConfined() const { return m_cursorConfined; }
    bool isMouseGrabbed() const { return m_mouseGrabbed; }
    bool isRawMouseInputEnabled() const { return m_rawMouseInput; }
    uint32_t pressedButtons() const { return m_pressedButtons; }
    const CursorPosition& savedCursorPosition() const { return m_savedCursorPosition; }
    const CursorPosition& lastCursorPosition() const { return m_lastCursorPosition; }
    // Where the window last moved the cursor itself, until the move that results is seen.
    const std::optional<CursorPosition>& warpPosition() const { return m_warpPosition; }

private:
    CursorPosition clientCenter() const;
    void warpCursor(const CursorPosition& position);
    void send(OxFoundation::Event& event);

    std::shared_ptr<spdlog::logger> m_logger;
    bool m_created = false;
    bool m_shown = false;
    std::string m_nativeTitle;
    uint32_t m_clientWidth = 0;
    uint32_t m_clientHeight = 0;
    CursorMode m_cursorMode = CursorMode::Normal;
    bool m_cursorConfined = false;
    bool m_mouseGrabbed = false;
    CursorPosition m_savedCursorPosition;
    CursorPosition m_lastCursorPosition;
    std::optional<CursorPosition> m_warpPosition;
    uint32_t m_pressedButtons = 0;
    bool m_rawMouseInput = false;
};

} // namespace OxGui
