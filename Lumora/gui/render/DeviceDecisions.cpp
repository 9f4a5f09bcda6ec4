/*
 * Turns what an adapter reports and what a device was made with into a set of choices, each stored
 * with its reason. One overload works on its arguments alone; the other gathers them from a live
 * device and the environment, then forwards to it. A single CPU flag steers eye samples, eye size
 * and video handling and also limits anisotropy, while the stereo path goes by driver and
 * extension. The logging function only prints the stored result and decides nothing again.
 */
#include "DeviceDecisions.h"

#include <OxGpu/Adapter.h>
#include <OxGpu/AdapterFeatures.h>
#include <OxGpu/AdapterProperties.h>
#include <OxGpu/Device.h>
#include <OxGpu/vulkan/VulkanDevice.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <fmt/format.h>
#include <spdlog/logger.h>
#include <vulkan/vulkan_core.h>

#include <algorithm>
#include <cstdlib>

namespace Lumora::Render {

namespace {

constexpr const char* layerOutputExtension = "VK_EXT_shader_viewport_index_layer";
constexpr const char* divisorExtension = "VK_EXT_vertex_attribute_divisor";

// Mesa's lavapipe/llvmpipe loses the second view of a multiview draw that clips: once one draw
// holds a primitive that goes through the clipper in view 0 and one that does in view 1 (any edge,
// the near or far plane, w <= 0, a NaN vertex), every view-1 primitive of that draw is rasterised
// into layer 0 and layer 1 gets nothing. Such a device takes the layered path, which needs the
// layer output extension; every other device keeps multiview.
Decision<StereoViewPath> stereoViewPathFor(const OxGpu::AdapterProperties& properties, bool layeredPossible,
                                           std::string_view request)
{
    // The request is looked at before the driver, so "multiview" wins even on lavapipe. The match
    // is exact: "Layered" with a capital counts as no request.
    if (request == "multiview")
        return {StereoViewPath::Multiview, "LUMORA_STEREO_PATH=multiview"};
    if (request == "layered") {
        // A forced layered path still needs the extension; without it the request falls back to
        // multiview, and the reason tells the log why.
        if (layeredPossible)
            return {StereoViewPath::Layered, "LUMORA_STEREO_PATH=layered"};
        return {StereoViewPath::Multiview,
                fmt::format("LUMORA_STEREO_PATH=layered, but the device lacks {}", layerOutputExtension)};
    }
    // Without a forced path the driver decides: lavapipe with the extension gets Layered, lavapipe
    // without it keeps Multiview, and other drivers get Multiview whether or not they have the
    // extension.
    if (!multiviewLosesClippedViews(properties))
        return {StereoViewPath::Multiview,
                "the driver draws clipped multiview primitives into their own views"};
    if (!layeredPossible)
        return {StereoViewPath::Multiview,
                fmt::format("lavapipe loses clipped views in multiview passes, but the device lacks {} "
                            "for the layered path",
                            layerOutputExtension)};
    return {StereoViewPath::Layered, "lavapipe loses the second view of multiview draws that clip"};
}

// Returns 1 for "off". The feature test comes first, so a CPU device made without the feature
// reports the missing feature as its reason.
Decision<float> maxAnisotropyFor(const OxGpu::AdapterProperties& properties,
                                 const OxGpu::AdapterFeatures& enabled, bool cpu)
{
    // Asking for anisotropy without the device feature is invalid.
    if (!enabled.samplerAnisotropy)
        return {1.0f, "the device was made without anisotropic filtering"};
    // Pictures are read with one mip level, and lavapipe's anisotropic filter samples the whole
    // footprint of each fragment: an oblique textured surface then costs seconds per frame.
    if (cpu)
        return {1.0f, "a CPU device samples the whole footprint of an oblique texture in every fragment"};
    // The device limit must not be exceeded, and 16 caps it further: a limit of 8 gives 8, a limit
    // of 64 gives 16.
    const float limit = std::min(16.0f, properties.limits.maxSamplerAnisotropy);
    return {limit, "the GPU filters oblique textures in hardware"};
}

// The returned words complete the log sentence "Stereo passes draw both eyes ...", so they must
// keep fitting it.
const char* viewPathText(StereoViewPath path)
{
    return path == StereoViewPath::Layered ? "as two layers of one pass" : "with multiview";
}

const char* videoConversionText(VideoConversion conversion)
{
    // There is no default case, so compilers that check enum switches can point out a new
    // enumerator. FragmentShader leaves the switch to reach the final return, which gives the
    // function a result on every path.
    switch (conversion) {
    case VideoConversion::WhileDecoding:
        return "converted to RGBA while decoding";
    case VideoConversion::YcbcrSampler:
        return "converted by a YCbCr sampler";
    case VideoConversion::FragmentShader:
        break;
    }
    return "converted from separate planes by the fragment shader";
}

} // namespace

bool multiviewLosesClippedViews(const OxGpu::AdapterProperties& properties)
{
    // Goes by the driver ID alone; being a CPU device is not enough to count as affected.
    return properties.driverID == uint32_t(VK_DRIVER_ID_MESA_LLVMPIPE);
}

DeviceDecisions decideForDevice(const OxGpu::AdapterProperties& properties,
                                const OxGpu::AdapterFeatures& offered, const OxGpu::AdapterFeatures& enabled,
                                const std::vector<std::string>& enabledExtensions,
                                std::string_view stereoPathRequest)
{
    DeviceDecisions result;
    const bool cpu = properties.deviceType == OxGpu::AdapterDeviceType::Cpu;
    result.cpuDevice = cpu;
    // The list holds std::string, so the comparison is by text and not by pointer.
    const bool layeredPossible = std::find(enabledExtensions.begin(), enabledExtensions.end(),
                                           layerOutputExtension) != enabledExtensions.end();
    result.stereoViewPath = stereoViewPathFor(properties, layeredPossible, stereoPathRequest);
    // The divisor needs both the enabled feature and the enabled extension; with just one of them
    // the result is PerInstance.
    const bool divisors = enabled.vertexAttributeInstanceRateDivisor &&
                          std::find(enabledExtensions.begin(), enabledExtensions.end(), divisorExtension) !=
                              enabledExtensions.end();
    // Decided even when the stereo path is multiview, so the field is always filled. Both branches
    // name the type because a conditional expression cannot take bare braces.
    result.layeredInstancing =
        divisors ? Decision<LayeredInstancing>{LayeredInstancing::Divisor,
                                               "the device steps per-instance inputs by a divisor"}
                 : Decision<LayeredInstancing>{LayeredInstancing::PerInstance,
                                               fmt::format("the device lacks {}", divisorExtension)};
    // Both branches must set the same four decisions; one left out would keep its default value
    // and an empty reason in the log.
    if (cpu) {
        result.eyeSamples = {SamplesCount::Samples1,
                             "a CPU device shades every sample on the processor: four cost the frame "
                             "rate four times over, and the composition smooths the eyes anyway"};
        // In a window 1920 pixels wide, each side-by-side eye is then drawn 960 wide, which halves
        // the shaded pixels.
        result.eyesAtComposedSize = {true, "a CPU device shades every pixel on the processor: eyes shown "
                                           "side by side are drawn at the half width they are shown at"};
        // Chosen without looking at the YCbCr feature: even a CPU device that offers it converts
        // while decoding.
        result.videoConversion = {VideoConversion::WhileDecoding,
                                  "a CPU device's fragment stage runs on the processor: one conversion "
                                  "per picture replaces one per fragment of both eyes"};
        result.videoIntoComposition = {true, "a CPU device shades every pixel on the processor: drawing "
                                             "the picture where it is shown spares a pass over both eyes "
                                             "and one over the window"};
    } else {
        result.eyeSamples = {SamplesCount::Samples4, "a GPU smooths edges with four samples at little cost"};
        result.eyesAtComposedSize = {false, "a GPU draws the eyes at the window's size"};
        result.videoIntoComposition = {false, "a GPU draws the video into the eye images as any scene"};
        // Reads the features the adapter offers, unlike the divisor and anisotropy choices, which
        // read the enabled ones.
        result.videoConversion = offered.samplerYcbcrConversion
                                     ? Decision<VideoConversion>{VideoConversion::YcbcrSampler,
                                                                 "the device offers sampler YCbCr conversion"}
                                     : Decision<VideoConversion>{VideoConversion::FragmentShader,
                                                                 "the device lacks sampler YCbCr conversion"};
    }
    result.maxAnisotropy = maxAnisotropyFor(properties, enabled, cpu);
    return result;
}

DeviceDecisions decideForDevice(const OxGpu::Device& device)
{
    // Each link may be missing: without a manager or a device record the enabled features and
    // extensions count as empty, and without an adapter its properties and features are default
    // ones.
    OxGpu::VulkanResourceManager* manager = device.resourceManager();
    const OxGpu::VulkanDevice* record = manager ? manager->getDevice(device.handle()) : nullptr;
    const OxGpu::Adapter* adapter = device.adapter();
    // getenv gives null for an unset variable, and a string_view must not be built from null,
    // hence the empty text passed below.
    const char* request = std::getenv("LUMORA_STEREO_PATH");
    return decideForDevice(adapter ? adapter->properties() : OxGpu::AdapterProperties{},
                           adapter ? adapter->features() : OxGpu::AdapterFeatures{},
                           record ? record->requestedFeatures : OxGpu::AdapterFeatures{},
                           record ? record->enabledExtensions : std::vector<std::string>{},
                           request ? request : "");
}

void logDeviceDecisions(spdlog::logger& logger, const DeviceDecisions& d)
{
    logger.info("Stereo passes draw both eyes {}: {}", viewPathText(d.stereoViewPath.value),
                d.stereoViewPath.reason);
    logger.info("Layered draws with per-instance inputs {}: {}",
                d.layeredInstancing.value == LayeredInstancing::Divisor ? "step them every second instance"
                                                                        : "are recorded once per instance",
                d.layeredInstancing.reason);
    // The enumerator's numeric value is printed as the sample count, so the two have to agree.
    logger.info("The eyes are drawn with {} sample(s): {}", uint32_t(d.eyeSamples.value),
                d.eyeSamples.reason);
    logger.info("Side-by-side eyes are drawn at {} size: {}",
                d.eyesAtComposedSize.value ? "their composed" : "full", d.eyesAtComposedSize.reason);
    logger.info("Video pictures are {}: {}", videoConversionText(d.videoConversion.value),
                d.videoConversion.reason);
    logger.info("A composed video is drawn {}: {}",
                d.videoIntoComposition.value ? "straight into the shown image" : "into the eye images first",
                d.videoIntoComposition.reason);
    // A value of 1 means off, whether the feature is missing, the device is a CPU or its own limit
    // is 1.
    if (d.maxAnisotropy.value > 1.0f)
        logger.info("Samplers filter anisotropically up to {}x: {}", d.maxAnisotropy.value,
                    d.maxAnisotropy.reason);
    else
        logger.info("Samplers are made without anisotropic filtering: {}", d.maxAnisotropy.reason);
}

} // namespace Lumora::Render
