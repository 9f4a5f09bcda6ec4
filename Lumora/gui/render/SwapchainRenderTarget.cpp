/*
 * Builds a Vulkan swapchain for a window surface and keeps the size, format, rotation and image
 * views needed to render into it. create queries the surface, passes its answers through the
 * static choose functions, makes the swapchain and then stores the results with one view per
 * image. setSurface has to come before create. A second create needs a release first, because
 * views are appended to the list. The semaphores belong to the constructor, so release leaves them
 * alone.
 */
#include <Lumora/gui/render/SwapchainRenderTarget.h>

#include <Lumora/gui/render/PresentModeSelector.h>

#include <OxGpu/Adapter.h>
#include <OxGpu/Device.h>
#include <OxUtils/Logger.h>
#include <OxUtils/Logging.h>

#include <algorithm>
#include <stdexcept>

namespace Lumora {

namespace {

// The width by which Vulkan says that the surface takes whatever size the swapchain is given.
constexpr uint32_t extentDecidedBySwapchain = 0xFFFFFFFF;
constexpr uint32_t depthStencilAttachmentFeature = 0x200;

// Logs one text and throws another. Being noreturn, it lets the code after a check rely on what
// was checked, such as a set optional.
[[noreturn]] void fail(const std::shared_ptr<spdlog::logger>& logger, const char* logged, const char* raised)
{
    OX_CRITICAL(logger, "Lumora::SwapchainRenderTarget::create", "{}", logged);
    throw std::runtime_error(raised);
}

} // namespace

SwapchainRenderTarget::SwapchainRenderTarget(OxGpu::Device* device)
    : RenderTarget(Type::Swapchain, OxUtils::createLogger("swapchain", spdlog::level::trace), device)
{
    // Two semaphores serve frame indices 0 and 1; imageAvailableSemaphore throws std::out_of_range
    // for a higher index.
    for (int i = 0; i < 2; ++i)
        m_imageAvailableSemaphores.push_back(device->createGpuSemaphore());
}

SwapchainRenderTarget::~SwapchainRenderTarget() = default;

OxGpu::SurfaceFormat
SwapchainRenderTarget::chooseSurfaceFormat(const std::vector<OxGpu::SurfaceFormat>& formats)
{
    // A single UNDEFINED entry is Vulkan's way to say that the surface has no preference, so the
    // format is free to choose.
    if (formats.size() == 1 && formats.front().format == OxGpu::Format::UNDEFINED)
        return {OxGpu::Format::B8G8R8A8_UNORM, OxGpu::ColorSpace::SRgbNonlinear};
    // Searches from the back and wants both the format and the sRGB colour space to match. The
    // pointer refers into formats, so it is copied out before the function returns.
    const auto lastOf = [&](OxGpu::Format format) {
        const auto it = std::find_if(formats.rbegin(), formats.rend(), [&](const OxGpu::SurfaceFormat& f) {
            return f.format == format && f.colorSpace == OxGpu::ColorSpace::SRgbNonlinear;
        });
        return it == formats.rend() ? nullptr : &*it;
    };
    // Ten bits per colour channel win over eight wherever they stand in the list: {B8G8R8A8,
    // A2B10G10R10}, both sRGB, gives the second.
    if (const OxGpu::SurfaceFormat* tenBit = lastOf(OxGpu::Format::A2B10G10R10_UNORM_PACK32))
        return *tenBit;
    if (const OxGpu::SurfaceFormat* bgra = lastOf(OxGpu::Format::B8G8R8A8_UNORM))
        return *bgra;
    // With neither format on offer the surface's first entry is taken, whatever its colour space;
    // an empty list gives a default value.
    return formats.empty() ? OxGpu::SurfaceFormat{} : formats.front();
}

OxGpu::PresentMode SwapchainRenderTarget::choosePresentMode(const std::vector<OxGpu::PresentMode>& modes,
                                                            uint32_t layers)
{
    const OxGpu::PresentMode mode = swapchainPresentModeSelector(modes);
    // Quad-buffered stereo is not offered with mailbox presentation.
    if (mode == OxGpu::PresentMode::Mailbox && layers > 1)
        return OxGpu::PresentMode::Fifo;
    return mode;
}

OxGpu::Extent3D SwapchainRenderTarget::chooseExtent(const OxGpu::SurfaceCapabilities& capabilities,
                                                    uint32_t width, uint32_t height)
{
    // The surface dictates its size here and the request is ignored: a current extent of 1280x720
    // wins over a requested 1920x1080.
    if (capabilities.currentExtentWidth != extentDecidedBySwapchain)
        return {capabilities.currentExtentWidth, capabilities.currentExtentHeight, 1};
    // Only a free surface uses the request, kept within its limits: a width of 5000 with a maximum
    // of 4096 becomes 4096.
    return {std::clamp(width, capabilities.minImageExtentWidth, capabilities.maxImageExtentWidth),
            std::clamp(height, capabilities.minImageExtentHeight, capabilities.maxImageExtentHeight), 1};
}

uint32_t SwapchainRenderTarget::chooseImageCount(const OxGpu::SurfaceCapabilities& capabilities)
{
    // One image above the minimum leaves a spare to render into while the driver holds the others.
    // A maximum of 0 means no limit: minimum 2, maximum 0 gives 3, while minimum 3, maximum 3
    // stays at 3.
    const uint32_t count = capabilities.minImageCount + 1;
    if (capabilities.maxImageCount != 0 && count > capabilities.maxImageCount)
        return capabilities.maxImageCount;
    return count;
}

SwapchainRenderTarget::Orientation
SwapchainRenderTarget::orientationFor(const OxGpu::SurfaceCapabilities& capabilities,
                                      const OxGpu::Extent3D& extent)
{
    // rotation counts quarter turns. The sides swap for odd counts only: an extent of 1080x2400
    // under Rotate90Bit gives rotation 1 and a render size of 2400x1080. Transforms not listed
    // below, mirrored ones included, count as unrotated.
    Orientation orientation{0, extent.width, extent.height};
    switch (capabilities.currentTransform) {
    case uint32_t(OxGpu::SurfaceTransformFlagBits::Rotate90Bit):
        orientation = {1, extent.height, extent.width};
        break;
    case uint32_t(OxGpu::SurfaceTransformFlagBits::Rotate180Bit):
        orientation.rotation = 2;
        break;
    case uint32_t(OxGpu::SurfaceTransformFlagBits::Rotate270Bit):
        orientation = {3, extent.height, extent.width};
        break;
    default:
        break;
    }
    // Clamped after the swap, because a swapped side is measured against the other side's limits:
    // the 2400 above would become 2000 under a maximum width of 2000.
    orientation.renderWidth = std::clamp(orientation.renderWidth, capabilities.minImageExtentWidth,
                                         capabilities.maxImageExtentWidth);
    orientation.renderHeight = std::clamp(orientation.renderHeight, capabilities.minImageExtentHeight,
                                          capabilities.maxImageExtentHeight);
    return orientation;
}

OxGpu::Flags SwapchainRenderTarget::imageUsageFor(uint32_t usageFlags)
{
    // Rendering needs the colour attachment bit, so it is set even when usageFlags is 0; the flags
    // only add to it.
    OxGpu::Flags usage = uint32_t(OxGpu::TextureUsageFlagBits::ColorAttachmentBit);
    if (usageFlags & uint32_t(RenderTargetUsageFlags::TransferSource))
        usage |= uint32_t(OxGpu::TextureUsageFlagBits::TransferSrcBit);
    if (usageFlags & uint32_t(RenderTargetUsageFlags::Storage))
        usage |= uint32_t(OxGpu::TextureUsageFlagBits::StorageBit);
    if (usageFlags & uint32_t(RenderTargetUsageFlags::Sampled))
        usage |= uint32_t(OxGpu::TextureUsageFlagBits::SampledBit);
    return usage;
}

SwapchainRenderTarget::QueueFamilies
SwapchainRenderTarget::chooseQueueFamilies(const std::vector<OxGpu::Queue>& queues,
                                           const std::function<bool(uint32_t)>& canPresent)
{
    QueueFamilies families;
    for (const OxGpu::Queue& queue : queues) {
        // A later queue may overwrite a family found earlier as long as the other one is missing.
        // If family 0 has graphics only and family 1 has both, the result is 1 and 1, which lets
        // the swapchain use exclusive sharing.
        if (queue.flags() & uint32_t(OxGpu::QueueFlagBits::GraphicsBit))
            families.graphics = queue.queueTypeIndex();
        if (canPresent(queue.queueTypeIndex())) {
            families.present = queue.queueTypeIndex();
            families.presentQueue = queue;
        }
        // Stopping here keeps later queues from overwriting a complete pair.
        if (families.graphics && families.present)
            break;
    }
    return families;
}

OxGpu::Format SwapchainRenderTarget::chooseDepthFormat(
    const std::function<OxGpu::FormatProperties(OxGpu::Format)>& properties)
{
    // The list is in order of preference, with the pure depth format ahead of those that carry
    // stencil. If no candidate qualifies, the loop ends in the throw below.
    for (OxGpu::Format candidate :
         {OxGpu::Format::D32_SFLOAT, OxGpu::Format::D32_SFLOAT_S8_UINT, OxGpu::Format::D24_UNORM_S8_UINT}) {
        if (properties(candidate).optimalTilingFeatures & depthStencilAttachmentFeature)
            return candidate;
    }
    throw std::runtime_error("Failed to find supported format!");
}

OxGpu::Format SwapchainRenderTarget::depthFormat() const
{
    OxGpu::Adapter* adapter = m_device->adapter();
    return chooseDepthFormat([adapter](OxGpu::Format format) { return adapter->formatProperties(format); });
}

OxGpu::Handle<OxGpu::TextureView_t> SwapchainRenderTarget::view(uint32_t i) const
{
    // at() throws std::out_of_range past the last image, and for any index after release, when the
    // list is empty.
    return m_views.at(i).handle();
}

const OxGpu::Texture* SwapchainRenderTarget::texture(uint32_t i) const
{
    return &m_swapchain.textures().at(i);
}

OxGpu::PresentResult SwapchainRenderTarget::acquireNextImage(uint32_t& imageIndex,
                                                             OxGpu::Handle<OxGpu::GpuSemaphore_t> semaphore)
{
    return m_swapchain.getNextImageIndex(imageIndex, semaphore);
}

OxGpu::Handle<OxGpu::GpuSemaphore_t> SwapchainRenderTarget::imageAvailableSemaphore(uint32_t frameIndex) const
{
    return m_imageAvailableSemaphores.at(frameIndex).handle();
}

void SwapchainRenderTarget::release()
{
    // The views refer to the swapchain's images and so go first. Size, format and surface keep
    // their values, which lets create run again on the same surface.
    m_views.clear();
    m_swapchain = OxGpu::Swapchain();
}

void SwapchainRenderTarget::create(uint32_t width, uint32_t height, float scale, uint32_t layers,
                                   uint32_t usageFlags)
{
    OxGpu::Adapter* adapter = m_device->adapter();
    const OxGpu::AdapterSwapchainProperties properties = adapter->querySwapchainProperties(m_surface);
    const OxGpu::SurfaceCapabilities& capabilities = properties.capabilities;
    const OxGpu::SurfaceFormat surfaceFormat = chooseSurfaceFormat(properties.formats);
    const OxGpu::PresentMode presentMode = choosePresentMode(properties.presentModes, layers);
    const OxGpu::Extent3D extent = chooseExtent(capabilities, width, height);

    const QueueFamilies families = chooseQueueFamilies(m_device->queues(), [&](uint32_t family) {
        return adapter->supportsPresentation(m_surface, family);
    });
    // Without either family the swapchain would name a family that does not exist.
    if (!families.graphics)
        fail(m_logger, "The device has no graphics queue for the swapchain! Aborting",
             "Failed to create Vulkan swapchain: no graphics queue!");
    if (!families.present)
        fail(m_logger, "No queue of the device can present to the surface! Aborting",
             "Failed to create Vulkan swapchain: no queue can present to the surface!");
    m_presentQueue = families.presentQueue;

    OxGpu::SwapchainOptions options;
    options.surface = m_surface;
    options.format = surfaceFormat.format;
    options.colorSpace = surfaceFormat.colorSpace;
    // This is a lower bound: the driver may make more images, so the views below are counted from
    // the swapchain's textures.
    options.minImageCount = chooseImageCount(capabilities);
    options.imageWidth = extent.width;
    options.imageHeight = extent.height;
    options.imageLayers = layers;
    options.imageUsageFlags = imageUsageFor(usageFlags);
    // A single family can own the images outright. With two, concurrent sharing spares the
    // ownership transfers between drawing and presenting, and Vulkan wants each family named once
    // in the list.
    if (*families.graphics == *families.present) {
        options.imageSharingMode = OxGpu::SharingMode::Exclusive;
        options.queueTypeIndices = {*families.graphics};
    } else {
        options.imageSharingMode = OxGpu::SharingMode::Concurrent;
        options.queueTypeIndices = {*families.graphics, *families.present};
    }
    // Passing the current transform on declares that the images are already rotated, so the
    // renderer has to draw with the rotation from orientationFor.
    options.transform = OxGpu::SurfaceTransformFlagBits(capabilities.currentTransform);
    options.compositeAlpha = OxGpu::CompositeAlphaFlagBits::OpaqueBit;
    options.presentMode = presentMode;
    // Lets the driver skip pixels that other windows cover.
    options.clipped = true;
    m_swapchain = m_device->createSwapchain(options);
    if (!m_swapchain.isValid())
        fail(m_logger, "Failed to create Vulkan swapchain! Aborting", "Failed to create Vulkan swapchain!");

    // m_width and m_height are the size of the images; the render size below can have its sides
    // swapped.
    m_width = extent.width;
    m_height = extent.height;
    m_colorFormat = surfaceFormat.format;
    m_layers = layers;
    m_usageFlags = usageFlags;
    const Orientation orientation = orientationFor(capabilities, extent);
    m_rotation = orientation.rotation;
    m_renderWidth = orientation.renderWidth;
    m_renderHeight = orientation.renderHeight;
    m_scale = scale;

    OxGpu::TextureViewOptions viewOptions;
    // Stereo targets need an array view so that one pass can reach both eye layers.
    viewOptions.viewType = layers > 1 ? OxGpu::ViewType::ViewType2DArray : OxGpu::ViewType::ViewType2D;
    viewOptions.format = m_colorFormat;
    // The counts are Vulkan's value for everything that remains, so the view covers all layers,
    // however many were asked for.
    viewOptions.range = {0, 0, 0xFFFFFFFF, 0, 0xFFFFFFFF};
    m_views.reserve(m_swapchain.textures().size());
    for (const OxGpu::Texture& image : m_swapchain.textures())
        m_views.push_back(image.createView(viewOptions));
    m_presented = true;
    // Reached only on success: when create throws, a target that was waiting for a size goes on
    // waiting.
    m_waitingForSize = false;
}

} // namespace Lumora
