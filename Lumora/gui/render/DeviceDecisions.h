#pragma once

#include <Lumora/gui/render/SamplesCount.h>
#include <Lumora/gui/render/StereoViewPath.h>

#include <string>
#include <string_view>
#include <vector>

namespace OxGpu {
class Device;
struct AdapterFeatures;
struct AdapterProperties;
} // namespace OxGpu

namespace spdlog {
class logger;
}

namespace Lumora::Render {

// A choice made for a device, and why; the reason is what the log says.
template <typename T> struct Decision
{
    T value{};
    std::string reason;
};

// Where decoded video pictures become RGB.
enum class VideoConversion
{
    // Converted to RGBA on the decoding thread, then sampled as one plain texture.
    WhileDecoding,
    // By a YCbCr sampler, for the multi-planar formats the device can sample that way; other
    // pictures as for FragmentShader.
    YcbcrSampler,
    // From separate Y, Cb and Cr textures by the fragment shader.
    FragmentShader,
};

// How layered stereo draws give both eye instances of an instance that instance's per-instance
// inputs. Divisor: instance-rate bindings step every second instance. PerInstance, for devices
// without a divisor: instance-rate bindings have stride 0 and each instance is drawn on its own.
// Either way the bindings are moved to the instance a draw starts from.
enum class LayeredInstancing
{
    Divisor,
    PerInstance,
};

// Every decision taken for one device. The renderer makes it once, from what the adapter offers
// and what the device was made with, and hands it to whatever draws: nothing re-derives these.
struct DeviceDecisions
{
    // A CPU device (lavapipe here) shades every fragment on the processor: the fact most of the
    // decisions below rest on.
    bool cpuDevice{false};
    // How stereo passes reach both eye layers; it also picks the shader variants.
    Decision<StereoViewPath> stereoViewPath;
    // How the layered path fetches per-instance inputs for both eyes.
    Decision<LayeredInstancing> layeredInstancing;
    // Samples per pixel of the eye images.
    Decision<SamplesCount> eyeSamples;
    // Whether eyes shown side by side are drawn at their composed, halved width instead of the
    // window's.
    Decision<bool> eyesAtComposedSize;
    Decision<VideoConversion> videoConversion;
    // Whether a video composed for the display (side by side, or one eye) is drawn straight into
    // the composed image instead of into the eye images first.
    Decision<bool> videoIntoComposition;
    // The anisotropy of texture samplers; 1 turns anisotropic filtering off.
    Decision<float> maxAnisotropy;
};

// The decisions for a device that the adapter describes with `properties` and `offered`, made with
// the `enabled` features and `enabledExtensions`. `stereoPathRequest` is LUMORA_STEREO_PATH's
// value ("multiview" or "layered" force that path, for tests and benchmarks; anything else,
// including empty, lets the device decide). Depends on nothing else.
DeviceDecisions decideForDevice(const OxGpu::AdapterProperties& properties,
                                const OxGpu::AdapterFeatures& offered, const OxGpu::AdapterFeatures& enabled,
                                const std::vector<std::string>& enabledExtensions,
                                std::string_view stereoPathRequest);
// The same for a made device and the process's LUMORA_STEREO_PATH. A device without an adapter
// is taken as a GPU without optional features.
DeviceDecisions decideForDevice(const OxGpu::Device& device);

// Whether the adapter's driver is one known to lose clipped views in multiview passes (Mesa's
// lavapipe): such a device takes the layered path where it can.
bool multiviewLosesClippedViews(const OxGpu::AdapterProperties& properties);

// One info line per decision, with its reason.
void logDeviceDecisions(spdlog::logger& logger, const DeviceDecisions& decisions);

} // namespace Lumora::Render
