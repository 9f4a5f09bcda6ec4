#pragma once

#include <bindings/ScopedConnection.h>

#include <cstdint>
#include <string>

namespace OxGui {

class Window;

// The platform side of a GUI window: creates the native window and turns platform input into
// the input events it sends to its window. Follows the window's title while it lives.
class AbstractPlatformWindow
{
public:
    AbstractPlatformWindow(Window* window, int32_t kind);
    AbstractPlatformWindow(const AbstractPlatformWindow&) = delete;
    AbstractPlatformWindow& operator=(const AbstractPlatformWindow&) = delete;
    virtual ~AbstractPlatformWindow() = default;

    virtual bool create() = 0;
    virtual bool destroy() = 0;
    virtual bool isCreated() const = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void disableCursor() = 0;
    virtual void enableCursor() = 0;
    virtual void enableRawMouseInput() = 0;
    virtual void disableRawMouseInput() = 0;
    virtual void grabMouse() = 0;
    virtual void releaseMouse() = 0;
    virtual void setTitle(const std::string& title) = 0;
    virtual void setSize(uint32_t width, uint32_t height) = 0;

    virtual void handleResize(uint32_t width, uint32_t height) = 0;
    virtual void handleMousePress(uint32_t timestamp, uint32_t button, int16_t x, int16_t y) = 0;
    virtual void handleMouseRelease(uint32_t timestamp, uint32_t button, int16_t x, int16_t y) = 0;
    virtual void handleMouseMove(uint32_t timestamp, int64_t x, int64_t y) = 0;
    virtual void handleMouseWheel(uint32_t timestamp, int32_t xDelta, int32_t yDelta) = 0;
    virtual void handleKeyPress(uint32_t timestamp, uint8_t nativeScanCode, int32_t key,
                                int32_t modifiers) = 0;
    virtual void handleKeyRelease(uint32_t timestamp, uint8_t nativeScanCode, int32_t key,
                                  int32_t modifiers) = 0;
    virtual void handleTextInput(const std::string& text) = 0;

    Window* window() const { return m_window; }
    int32_t kind() const { return m_kind; }

private:
    Window* m_window;
    OxBindings::ScopedConnection m_titleConnection;
    int32_t m_kind;
};

} // namespace OxGui
