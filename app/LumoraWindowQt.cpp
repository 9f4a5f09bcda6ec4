/*
 * Sets up Vulkan through Qt, wraps Qt's instance and surface for the engine, and reports size and
 * cursor in physical pixels. The order is fixed: instance, native window, surface, then the
 * wrappers. The size comes from the driver through the adapter of the device made in createDevice;
 * it is cached in m_extent and dropped when the window or the device changes.
 */
#include <app/LumoraWindowQt.h>

#include <OxGpu/Adapter.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <QCursor>
#include <QLoggingCategory>
#include <QScreen>
#include <QWindow>

#include <stdexcept>
#include <string>
#include <vector>

LumoraWindowQt::LumoraWindowQt() : m_window(new QWindow())
{
    // The version must be set before create(), which reads it.
    m_vulkanInstance.setApiVersion(QVersionNumber(1, 2, 0));
    if (!m_vulkanInstance.create()) {
        delete m_window; // nobody has taken it over yet
        m_window = nullptr;
        qCritical() << "Failed to create QVulkanInstance";
        throw std::runtime_error("Failed to create QVulkanInstance");
    }
    // Surface type and instance have to be in place before create() makes the native window, and
    // the surface can only be obtained from a created window.
    m_window->setSurfaceType(QSurface::VulkanSurface);
    m_window->setVulkanInstance(&m_vulkanInstance);
    m_window->create();
    const VkSurfaceKHR vkSurface = QVulkanInstance::surfaceForWindow(m_window);

    m_resourceManager = std::make_unique<OxGpu::VulkanResourceManager>();
    // Qt enabled the window system's surface extensions (and maybe debug utils): OxGpu must know
    // which ones it may use on an instance it did not make.
    std::vector<std::string> enabledExtensions;
    for (const QByteArray& name : m_vulkanInstance.extensions())
        enabledExtensions.push_back(name.toStdString());
    m_gpuInstance = m_resourceManager->wrapInstance(m_vulkanInstance.vkInstance(), enabledExtensions);
    m_gpuSurface = m_resourceManager->wrapSurface(m_gpuInstance.handle(), vkSurface);

    const auto resized = [this] { m_extent.reset(); };
    QObject::connect(m_window, &QWindow::widthChanged, resized);
    QObject::connect(m_window, &QWindow::heightChanged, resized);
    QObject::connect(m_window, &QWindow::screenChanged, resized);
}

LumoraWindowQt::~LumoraWindowQt()
{
    // The wrappers are released first, while the resource manager they came from still exists.
    m_gpuSurface = OxGpu::Surface();
    m_gpuInstance = OxGpu::Instance();
    m_resourceManager.reset();
}

OxGpu::Device LumoraWindowQt::createDevice()
{
    OxGpu::AdapterAndDevice created =
        m_gpuInstance.createDefaultDevice(m_gpuSurface, OxGpu::AdapterDeviceType::Default);
    // Only the handle is kept, for finding the adapter later; the device itself goes to the
    // caller. It must be read before the move below.
    m_device = created.device.handle();
    m_extent.reset();
    return std::move(created.device);
}

// Answers false when no adapter is found.
bool LumoraWindowQt::defaultAdapterIsCpu()
{
    const OxGpu::Adapter* adapter = m_gpuInstance.selectAdapter(OxGpu::AdapterDeviceType::Default);
    return adapter && adapter->properties().deviceType == OxGpu::AdapterDeviceType::Cpu;
}

// A failed query gives 0 x 0 and is not cached, so the next call asks again.
LumoraWindowQt::Extent LumoraWindowQt::currentExtent() const
{
    if (m_extent)
        return *m_extent;
    OxGpu::VulkanSurface* surface = m_resourceManager->getSurface(m_gpuSurface.handle());
    OxGpu::VulkanDevice* device = m_resourceManager->getDevice(m_device);
    OxGpu::VulkanAdapter* adapter = device ? m_resourceManager->getAdapter(device->adapterHandle) : nullptr;
    if (!surface || !adapter)
        return {};
    VkSurfaceCapabilitiesKHR capabilities{};
    if (vkGetPhysicalDeviceSurfaceCapabilitiesKHR(adapter->physicalDevice, surface->surface, &capabilities) !=
        VK_SUCCESS)
        return {};
    m_extent = Extent{capabilities.currentExtent.width, capabilities.currentExtent.height};
    return *m_extent;
}

uint32_t LumoraWindowQt::width() const
{
    return currentExtent().width;
}

uint32_t LumoraWindowQt::height() const
{
    return currentExtent().height;
}

glm::vec4 LumoraWindowQt::viewport() const
{
    const Extent extent = currentExtent();
    return {0.0f, 0.0f, float(extent.width), float(extent.height)};
}

// mapFromGlobal already gives the window-local position; taking the frame's origin off it again
// would shift the cursor by the window's place (the dock's width when the dock is on the left).
glm::vec2 LumoraWindowQt::cursorPosition() const
{
    // Qt gives logical pixels, while the viewport is in physical ones: (100, 50) at a ratio of 2
    // becomes (200, 100).
    const QPoint p = m_window->mapFromGlobal(QCursor::pos());
    const float ratio = devicePixelRatio();
    return {float(p.x()) * ratio, float(p.y()) * ratio};
}

float LumoraWindowQt::devicePixelRatio() const
{
    QScreen* screen = m_window->screen();
    return screen ? float(screen->devicePixelRatio()) : 1.0f;
}
