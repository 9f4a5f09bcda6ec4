#pragma once

#include <OxGpu/Device.h>
#include <OxGpu/Instance.h>
#include <OxGpu/Surface.h>

#include <glm/vec2.hpp>

#include <cstdint>

namespace tvk::lumora {

// A rectangle in surface pixels: {0, 0, width, height} of a window's current extent.
struct Viewport
{
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// The window the engine-side classes draw into and ask about; they never see the GUI toolkit.
// GUI thread only. `createDevice` runs once, before any size query: the window reaches the
// adapter for its surface's extent through the device it made.
class LumoraWindow
{
public:
    virtual ~LumoraWindow() = default;

    virtual uint32_t width() = 0;
    virtual uint32_t height() = 0;
    virtual Viewport viewport() = 0;
    // The mouse position inside the window, in surface pixels.
    virtual glm::vec2 cursorPosition() = 0;
    virtual float devicePixelRatio() = 0;
    virtual OxGpu::Instance& instance() = 0;
    virtual OxGpu::Surface& surface() = 0;
    virtual OxGpu::Device createDevice() = 0;
};

} // namespace tvk::lumora
