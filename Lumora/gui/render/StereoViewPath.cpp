#include "StereoViewPath.h"

#include <OxGpu/Adapter.h>
#include <OxGpu/Device.h>
#include <OxUtils/Logger.h>
#include <OxUtils/Logging.h>

#include <spdlog/logger.h>
#include <vulkan/vulkan_core.h>

#include <atomic>
#include <cstdlib>
#include <string_view>

namespace Lumora::Render {

namespace {

constexpr const char* layerOutputExtension = "VK_EXT_shader_viewport_index_layer";

std::atomic<StereoViewPath> processPath{StereoViewPath::Multiview};
std::atomic<int> loggedPath{-1};

} // namespace

StereoViewPathChoice chooseStereoViewPath(const OxGpu::Device& device)
{
    const bool layeredPossible = device.hasEnabledExtension(layerOutputExtension);
    const char* forced = std::getenv("LUMORA_STEREO_PATH");
    const std::string_view request = forced ? forced : "";
    if (request == "multiview")
        return {StereoViewPath::Multiview, "LUMORA_STEREO_PATH=multiview"};
    if (request == "layered") {
        if (layeredPossible)
            return {StereoViewPath::Layered, "LUMORA_STEREO_PATH=layered"};
        return {StereoViewPath::Multiview,
                std::string("LUMORA_STEREO_PATH=layered, but the device lacks ") + layerOutputExtension};
    }

    const OxGpu::Adapter* adapter = device.adapter();
    if (!adapter || !multiviewLosesClippedViews(*adapter))
        return {StereoViewPath::Multiview,
                "the driver draws clipped multiview primitives into their own views"};
    if (!layeredPossible)
        return {StereoViewPath::Multiview,
                std::string("lavapipe loses clipped views in multiview passes, but "
                            "the device lacks ") +
                    layerOutputExtension + " for the layered path"};
    return {StereoViewPath::Layered, "lavapipe loses the second view of multiview draws that clip"};
}

bool multiviewLosesClippedViews(const OxGpu::Adapter& adapter)
{
    return adapter.properties().driverID == uint32_t(VK_DRIVER_ID_MESA_LLVMPIPE);
}

StereoViewPath stereoViewPath()
{
    return processPath.load();
}

void setStereoViewPath(StereoViewPath path)
{
    processPath.store(path);
}

StereoViewPath selectStereoViewPath(const OxGpu::Device& device)
{
    const StereoViewPathChoice choice = chooseStereoViewPath(device);
    setStereoViewPath(choice.path);
    if (loggedPath.exchange(int(choice.path)) != int(choice.path))
        OX_INFO(OxUtils::createLogger("renderer", spdlog::level::debug),
                "Lumora::Render::selectStereoViewPath", "Stereo passes draw both eyes {}: {}",
                choice.path == StereoViewPath::Layered ? "as two layers of one pass" : "with multiview",
                choice.reason);
    return choice.path;
}

const char* stereoViewPathFolder(StereoViewPath path)
{
    return path == StereoViewPath::Layered ? "layered/" : "";
}

} // namespace Lumora::Render
