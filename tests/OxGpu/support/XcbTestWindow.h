#pragma once

#include <vulkan/vulkan.h>

#include <cstdint>

struct xcb_connection_t;

namespace OxGpuTest {

// A small X window for tests that present (run them under xvfb-run). available() is false
// without a display; such tests skip.
class XcbTestWindow
{
public:
    XcbTestWindow(uint32_t width, uint32_t height);
    ~XcbTestWindow();
    XcbTestWindow(const XcbTestWindow&) = delete;
    XcbTestWindow& operator=(const XcbTestWindow&) = delete;

    bool available() const { return m_connection != nullptr; }
    // The instance extension a surface for this window needs, besides VK_KHR_surface.
    static const char* surfaceExtension();
    // A new surface owned by the caller; VK_NULL_HANDLE on failure.
    VkSurfaceKHR createSurface(VkInstance instance) const;
    // Resizes the window and waits until the X server has done it.
    void resize(uint32_t width, uint32_t height) const;

private:
    xcb_connection_t* m_connection{nullptr};
    uint32_t m_window{0};
};

} // namespace OxGpuTest
