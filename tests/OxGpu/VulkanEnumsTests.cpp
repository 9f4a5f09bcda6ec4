/*
 * Checks the conversions between OxGpu values and Vulkan values, the text for Vulkan results, and
 * the creation of the logger. None of these tests creates a device. Most are tables of inputs and
 * expected outputs, run through parameterised tests, and a LogCapture checks the warnings where a
 * conversion can lose information. The last test changes the global logger factory and the spdlog
 * registry, so it has to restore both before it ends.
 */
#include <OxGpu/Logger.h>
#include <OxGpu/vulkan/VulkanEnums.h>

#include <tests/OxGpu/support/LogCapture.h>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <spdlog/sinks/null_sink.h>

namespace {

// One input with its narrowed value and whether a warning is due. The access and the stage
// conversion share the table, as both cut 64-bit flags down to 32 bits.
struct FlagCase
{
    uint64_t flags;
    uint32_t expected;
    bool warns;
};

class FlagNarrowing : public ::testing::TestWithParam<FlagCase>
{
};

TEST_P(FlagNarrowing, AccessFlagsKeepTheLowBitsAndWarnAboveThem)
{
    const FlagCase c = GetParam();
    // Created before the conversion so that its warning is caught. Comparing with c.warns also
    // fails the test when a warning appears that is not expected.
    OxGpuTest::LogCapture log;
    EXPECT_EQ(OxGpu::accessFlagsToVkAccessFlagBits(c.flags), c.expected);
    EXPECT_EQ(log.contains("warning: The requested AccessFlags are not supported without the "
                           "VK_KHR_Synchronization2 extension."),
              c.warns);
}

TEST_P(FlagNarrowing, StageFlagsKeepTheLowBitsAndWarnAboveThem)
{
    const FlagCase c = GetParam();
    OxGpuTest::LogCapture log;
    EXPECT_EQ(OxGpu::pipelineStageFlagsToVkPipelineStageFlagBits(c.flags), c.expected);
    EXPECT_EQ(log.contains("warning: The requested PipelineStageFlags are not supported without the "
                           "VK_KHR_Synchronization2 extension."),
              c.warns);
}

// The warning starts at bit 31, not at bit 32: 0x7FFFFFFF passes silently, while 0x80000000 is
// kept whole but warns. Above that, the high bits are dropped, so 0x100000000 becomes 0 and
// 0x100000400 becomes 0x400.
INSTANTIATE_TEST_SUITE_P(Values, FlagNarrowing,
                         ::testing::Values(FlagCase{0x0, 0x0, false}, FlagCase{0x790, 0x790, false},
                                           FlagCase{0x7FFFFFFF, 0x7FFFFFFF, false},
                                           FlagCase{0x80000000, 0x80000000, true},
                                           FlagCase{0x100000000ULL, 0x0, true},
                                           FlagCase{0x100000400ULL, 0x400, true}));

struct ResultCase
{
    VkResult result;
    const char* text;
};

class ResultText : public ::testing::TestWithParam<ResultCase>
{
};

TEST_P(ResultText, MatchesTheTable)
{
    EXPECT_EQ(OxGpu::vkResultToString(GetParam().result), GetParam().text);
}

// Seven codes have a text of their own. The others, among them real errors such as
// VK_ERROR_DEVICE_LOST and non-error codes such as VK_NOT_READY, share one fallback text.
INSTANTIATE_TEST_SUITE_P(
    Results, ResultText,
    ::testing::Values(ResultCase{VK_SUCCESS, "SUCCESS"},
                      ResultCase{VK_ERROR_OUT_OF_HOST_MEMORY, "OUT OF HOST MEMORY"},
                      ResultCase{VK_ERROR_OUT_OF_DEVICE_MEMORY, "OUT OF DEVICE MEMORY"},
                      ResultCase{VK_ERROR_INITIALIZATION_FAILED, "INITIALIZATION FAILED"},
                      ResultCase{VK_ERROR_LAYER_NOT_PRESENT, "LAYER NOT PRESENT"},
                      ResultCase{VK_ERROR_EXTENSION_NOT_PRESENT, "EXTENSION NOT PRESENT"},
                      ResultCase{VK_ERROR_INCOMPATIBLE_DRIVER, "INCOMPATIBLE DRIVER"},
                      ResultCase{VK_ERROR_DEVICE_LOST, "UNKNOWN RESULT"},
                      ResultCase{VK_ERROR_MEMORY_MAP_FAILED, "UNKNOWN RESULT"},
                      ResultCase{VK_ERROR_FEATURE_NOT_PRESENT, "UNKNOWN RESULT"},
                      ResultCase{VK_NOT_READY, "UNKNOWN RESULT"},
                      ResultCase{VK_SUBOPTIMAL_KHR, "UNKNOWN RESULT"}));

TEST(VkResultFormatter, PrintsTheTextWithTheStringSpecification)
{
    EXPECT_EQ(fmt::format("Error when creating buffer: {}", VK_ERROR_OUT_OF_DEVICE_MEMORY),
              "Error when creating buffer: OUT OF DEVICE MEMORY");
    // Width, fill and precision have to act on the text as they do for strings. SUCCESS has 7
    // characters, so a width of 9 adds two, and a precision of 4 cuts LAYER NOT PRESENT to LAYE.
    EXPECT_EQ(fmt::format("[{:>9}]", VK_SUCCESS), "[  SUCCESS]");
    EXPECT_EQ(fmt::format("[{:*<9}]", VK_SUCCESS), "[SUCCESS**]");
    EXPECT_EQ(fmt::format("[{:.4}]", VK_ERROR_LAYER_NOT_PRESENT), "[LAYE]");
}

TEST(TextureTypeConversion, CubeBecomesTwoDimensional)
{
    EXPECT_EQ(OxGpu::textureTypeToVkImageType(OxGpu::TextureType::TextureType1D), VK_IMAGE_TYPE_1D);
    EXPECT_EQ(OxGpu::textureTypeToVkImageType(OxGpu::TextureType::TextureType2D), VK_IMAGE_TYPE_2D);
    EXPECT_EQ(OxGpu::textureTypeToVkImageType(OxGpu::TextureType::TextureType3D), VK_IMAGE_TYPE_3D);
    // Vulkan has no cube image type: a cube is a 2D image with six layers, and the view makes it a
    // cube.
    EXPECT_EQ(OxGpu::textureTypeToVkImageType(OxGpu::TextureType::TextureTypeCube), VK_IMAGE_TYPE_2D);
}

TEST(AdapterTypeConversion, KnownTypesPassAndOthersWarn)
{
    OxGpuTest::LogCapture log;
    EXPECT_EQ(OxGpu::vkPhysicalDeviceTypeToAdapterDeviceType(VK_PHYSICAL_DEVICE_TYPE_CPU),
              OxGpu::AdapterDeviceType::Cpu);
    EXPECT_EQ(OxGpu::vkPhysicalDeviceTypeToAdapterDeviceType(VK_PHYSICAL_DEVICE_TYPE_OTHER),
              OxGpu::AdapterDeviceType::Other);
    // Has to come before the unknown type is converted, because the capture keeps its messages
    // until the end of the test.
    EXPECT_FALSE(log.contains("Unknown adapter type"));
    // The value 5 is one past VK_PHYSICAL_DEVICE_TYPE_CPU, the last named type, so it takes the
    // fallback to MaxEnum.
    EXPECT_EQ(OxGpu::vkPhysicalDeviceTypeToAdapterDeviceType(VkPhysicalDeviceType(5)),
              OxGpu::AdapterDeviceType::MaxEnum);
    EXPECT_TRUE(log.contains("warning: Unknown adapter type"));
}

TEST(SamplerMaxLod, OnlyTwoToTheThirtyFirstMeansNoClamp)
{
    // 2147483648 is 2 to the power of 31, which a float holds exactly, so it can be matched by
    // equality. It becomes 1000, Vulkan's value for no clamp, and the other values pass through
    // unchanged.
    EXPECT_EQ(OxGpu::samplerMaxLod(2147483648.0f), 1000.0f);
    EXPECT_EQ(OxGpu::samplerMaxLod(1000.0f), 1000.0f);
    EXPECT_EQ(OxGpu::samplerMaxLod(4.5f), 4.5f);
    EXPECT_EQ(OxGpu::samplerMaxLod(0.0f), 0.0f);
}

// An aspect of 0 means that the caller gave none and it has to be derived from the usage.
struct AspectCase
{
    OxGpu::Flags aspect;
    OxGpu::Flags usage;
    VkImageAspectFlags expected;
};

class ViewAspect : public ::testing::TestWithParam<AspectCase>
{
};

TEST_P(ViewAspect, IsDerivedFromTheUsageWhenNotGiven)
{
    EXPECT_EQ(OxGpu::textureViewAspect(GetParam().aspect, GetParam().usage), GetParam().expected);
}

// Usage 0x20 gives depth even when 0x4 is set as well, so it has to be tested first. Either 0x4 or
// 0x10 gives colour, and 0x8 or 0x2 alone gives no aspect at all. The last case shows that a given
// aspect is kept whatever the usage says.
INSTANTIATE_TEST_SUITE_P(Usages, ViewAspect,
                         ::testing::Values(AspectCase{0, 0x20, VK_IMAGE_ASPECT_DEPTH_BIT},
                                           AspectCase{0, 0x20 | 0x4, VK_IMAGE_ASPECT_DEPTH_BIT},
                                           AspectCase{0, 0x4, VK_IMAGE_ASPECT_COLOR_BIT},
                                           AspectCase{0, 0x10, VK_IMAGE_ASPECT_COLOR_BIT},
                                           AspectCase{0, 0x8, 0}, AspectCase{0, 0x2, 0},
                                           AspectCase{VK_IMAGE_ASPECT_STENCIL_BIT, 0x20,
                                                      VK_IMAGE_ASPECT_STENCIL_BIT}));

TEST(GpuLogger, IsMadeOnceAndShared)
{
    // Compares the shared pointers, so both calls must return the same object and not just equal
    // loggers.
    EXPECT_EQ(OxGpu::logger(), OxGpu::logger());
    EXPECT_EQ(OxGpu::logger()->name(), "OxGpu");
}

TEST(GpuLogger, CreationPrefersTheFactoryThenTheRegistry)
{
    auto registered =
        std::make_shared<spdlog::logger>("OxGpu", std::make_shared<spdlog::sinks::null_sink_mt>());
    spdlog::register_logger(registered);
    // No factory is set yet, so the logger registered under the name is returned instead of a new
    // one.
    EXPECT_EQ(OxGpu::createLogger(), registered);

    auto fromFactory = std::make_shared<spdlog::logger>("OxGpu");
    std::string askedFor;
    // The lambda refers to local variables of this test, so it must not stay installed after the
    // test returns.
    OxGpu::loggerFactory = [&](const std::string& name) {
        askedFor = name;
        return fromFactory;
    };
    // The registered logger still exists at this point, which shows that the factory is asked
    // first.
    EXPECT_EQ(OxGpu::createLogger(), fromFactory);
    EXPECT_EQ(askedFor, "OxGpu");
    OxGpu::loggerFactory = nullptr;
    // With the factory cleared and the name dropped, neither source is left, and the next call has
    // to build a logger itself.
    spdlog::drop("OxGpu");

    const auto made = OxGpu::createLogger();
    EXPECT_NE(made, registered);
    EXPECT_EQ(made->name(), "OxGpu");
    // An unregistered logger leaves the name free, so the application can still register its own
    // under it.
    EXPECT_EQ(spdlog::get("OxGpu"), nullptr) << "the new logger is not registered";
    EXPECT_EQ(made->sinks().size(), 2u);
}

} // namespace
