#pragma once

#include <OxGpu/Device.h>
#include <OxGpu/Instance.h>
#include <OxGpu/Surface.h>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>

namespace tvk::lumora {

// The window the engine-side classes draw into and ask about; they never see the toolkit that
// implements it. Sizes and positions are in the surface's pixels.
class LumoraWindow
{
public:
    virtual ~LumoraWindow() = default;

    virtual uint32_t width() const = 0;
    virtual uint32_t height() const = 0;
    // (x 0, y 0, width, height) of the surface's current extent.
    virtual glm::vec4 viewport() const = 0;
    // The mouse position inside the window.
    virtual glm::vec2 cursorPosition() const = 0;
    virtual float devicePixelRatio() const = 0;
    virtual OxGpu::Instance& instance() = 0;
    virtual OxGpu::Surface& surface() = 0;
    // Called once, before any size query: the window keeps the device's handle and asks its
    // adapter for the surface's extent through it.
    virtual OxGpu::Device createDevice() = 0;
};

} // namespace tvk::lumora
