/*
 * Checks on a real X display that sizes read through a Vulkan surface follow a Qt window as it is
 * resized. The adapter class wraps Qt's instance and surface in engine types, and its size queries
 * go to the adapter that createDevice() stores, so the device must be made before sizes are read.
 * The test pumps Qt events until the extent watcher reports the expected size, then tears
 * everything down and requires that no validation error was collected on the way.
 */
#include <renderer/lumora/LumoraWindow.h>
#include <renderer/lumora/LumoraWindowExtentWatcher.h>

#include <OxGpu/Adapter.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <QCursor>
#include <QGuiApplication>
#include <QVulkanInstance>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The engine's view of a Qt window with a Vulkan surface, as the presenter's shell gives it:
// sizes are the surface's current extent, asked of the adapter of the device the window made.
class QtVulkanWindow : public tvk::lumora::LumoraWindow
{
public:
    QtVulkanWindow(OxGpu::VulkanResourceManager& manager, QVulkanInstance& vulkan, QWindow& window)
        : m_window(window)
        , m_instance(manager.adoptInstance(vulkan.vkInstance()))
        , m_surface(manager.wrapSurface(m_instance.handle(), QVulkanInstance::surfaceForWindow(&window)))
    {
    }

    uint32_t width() const override { return extent().currentExtentWidth; }
    uint32_t height() const override { return extent().currentExtentHeight; }
    glm::vec4 viewport() const override { return {0.0f, 0.0f, float(width()), float(height())}; }
    glm::vec2 cursorPosition() const override
    {
        const QPointF position = m_window.mapFromGlobal(QCursor::pos()) * m_window.devicePixelRatio();
        return {float(position.x()), float(position.y())};
    }
    float devicePixelRatio() const override { return float(m_window.devicePixelRatio()); }
    OxGpu::Instance& instance() override { return m_instance; }
    OxGpu::Surface& surface() override { return m_surface; }
    OxGpu::Device createDevice() override
    {
        OxGpu::AdapterAndDevice made = m_instance.createDefaultDevice(m_surface, OxGpu::AdapterDeviceType::Default);
        m_adapter = made.adapter;
        return std::move(made.device);
    }

private:
    // Asks the adapter anew on each call, so a resize shows up with no cached size to refresh.
    // Until createDevice() has set m_adapter, the result is a default-constructed
    // SurfaceCapabilities.
    OxGpu::SurfaceCapabilities extent() const
    {
        return m_adapter ? m_adapter->querySwapchainProperties(m_surface.handle()).capabilities
                         : OxGpu::SurfaceCapabilities{};
    }

    QWindow& m_window;
    // Must stay declared before m_surface: members initialise in declaration order, and wrapping
    // the surface needs this handle.
    OxGpu::Instance m_instance;
    OxGpu::Surface m_surface;
    OxGpu::Adapter* m_adapter = nullptr;
};

TEST(WindowLumoraWindow, ReportsTheSurfaceSizeAndFollowsAResize)
{
    // Has to come before QGuiApplication is constructed, since Qt aborts the process when it
    // cannot connect to a display.
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    int argc = 1;
    char name[] = "WindowLumoraWindow";
    char* argv[] = {name, nullptr};
    QGuiApplication application(argc, argv);

    QVulkanInstance vulkan;
    vulkan.setApiVersion(QVersionNumber(1, 2));
    vulkan.setLayers({"VK_LAYER_KHRONOS_validation"});
    std::vector<std::string> validationErrors;
    // The filter is a lambda without captures, so it can reach the local vector only through a
    // static pointer.
    static std::vector<std::string>* errors = nullptr;
    errors = &validationErrors;
    vulkan.installDebugOutputFilter([](VkDebugReportFlagsEXT flags, VkDebugReportObjectTypeEXT, uint64_t, size_t,
                                       int32_t, const char*, const char* message) {
        if (flags & VK_DEBUG_REPORT_ERROR_BIT_EXT)
            errors->push_back(message);
        // False lets Qt print the message as well.
        return false;
    });
    ASSERT_TRUE(vulkan.create()) << "no Vulkan instance for Qt";

    QWindow window;
    window.setSurfaceType(QSurface::VulkanSurface);
    window.setVulkanInstance(&vulkan);
    window.resize(320, 200);
    window.show();
    // Returns once both dimensions match or after five seconds; a timeout is not reported here but
    // by the expectations that follow each call.
    const auto settle = [&](uint32_t w, uint32_t h, const tvk::lumora::LumoraWindowExtentWatcher& watcher) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while ((watcher.width() != w || watcher.height() != h) && std::chrono::steady_clock::now() < deadline)
            QGuiApplication::processEvents(QEventLoop::AllEvents, 20);
    };

    {
        // This scope destroys the watcher, device and wrappers, in that order, while the Qt window
        // still exists.
        OxGpu::VulkanResourceManager manager;
        QtVulkanWindow lumoraWindow(manager, vulkan, window);
        OxGpu::Device device = lumoraWindow.createDevice();
        ASSERT_TRUE(device.isValid());
        const auto watcher = std::make_shared<tvk::lumora::LumoraWindowExtentWatcher>(&lumoraWindow);

        settle(320, 200, *watcher);
        EXPECT_EQ(watcher->width(), 320u);
        EXPECT_EQ(watcher->height(), 200u);
        EXPECT_EQ(lumoraWindow.viewport(), glm::vec4(0.0f, 0.0f, 320.0f, 200.0f));
        EXPECT_EQ(watcher->scaleFactor(), 1.0f);

        window.resize(400, 300);
        settle(400, 300, *watcher);
        EXPECT_EQ(watcher->width(), 400u);
        EXPECT_EQ(watcher->height(), 300u);

        // The device must have no work in flight when the scope's end destroys it.
        device.waitUntilIdle();
    }
    window.destroy();
    // Checked after teardown, so errors raised there count too. The streamed message is evaluated
    // only on failure, so front() never meets an empty vector.
    EXPECT_TRUE(validationErrors.empty()) << validationErrors.front();
}

} // namespace
