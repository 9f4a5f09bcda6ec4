/*
 * Keeps a window filled with one colour by clearing and presenting a swapchain image each frame.
 * createAspects makes the device and the synchronisation objects, draws once and posts an Update
 * event; event answers it by drawing and posting the next, so frames go on while the loop runs. An
 * invalid m_swapchain or a changed window size makes renderFrame build a new swapchain first.
 * createAspects must therefore come before any frame.
 */
#include <app/BackgroundRenderer.h>

#include <app/StereoCamera.h>

#include <OxFoundation/CoreApplication.h>
#include <OxFoundation/UpdateEvent.h>
#include <OxGpu/Adapter.h>
#include <OxGpu/CommandRecorder.h>
#include <OxGpu/Queue.h>
#include <OxGpu/RenderPassCommandRecorder.h>

#include <spdlog/spdlog.h>

#include <algorithm>
#include <stdexcept>

namespace tvk::lumora {

BackgroundRenderer::BackgroundRenderer(LumoraWindow* window, tvk::StereoCamera* appCamera,
                                       NotificationCallback notify)
    : m_window(window), m_appCamera(appCamera), m_notify(std::move(notify))
{
}

BackgroundRenderer::~BackgroundRenderer()
{
    // The device is valid only after createAspects, so there may be nothing to wait for. m_device
    // is declared before the swapchain, views, semaphores and fence, so it is destroyed after
    // them.
    if (m_device.isValid())
        m_device.waitUntilIdle();
}

void BackgroundRenderer::createAspects(std::shared_ptr<tvk::ModelNavParameters> navParameters,
                                       glm::vec4 backgroundColor)
{
    m_navParameters = std::move(navParameters);
    m_backgroundColor = backgroundColor;
    m_device = m_window->createDevice();
    if (!m_device.isValid())
        throw std::runtime_error("BackgroundRenderer::createAspects: no device for the window");
    m_acquiredSemaphore = m_device.createGpuSemaphore({"image acquired"});
    // renderFrame waits on this fence before anything has been submitted, so it has to start out
    // signalled.
    m_frameFence = m_device.createFence({"frame", true});
    renderFrame();
    requestUpdate();
}

void BackgroundRenderer::setOption(std::string_view, std::any) {}

void BackgroundRenderer::processInputEvent(OxFoundation::Event*) {}

void BackgroundRenderer::screenshot(
    const std::function<void(const unsigned char* rgba, unsigned width, unsigned height)>& done)
{
    const unsigned width = m_window->width();
    const unsigned height = m_window->height();
    // Four bytes per pixel, with the product computed in size_t rather than unsigned. i % 4 picks
    // the channel, and adding 0.5 rounds: 0.5 gives 127.5 + 0.5 = 128.
    std::vector<unsigned char> pixels(size_t(width) * height * 4);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] =
            static_cast<unsigned char>(std::clamp(m_backgroundColor[int(i % 4)], 0.0f, 1.0f) * 255.0f + 0.5f);
    // The pixels are local to this call: done must copy what it wants to keep.
    done(pixels.data(), width, height);
}

float BackgroundRenderer::cameraAspectRatio() const
{
    return m_appCamera->aspectRatio.get();
}

float BackgroundRenderer::cameraFieldOfView() const
{
    return m_appCamera->verticalFieldOfView.get();
}

void BackgroundRenderer::event(OxFoundation::EventReceiver* target, OxFoundation::Event* event)
{
    if (event->type == OxFoundation::Event::Update && target == this) {
        // Cleared before requestUpdate, which would otherwise take the handled event for a pending
        // one and post nothing, ending the frames.
        m_updatePending = false;
        renderFrame();
        requestUpdate();
        event->setAccepted(true);
        return;
    }
    OxFoundation::Object::event(target, event);
}

void BackgroundRenderer::requestUpdate()
{
    auto* app = OxFoundation::CoreApplication::instance();
    // At most one Update is pending, so extra calls do not add frames. Without an application the
    // flag stays clear, and a later call can still post.
    if (!app || m_updatePending)
        return;
    m_updatePending = true;
    app->postEvent(this, std::make_unique<OxFoundation::UpdateEvent>());
}

bool BackgroundRenderer::recreateSwapchain()
{
    const uint32_t width = m_window->width();
    const uint32_t height = m_window->height();
    if (width == 0 || height == 0)
        return false; // minimised or not laid out yet: nothing to draw into
    // The views and semaphores released below may still be in use by the device.
    m_device.waitUntilIdle();
    const OxGpu::AdapterSwapchainProperties properties =
        m_device.adapter()->querySwapchainProperties(m_window->surface().handle());
    if (properties.formats.empty())
        return false;
    OxGpu::SwapchainOptions options;
    options.label = "window swapchain";
    options.surface = m_window->surface().handle();
    options.format = properties.formats.front().format;
    options.colorSpace = properties.formats.front().colorSpace;
    // Asks for at least two images where the surface allows it; a maximum of 0 is taken as no
    // limit. A minimum of 1 gives 2, but 1 again if the maximum is 1.
    options.minImageCount = std::max(properties.capabilities.minImageCount, 2u);
    if (properties.capabilities.maxImageCount != 0)
        options.minImageCount = std::min(options.minImageCount, properties.capabilities.maxImageCount);
    options.imageWidth = width;
    options.imageHeight = height;
    options.transform =
        static_cast<OxGpu::SurfaceTransformFlagBits>(properties.capabilities.currentTransform);
    options.presentMode = OxGpu::PresentMode::Fifo;
    // The old swapchain is handed over and so must live until the new one is created; its views
    // are dropped before it is replaced.
    options.oldSwapchain = m_swapchain.handle();
    OxGpu::Swapchain swapchain = m_device.createSwapchain(options);
    m_views.clear();
    m_renderedSemaphores.clear();
    m_swapchain = std::move(swapchain);
    if (!m_swapchain.isValid())
        return false;
    for (const OxGpu::Texture& texture : m_swapchain.textures()) {
        m_views.push_back(texture.createView());
        m_renderedSemaphores.push_back(m_device.createGpuSemaphore({"image rendered"}));
    }
    m_swapchainWidth = width;
    m_swapchainHeight = height;
    return true;
}

void BackgroundRenderer::renderFrame()
{
    m_frameFence.wait();
    if (!m_swapchain.isValid() || m_window->width() != m_swapchainWidth ||
        m_window->height() != m_swapchainHeight) {
        if (!recreateSwapchain())
            return;
    }

    uint32_t imageIndex = 0;
    const OxGpu::PresentResult acquired =
        m_swapchain.getNextImageIndex(imageIndex, m_acquiredSemaphore.handle());
    if (acquired == OxGpu::PresentResult::OutOfDate) {
        m_swapchain = OxGpu::Swapchain(); // made anew at the next frame
        return;
    }
    if (acquired != OxGpu::PresentResult::Success)
        throw std::runtime_error("BackgroundRenderer: a swapchain image cannot be acquired");

    OxGpu::CommandRecorder recorder = m_device.createCommandRecorder();
    OxGpu::ColorAttachment attachment;
    attachment.view = m_views.at(imageIndex).handle();
    attachment.clearValue = {
        {m_backgroundColor.r, m_backgroundColor.g, m_backgroundColor.b, m_backgroundColor.a}};
    attachment.finalLayout = OxGpu::TextureLayout::PresentSrc;
    OxGpu::RenderPassCommandRecorderOptions passOptions;
    passOptions.colorAttachments = {attachment};
    OxGpu::RenderPassCommandRecorder pass = recorder.beginRenderPass(passOptions);
    pass.end();
    OxGpu::CommandBuffer commands = recorder.finish();

    const OxGpu::Handle<OxGpu::GpuSemaphore_t> rendered = m_renderedSemaphores.at(imageIndex).handle();
    // Reset only now that a submit follows: had an early return above left it reset, the next
    // renderFrame would wait for ever.
    m_frameFence.reset();
    OxGpu::Queue queue = m_device.queues().front();
    // The clear waits for the acquired image and signals rendered, on which the present below
    // waits in turn.
    queue.submit({{commands.handle()}, {m_acquiredSemaphore.handle()}, {rendered}, m_frameFence.handle()});
    // The command buffer must live until the frame's fence: wait here, the frame is a clear.
    m_frameFence.wait();

    OxGpu::PresentOptions present;
    present.waitSemaphores = {rendered};
    present.swapchainInfos = {{m_swapchain.handle(), imageIndex}};
    const OxGpu::PresentResult presented = queue.present(present);
    if (presented == OxGpu::PresentResult::OutOfDate) {
        m_swapchain = OxGpu::Swapchain();
        return;
    }
    if (presented != OxGpu::PresentResult::Success)
        throw std::runtime_error("BackgroundRenderer: a swapchain image cannot be presented");
    // Counts successful presents; the old value 0 lets the message through once.
    if (m_framesPresented++ == 0)
        spdlog::info("First frame presented ({} x {})", m_swapchainWidth, m_swapchainHeight);
}

} // namespace tvk::lumora
