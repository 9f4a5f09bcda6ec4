#pragma once

#include <renderer/lumora/LumoraWindow.h>

#include <tests/Lumora/render/TestWindowSurface.h>

#include <cstdint>
#include <utility>

// The engine's view of a real X window with a Vulkan surface; the device is handed over once.
class SurfaceWindow : public tvk::lumora::LumoraWindow
{
public:
    SurfaceWindow(uint32_t width, uint32_t height, OxGpu::Instance& instance, TestWindowSurface& surface)
        : m_width(width), m_height(height), m_instance(instance), m_surface(surface)
    {
    }

    uint32_t width() const override { return m_width; }
    uint32_t height() const override { return m_height; }
    glm::vec4 viewport() const override { return {0.0f, 0.0f, float(m_width), float(m_height)}; }
    glm::vec2 cursorPosition() const override { return mouse; }
    float devicePixelRatio() const override { return 1.0f; }
    OxGpu::Instance& instance() override { return m_instance; }
    OxGpu::Surface& surface() override { return m_surface.surface; }
    OxGpu::Device createDevice() override { return std::move(m_surface.device); }

    // Where the mouse is, as the test moves it.
    glm::vec2 mouse{0.0f};

private:
    uint32_t m_width;
    uint32_t m_height;
    OxGpu::Instance& m_instance;
    TestWindowSurface& m_surface;
};
