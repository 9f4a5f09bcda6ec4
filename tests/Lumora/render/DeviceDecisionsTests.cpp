/*
 * Builds descriptions of made-up adapters, passes them to decideForDevice and checks each decision
 * together with the reason given for it. No device is created: an Adapter holds the few facts that
 * vary, and decide() turns them into the properties, features and extension list the real function
 * takes. Two parameterised suites cover the stereo path and the anisotropy limit, and plain tests
 * cover the remaining decisions and the log. The anisotropy suite also follows the decision into
 * the sampler options made from it.
 */
#include <Lumora/gui/Texture2D.h>
#include <Lumora/gui/render/DeviceDecisions.h>
#include <Lumora/gui/render/RenderUtils.h>

#include <OxGpu/AdapterFeatures.h>
#include <OxGpu/AdapterProperties.h>

#include <gtest/gtest.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/ostream_sink.h>
#include <vulkan/vulkan_core.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Lumora;
using Render::StereoViewPath;
using Render::VideoConversion;

// Serves both as the extension an adapter enables and as text expected in a reason. The path cases
// keep a pointer into it, so it has to stay unchanged and outlive them.
const std::string layerOutput = "VK_EXT_shader_viewport_index_layer";

// The adapters the decisions tell apart.
struct Adapter
{
    // The defaults describe a discrete GPU with everything enabled, so a case needs to change only
    // what it is about.
    OxGpu::AdapterDeviceType type{OxGpu::AdapterDeviceType::DiscreteGpu};
    uint32_t driverID{uint32_t(VK_DRIVER_ID_NVIDIA_PROPRIETARY)};
    bool anisotropyEnabled{true};
    float anisotropyLimit{16.0f};
    bool ycbcr{true};
    bool layerOutputEnabled{true};
    bool divisorEnabled{true};
};

// Leaves out the last member, so the divisor keeps its default and stays enabled. Anisotropy is
// enabled with a limit of 16 on purpose: a decision of 1 must then come from the device being a
// CPU.
Adapter lavapipe()
{
    return {OxGpu::AdapterDeviceType::Cpu, uint32_t(VK_DRIVER_ID_MESA_LLVMPIPE), true, 16.0f, false, true};
}

Render::DeviceDecisions decide(const Adapter& adapter, std::string_view request = {})
{
    OxGpu::AdapterProperties properties;
    properties.deviceType = adapter.type;
    properties.driverID = adapter.driverID;
    properties.limits.maxSamplerAnisotropy = adapter.anisotropyLimit;
    OxGpu::AdapterFeatures offered;
    // Offered for every adapter, whatever anisotropyEnabled says. The case without the feature
    // therefore shows that the decision heeds what was enabled, not what is merely offered.
    offered.samplerAnisotropy = true;
    offered.samplerYcbcrConversion = adapter.ycbcr;
    offered.vertexAttributeInstanceRateDivisor = true;
    // Starts as a copy, so YCbCr conversion is always the same in both sets; only anisotropy and
    // the divisor can differ.
    OxGpu::AdapterFeatures enabled = offered;
    enabled.samplerAnisotropy = adapter.anisotropyEnabled;
    enabled.vertexAttributeInstanceRateDivisor = adapter.divisorEnabled;
    std::vector<std::string> extensions{"VK_KHR_swapchain"};
    if (adapter.layerOutputEnabled)
        extensions.push_back(layerOutput);
    // The feature bit and the extension name are switched together, so no case here has one
    // without the other.
    if (adapter.divisorEnabled)
        extensions.push_back("VK_EXT_vertex_attribute_divisor");
    return Render::decideForDevice(properties, offered, enabled, extensions, request);
}

// Checks only that a reason is present. Its seven decisions are the same number as the lines
// LogsOneLinePerDecision expects.
void expectReasons(const Render::DeviceDecisions& d)
{
    EXPECT_FALSE(d.stereoViewPath.reason.empty());
    EXPECT_FALSE(d.layeredInstancing.reason.empty());
    EXPECT_FALSE(d.eyeSamples.reason.empty());
    EXPECT_FALSE(d.eyesAtComposedSize.reason.empty());
    EXPECT_FALSE(d.videoConversion.reason.empty());
    EXPECT_FALSE(d.videoIntoComposition.reason.empty());
    EXPECT_FALSE(d.maxAnisotropy.reason.empty());
}

// `name` becomes part of the test's name, so it must be unique in the suite and made of letters
// and digits. `request` is converted to a string_view and must not be null.
struct PathCase
{
    const char* name;
    Adapter adapter;
    const char* request;
    StereoViewPath expected;
    const char* reasonHas;
};

class DeviceStereoPath : public ::testing::TestWithParam<PathCase>
{
};

TEST_P(DeviceStereoPath, FollowsTheDriverTheExtensionAndTheRequest)
{
    const PathCase& c = GetParam();
    const Render::DeviceDecisions d = decide(c.adapter, c.request);
    EXPECT_EQ(d.stereoViewPath.value, c.expected);
    // Looks for a fragment of the reason, so its wording can change around that fragment. The
    // whole reason is printed on failure.
    EXPECT_NE(d.stereoViewPath.reason.find(c.reasonHas), std::string::npos) << d.stereoViewPath.reason;
}

// Works on its own copy, so the adapter passed in is unchanged.
Adapter withoutLayerOutput(Adapter adapter)
{
    adapter.layerOutputEnabled = false;
    return adapter;
}

// The cases fix an order of precedence. A recognised request beats the driver: "multiview" on
// lavapipe gives Multiview where the driver alone gives Layered. The extension beats the request:
// "layered" without it still gives Multiview, with a reason saying what the device lacks. An
// unknown word such as "stereo" falls through to the driver's choice.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceStereoPath,
    ::testing::Values(PathCase{"GpuKeepsMultiview", Adapter{}, "", StereoViewPath::Multiview, "own views"},
                      PathCase{"LavapipeTakesLayers", lavapipe(), "", StereoViewPath::Layered, "lavapipe"},
                      PathCase{"LavapipeWithoutTheExtension", withoutLayerOutput(lavapipe()), "",
                               StereoViewPath::Multiview, layerOutput.c_str()},
                      PathCase{"ForcedMultiviewOnLavapipe", lavapipe(), "multiview",
                               StereoViewPath::Multiview, "LUMORA_STEREO_PATH=multiview"},
                      PathCase{"ForcedLayersOnAGpu", Adapter{}, "layered", StereoViewPath::Layered,
                               "LUMORA_STEREO_PATH=layered"},
                      PathCase{"ForcedLayersWithoutTheExtension", withoutLayerOutput(Adapter{}), "layered",
                               StereoViewPath::Multiview, "lacks"},
                      PathCase{"UnknownRequestLetsTheDeviceDecide", lavapipe(), "stereo",
                               StereoViewPath::Layered, "lavapipe"}),
    [](const auto& info) { return std::string(info.param.name); });

// What a CPU device is spared, and what a GPU keeps.
TEST(DeviceDecisions, ACpuDeviceDrawsLessAndConvertsVideoWhileDecoding)
{
    const Render::DeviceDecisions cpu = decide(lavapipe());
    EXPECT_TRUE(cpu.cpuDevice);
    EXPECT_EQ(cpu.eyeSamples.value, SamplesCount::Samples1);
    EXPECT_TRUE(cpu.eyesAtComposedSize.value);
    EXPECT_EQ(cpu.videoConversion.value, VideoConversion::WhileDecoding);
    EXPECT_TRUE(cpu.videoIntoComposition.value);
    // Stays at 1 although this adapter has the feature enabled and a limit of 16.
    EXPECT_EQ(cpu.maxAnisotropy.value, 1.0f);
    expectReasons(cpu);

    // A CPU device converts pictures itself even where it offers the YCbCr sampler.
    Adapter cpuWithYcbcr = lavapipe();
    cpuWithYcbcr.ycbcr = true;
    EXPECT_EQ(decide(cpuWithYcbcr).videoConversion.value, VideoConversion::WhileDecoding);

    const Render::DeviceDecisions gpu = decide(Adapter{});
    EXPECT_FALSE(gpu.cpuDevice);
    EXPECT_EQ(gpu.eyeSamples.value, SamplesCount::Samples4);
    EXPECT_FALSE(gpu.eyesAtComposedSize.value);
    EXPECT_EQ(gpu.videoConversion.value, VideoConversion::YcbcrSampler);
    EXPECT_FALSE(gpu.videoIntoComposition.value);
    EXPECT_EQ(gpu.maxAnisotropy.value, 16.0f);
    expectReasons(gpu);

    // A GPU without the YCbCr sampler converts in the fragment shader, where a CPU device would
    // convert while decoding. It also keeps its four samples, so the sample count follows the
    // device type and not the missing sampler.
    Adapter integrated;
    integrated.type = OxGpu::AdapterDeviceType::IntegratedGpu;
    integrated.ycbcr = false;
    EXPECT_EQ(decide(integrated).videoConversion.value, VideoConversion::FragmentShader);
    EXPECT_EQ(decide(integrated).eyeSamples.value, SamplesCount::Samples4);
}

// Layered draws step per-instance inputs by a divisor only where the device was made with one.
TEST(DeviceDecisions, LayeredInstancingFollowsTheDivisorFeature)
{
    // lavapipe() does not mention the divisor, so this relies on the member's default of true.
    EXPECT_EQ(decide(lavapipe()).layeredInstancing.value, Render::LayeredInstancing::Divisor);
    Adapter withoutDivisor = lavapipe();
    withoutDivisor.divisorEnabled = false;
    const Render::DeviceDecisions d = decide(withoutDivisor);
    EXPECT_EQ(d.layeredInstancing.value, Render::LayeredInstancing::PerInstance);
    EXPECT_NE(d.layeredInstancing.reason.find("VK_EXT_vertex_attribute_divisor"), std::string::npos);
}

// `expected` is compared twice: with the decision itself and with the limit in the sampler
// options.
struct AnisotropyCase
{
    const char* name;
    Adapter adapter;
    float expected;
};

class DeviceAnisotropy : public ::testing::TestWithParam<AnisotropyCase>
{
};

// Samplers made from the decisions filter anisotropically exactly when the decision says so.
TEST_P(DeviceAnisotropy, DecidesTheSamplersOptions)
{
    const AnisotropyCase& c = GetParam();
    const Render::DeviceDecisions d = decide(c.adapter);
    EXPECT_EQ(d.maxAnisotropy.value, c.expected);

    // The magnification filter is changed and the minification filter is left alone, so the two
    // must come out different. Swapping them in samplerOptions would fail both checks below.
    Texture2D texture;
    texture.addressModeU.set(Texture::AddressMode::ClampToEdge);
    texture.magnificationFilter.set(1);
    const OxGpu::SamplerOptions options = Render::samplerOptions(texture, d);
    // A limit of 1 means no anisotropic filtering, so the switch must be off at exactly 1 and on
    // above it, as with the limit of 4.
    EXPECT_EQ(options.anisotropyEnabled, c.expected > 1.0f);
    EXPECT_EQ(options.maxAnisotropy, c.expected);
    EXPECT_EQ(options.addressModeU, OxGpu::AddressMode::ClampToEdge);
    EXPECT_EQ(options.magFilter, OxGpu::FilterMode::Nearest);
    EXPECT_EQ(options.minFilter, OxGpu::FilterMode::Linear);
}

Adapter gpuWith(bool enabled, float limit)
{
    Adapter adapter;
    adapter.anisotropyEnabled = enabled;
    adapter.anisotropyLimit = limit;
    return adapter;
}

// The expected value is the smaller of the adapter's limit and 16: 64 gives 16 and 4 gives 4. A
// CPU device or a feature that isn't enabled gives 1, whatever the limit.
INSTANTIATE_TEST_SUITE_P(Cases, DeviceAnisotropy,
                         ::testing::Values(AnisotropyCase{"CpuDevice", lavapipe(), 1.0f},
                                           AnisotropyCase{"Gpu", gpuWith(true, 16.0f), 16.0f},
                                           AnisotropyCase{"GpuBeyondSixteen", gpuWith(true, 64.0f), 16.0f},
                                           AnisotropyCase{"GpuLimitedToFour", gpuWith(true, 4.0f), 4.0f},
                                           AnisotropyCase{"GpuWithoutTheFeature", gpuWith(false, 16.0f),
                                                          1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DeviceDecisions, LogsOneLinePerDecision)
{
    // Declared before the sink and the logger, which write to it by reference, so it is destroyed
    // after them.
    std::ostringstream stream;
    auto sink = std::make_shared<spdlog::sinks::ostream_sink_st>(stream);
    // Prints the bare message without time or level, leaving the text to depend on the decisions
    // alone.
    sink->set_pattern("%v");
    spdlog::logger logger("decisions", sink);
    Render::logDeviceDecisions(logger, decide(lavapipe()));
    const std::string text = stream.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7) << text;
    EXPECT_NE(text.find("Samplers are made without anisotropic filtering: a CPU device"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Stereo passes draw both eyes as two layers of one pass"), std::string::npos) << text;
    EXPECT_NE(text.find("1 sample"), std::string::npos) << text;
}

} // namespace
