#pragma once

#include <renderer/lumora/LumoraWindow.h>

#include <OxGpu/Handle.h>

// Before Qt's header, which would otherwise hide the Vulkan prototypes.
#include <vulkan/vulkan.h>

#include <QVulkanInstance>

#include <memory>
#include <optional>

class QWindow;

namespace OxGpu {
class VulkanResourceManager;
}

// The engine's window on Qt: Qt's Vulkan instance and a plain Vulkan window whose instance and
// surface OxGpu wraps without owning them. The window itself goes to the main window's
// container, which deletes it; the Qt instance must outlive it. GUI thread only.
class LumoraWindowQt : public tvk::lumora::LumoraWindow
{
public:
    // Throws std::runtime_error "Failed to create QVulkanInstance" when Qt cannot make one.
    LumoraWindowQt();
    ~LumoraWindowQt() override;
    LumoraWindowQt(const LumoraWindowQt&) = delete;
    LumoraWindowQt& operator=(const LumoraWindowQt&) = delete;

    uint32_t width() const override;
    uint32_t height() const override;
    glm::vec4 viewport() const override;
    glm::vec2 cursorPosition() const override;
    float devicePixelRatio() const override;
    OxGpu::Instance& instance() override { return m_gpuInstance; }
    OxGpu::Surface& surface() override { return m_gpuSurface; }
    OxGpu::Device createDevice() override;

    QWindow* window() const { return m_window; }
    // Whether the adapter createDevice will take is a CPU implementation of Vulkan.
    bool defaultAdapterIsCpu();

private:
    struct Extent
    {
        uint32_t width = 0;
        uint32_t height = 0;
    };
    // Asked of the driver once after each resize of the window and kept: the renderer asks
    // several times a frame, and each question is a round trip to the X server.
    Extent currentExtent() const;

    QVulkanInstance m_vulkanInstance;
    QWindow* m_window = nullptr;
    std::unique_ptr<OxGpu::VulkanResourceManager> m_resourceManager;
    OxGpu::Instance m_gpuInstance;
    OxGpu::Surface m_gpuSurface;
    OxGpu::Handle<OxGpu::Device_t> m_device;
    mutable std::optional<Extent> m_extent;
};
