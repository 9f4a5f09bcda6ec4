/*
 * Checks the decisions behind a render target: surface format, present mode, image count, extent,
 * rotation, image usage, queue families and depth format. Most are static functions fed with
 * hand-made capabilities, queue descriptions or format properties, so no window or device is
 * involved. The present mode choice also depends on a global selector, which a test that replaces
 * it must put back. The last tests cover equality of RenderTargetRef and the refusal of a null
 * surface by SwapchainManager.
 */
#include <Lumora/gui/render/OffscreenRenderTarget.h>
#include <Lumora/gui/render/PresentModeSelector.h>
#include <Lumora/gui/render/RenderTargetRef.h>
#include <Lumora/gui/render/SwapchainManager.h>
#include <Lumora/gui/render/SwapchainRenderTarget.h>

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

using namespace Lumora;
using OxGpu::ColorSpace;
using OxGpu::Format;
using OxGpu::PresentMode;
using OxGpu::SurfaceFormat;

namespace {

constexpr auto hdr = ColorSpace::ExtendedSRgbLinear;
constexpr auto srgb = ColorSpace::SRgbNonlinear;

// What a surface reports and the pair that must be picked from it.
struct SurfaceFormatCase
{
    // Becomes part of the test's name, so it may contain only letters, digits and underscores.
    std::string name;
    std::vector<SurfaceFormat> reported;
    SurfaceFormat chosen;
};

class SurfaceFormatChoice : public testing::TestWithParam<SurfaceFormatCase>
{
};

TEST_P(SurfaceFormatChoice, PicksTenBitThenBgraThenTheFirstReported)
{
    const SurfaceFormat chosen = SwapchainRenderTarget::chooseSurfaceFormat(GetParam().reported);
    EXPECT_EQ(chosen.format, GetParam().chosen.format);
    EXPECT_EQ(chosen.colorSpace, GetParam().chosen.colorSpace);
}

// A lone UNDEFINED means the surface has no preference, so BGRA with sRGB is chosen although the
// entry said hdr. The ten-bit format wins even when listed second, and keeps the colour space it
// was reported with. An empty list gives UNDEFINED and does not throw.
INSTANTIATE_TEST_SUITE_P(
    Surfaces, SurfaceFormatChoice,
    testing::Values(
        SurfaceFormatCase{"OnlyUndefined", {{Format::UNDEFINED, hdr}}, {Format::B8G8R8A8_UNORM, srgb}},
        SurfaceFormatCase{"BgraAndTenBit",
                          {{Format::B8G8R8A8_UNORM, srgb}, {Format::A2B10G10R10_UNORM_PACK32, srgb}},
                          {Format::A2B10G10R10_UNORM_PACK32, srgb}},
        SurfaceFormatCase{"TenBitInAnotherColourSpace",
                          {{Format::A2B10G10R10_UNORM_PACK32, hdr}, {Format::B8G8R8A8_SRGB, srgb}},
                          {Format::A2B10G10R10_UNORM_PACK32, hdr}},
        SurfaceFormatCase{"Bgra",
                          {{Format::R8G8B8A8_UNORM, srgb}, {Format::B8G8R8A8_UNORM, srgb}},
                          {Format::B8G8R8A8_UNORM, srgb}},
        SurfaceFormatCase{"NothingReported", {}, {Format::UNDEFINED, srgb}}),
    [](const testing::TestParamInfo<SurfaceFormatCase>& info) { return info.param.name; });

// The modes on offer, the layer count, and the mode that must result from both.
struct PresentModeCase
{
    std::string name;
    std::vector<PresentMode> offered;
    uint32_t layers;
    PresentMode chosen;
};

class PresentModeChoice : public testing::TestWithParam<PresentModeCase>
{
};

TEST_P(PresentModeChoice, DefaultSelectorWithMailboxRefusedForLayers)
{
    EXPECT_EQ(SwapchainRenderTarget::choosePresentMode(GetParam().offered, GetParam().layers),
              GetParam().chosen);
}

// A second layer rules out Mailbox, which falls back to Fifo, but leaves Immediate allowed. The
// RelaxedOnly case yields Fifo even though it was not offered.
INSTANTIATE_TEST_SUITE_P(
    Modes, PresentModeChoice,
    testing::Values(
        PresentModeCase{
            "MailboxOneLayer", {PresentMode::Fifo, PresentMode::Mailbox}, 1, PresentMode::Mailbox},
        PresentModeCase{"MailboxTwoLayers", {PresentMode::Fifo, PresentMode::Mailbox}, 2, PresentMode::Fifo},
        PresentModeCase{"Immediate", {PresentMode::Fifo, PresentMode::Immediate}, 1, PresentMode::Immediate},
        PresentModeCase{
            "ImmediateTwoLayers", {PresentMode::Immediate, PresentMode::Fifo}, 2, PresentMode::Immediate},
        PresentModeCase{"FifoOnly", {PresentMode::Fifo}, 1, PresentMode::Fifo},
        PresentModeCase{"RelaxedOnly", {PresentMode::FifoRelaxed}, 1, PresentMode::Fifo}),
    [](const testing::TestParamInfo<PresentModeCase>& info) { return info.param.name; });

TEST(PresentModeSelector, AReplacedSelectorDecidesEveryLaterChoice)
{
    // The selector is global, so the old one is kept to be restored for later tests.
    const PresentModeSelector previous = swapchainPresentModeSelector;
    std::vector<PresentMode> seen;
    // Captures a local by reference, so this selector must be replaced before the test returns.
    swapchainPresentModeSelector = [&seen](const std::vector<PresentMode>& modes) {
        seen = modes;
        return PresentMode::Fifo;
    };
    // Immediate and Mailbox are on offer too, so a result of Fifo can be traced to the replaced
    // selector.
    const std::vector<PresentMode> offered{PresentMode::Immediate, PresentMode::Mailbox, PresentMode::Fifo};
    EXPECT_EQ(SwapchainRenderTarget::choosePresentMode(offered, 1), PresentMode::Fifo);
    // With one layer the selector sees the whole list in its original order.
    EXPECT_EQ(seen, offered);

    swapchainPresentModeSelector = nullptr;
    // There is no fallback for an empty selector: calling an empty std::function throws.
    EXPECT_THROW(SwapchainRenderTarget::choosePresentMode(offered, 1), std::bad_function_call);
    swapchainPresentModeSelector = previous;
}

// Capabilities of an unrotated 800x600 surface that allows extents from 1 to 4096; tests override
// the fields they are about.
OxGpu::SurfaceCapabilities capabilities(uint32_t minCount, uint32_t maxCount)
{
    OxGpu::SurfaceCapabilities caps;
    caps.minImageCount = minCount;
    caps.maxImageCount = maxCount;
    caps.currentExtentWidth = 800;
    caps.currentExtentHeight = 600;
    caps.minImageExtentWidth = 1;
    caps.minImageExtentHeight = 1;
    caps.maxImageExtentWidth = 4096;
    caps.maxImageExtentHeight = 4096;
    caps.currentTransform = uint32_t(OxGpu::SurfaceTransformFlagBits::IdentityBit);
    return caps;
}

TEST(SwapchainChoices, ImageCountIsOneAboveTheMinimumWithinTheMaximum)
{
    // A maximum of 0 means no upper limit in Vulkan, so 2 + 1 = 3 stands and must not be clamped
    // to 0.
    EXPECT_EQ(SwapchainRenderTarget::chooseImageCount(capabilities(2, 0)), 3u);
    // 3 + 1 = 4 exceeds the maximum and comes back down to 3.
    EXPECT_EQ(SwapchainRenderTarget::chooseImageCount(capabilities(3, 3)), 3u);
    EXPECT_EQ(SwapchainRenderTarget::chooseImageCount(capabilities(2, 8)), 3u);
}

TEST(SwapchainChoices, ExtentIsTheSurfacesUnlessTheSwapchainDecides)
{
    OxGpu::SurfaceCapabilities caps = capabilities(2, 0);
    // The surface dictates its size here, so the requested 5000x100 is ignored.
    EXPECT_EQ(SwapchainRenderTarget::chooseExtent(caps, 5000, 100), (OxGpu::Extent3D{800, 600, 1}));

    // Vulkan's special value for a surface whose size is set by the swapchain; from here on the
    // requested size counts, clamped to the limits.
    caps.currentExtentWidth = caps.currentExtentHeight = 0xFFFFFFFF;
    caps.minImageExtentHeight = 200;
    // The width 5000 drops to the maximum 4096 and the height 100 rises to the minimum 200.
    EXPECT_EQ(SwapchainRenderTarget::chooseExtent(caps, 5000, 100), (OxGpu::Extent3D{4096, 200, 1}));
    EXPECT_EQ(SwapchainRenderTarget::chooseExtent(caps, 640, 480), (OxGpu::Extent3D{640, 480, 1}));
}

// A surface transform with the expected rotation, counted in quarter turns, and the expected
// render size for an 800x600 surface.
struct RotationCase
{
    std::string name;
    OxGpu::SurfaceTransformFlagBits transform;
    uint32_t rotation;
    uint32_t renderWidth;
    uint32_t renderHeight;
};

class PreRotation : public testing::TestWithParam<RotationCase>
{
};

TEST_P(PreRotation, RotationAndRenderExtentFollowTheCurrentTransform)
{
    OxGpu::SurfaceCapabilities caps = capabilities(2, 0);
    caps.currentTransform = uint32_t(GetParam().transform);
    const auto orientation = SwapchainRenderTarget::orientationFor(caps, {800, 600, 1});
    EXPECT_EQ(orientation.rotation, GetParam().rotation);
    EXPECT_EQ(orientation.renderWidth, GetParam().renderWidth);
    EXPECT_EQ(orientation.renderHeight, GetParam().renderHeight);
}

using T = OxGpu::SurfaceTransformFlagBits;
// Odd quarter turns swap the sides, so 800x600 renders as 600x800; a half turn keeps them. A
// mirror transform is treated as no rotation.
INSTANTIATE_TEST_SUITE_P(Transforms, PreRotation,
                         testing::Values(RotationCase{"Identity", T::IdentityBit, 0, 800, 600},
                                         RotationCase{"Rotate90", T::Rotate90Bit, 1, 600, 800},
                                         RotationCase{"Rotate180", T::Rotate180Bit, 2, 800, 600},
                                         RotationCase{"Rotate270", T::Rotate270Bit, 3, 600, 800},
                                         RotationCase{"Mirror", T::HorizontalMirrorBit, 0, 800, 600}),
                         [](const testing::TestParamInfo<RotationCase>& info) { return info.param.name; });

// The clamp comes after the swap: 800x600 turns into 600x800, and the height is then cut to 700.
// Clamping first would leave 600 untouched and end at 600x800.
TEST(SwapchainChoices, RotatedRenderExtentIsClampedIntoTheSurfaceLimits)
{
    OxGpu::SurfaceCapabilities caps = capabilities(2, 0);
    caps.currentTransform = uint32_t(T::Rotate90Bit);
    caps.maxImageExtentHeight = 700;
    const auto orientation = SwapchainRenderTarget::orientationFor(caps, {800, 600, 1});
    EXPECT_EQ(orientation.renderWidth, 600u);
    EXPECT_EQ(orientation.renderHeight, 700u);
}

TEST(RenderTargetUsage, SwapchainAndOffscreenImageUsages)
{
    struct Case
    {
        uint32_t flags;
        OxGpu::Flags swapchain;
        OxGpu::Flags offscreen;
    };
    // Flags 1, 2 and 4 add 0x01, 0x08 and 0x04 to a base of 0x10, so 6 gives 0x1C. The offscreen
    // usage is the same with 0x04 always set, which is why both columns agree once flag 4 is
    // given.
    for (const Case& c : {Case{0, 0x10, 0x14}, Case{1, 0x11, 0x15}, Case{2, 0x18, 0x1C}, Case{4, 0x14, 0x14},
                          Case{6, 0x1C, 0x1C}, Case{7, 0x1D, 0x1D}}) {
        // Names the flags in a failure message, as the loop shares its two checks among the cases.
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(SwapchainRenderTarget::imageUsageFor(c.flags), c.swapchain);
        EXPECT_EQ(OffscreenRenderTarget::textureUsageFor(c.flags), c.offscreen);
    }
}

// A queue without a manager or a valid handle; its description alone carries the family and flags
// used in the choice.
OxGpu::Queue fakeQueue(uint32_t family, OxGpu::Flags flags)
{
    OxGpu::QueueDescription description;
    description.flags = flags;
    description.queueTypeIndex = family;
    return OxGpu::Queue(nullptr, {}, description);
}

TEST(SwapchainQueueFamilies, GraphicsAndPresentFamiliesFromTheQueueList)
{
    // Of the three only family 1 has flag 0x1, the one that makes a family count as graphics.
    const std::vector<OxGpu::Queue> queues{fakeQueue(0, 0x2), fakeQueue(1, 0x1), fakeQueue(2, 0x4)};

    // The callback answers whether a family can present; here it is the graphics family itself.
    auto families = SwapchainRenderTarget::chooseQueueFamilies(queues, [](uint32_t f) { return f == 1; });
    EXPECT_EQ(families.graphics, 1u);
    EXPECT_EQ(families.present, 1u);
    EXPECT_EQ(families.presentQueue.queueTypeIndex(), 1u);

    // No family does both now, so graphics and present end up in different ones.
    families = SwapchainRenderTarget::chooseQueueFamilies(queues, [](uint32_t f) { return f == 2; });
    EXPECT_EQ(families.graphics, 1u);
    EXPECT_EQ(families.present, 2u);
}

TEST(SwapchainQueueFamilies, MissingFamiliesStayUnset)
{
    const std::vector<OxGpu::Queue> computeOnly{fakeQueue(0, 0x2)};
    auto families = SwapchainRenderTarget::chooseQueueFamilies(computeOnly, [](uint32_t) { return true; });
    EXPECT_FALSE(families.graphics);
    // Family 0 is a valid result and has to be distinguishable from an unset one, which converts
    // to false.
    EXPECT_EQ(families.present, 0u);

    const std::vector<OxGpu::Queue> graphics{fakeQueue(0, 0x1)};
    families = SwapchainRenderTarget::chooseQueueFamilies(graphics, [](uint32_t) { return false; });
    EXPECT_EQ(families.graphics, 0u);
    EXPECT_FALSE(families.present);
    // With no family able to present, the queue stays default-made and its handle invalid.
    EXPECT_FALSE(families.presentQueue.handle().isValid());
}

TEST(SwapchainDepthFormat, FirstCandidateWithDepthStencilAttachmentsElseAnError)
{
    // D32_SFLOAT comes without bit 0x200, the one a candidate needs.
    std::map<Format, OxGpu::Flags> features{
        {Format::D32_SFLOAT, 0x1}, {Format::D32_SFLOAT_S8_UINT, 0x200}, {Format::D24_UNORM_S8_UINT, 0x200}};
    int queries = 0;
    const auto properties = [&](Format format) {
        ++queries;
        OxGpu::FormatProperties p;
        // Looking up a missing format inserts 0, so an emptied map means no support. The map is
        // captured by reference, so later edits take effect.
        p.optimalTilingFeatures = features[format];
        // Set for every format, to show that linear tiling support does not make a candidate
        // acceptable.
        p.linearTilingFeatures = 0x200;
        return p;
    };
    EXPECT_EQ(SwapchainRenderTarget::chooseDepthFormat(properties), Format::D32_SFLOAT_S8_UINT);

    // The needed bit next to another one: the check is for the bit, not for an equal value.
    // D32_SFLOAT now wins as the earlier candidate.
    features[Format::D32_SFLOAT] = 0x201;
    EXPECT_EQ(SwapchainRenderTarget::chooseDepthFormat(properties), Format::D32_SFLOAT);

    features = {};
    queries = 0;
    // Caught by hand instead of with EXPECT_THROW so that the message can be compared.
    try {
        SwapchainRenderTarget::chooseDepthFormat(properties);
        ADD_FAILURE() << "no depth format was refused";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Failed to find supported format!");
    }
    // Each of the three candidates was asked about once before giving up.
    EXPECT_EQ(queries, 3);
}

TEST(OffscreenDepthFormat, TwentyFourBitDepthWhereTheDeviceHasItElseTheSwapchainChoice)
{
    std::map<Format, OxGpu::Flags> features{{Format::D32_SFLOAT, 0x200}, {Format::D24_UNORM_S8_UINT, 0x200}};
    const auto properties = [&](Format format) {
        OxGpu::FormatProperties p;
        p.optimalTilingFeatures = features[format];
        return p;
    };
    // Both formats are supported, so this shows the preference for 24 bits; the swapchain's choice
    // would be D32_SFLOAT.
    EXPECT_EQ(OffscreenRenderTarget::chooseDepthFormat(properties), Format::D24_UNORM_S8_UINT);
    features[Format::D24_UNORM_S8_UINT] = 0;
    EXPECT_EQ(OffscreenRenderTarget::chooseDepthFormat(properties), Format::D32_SFLOAT);
    features = {};
    EXPECT_THROW(OffscreenRenderTarget::chooseDepthFormat(properties), std::runtime_error);
}

// Reports constant sizes, so two instances differ in nothing but their identity.
class FixedWatcher : public WindowExtentWatcher
{
public:
    uint32_t width() const override { return 10; }
    uint32_t height() const override { return 20; }
    float scaleFactor() const override { return 1.0f; }
};

TEST(RenderTargetRef, EqualWhenEveryFieldAndTheWatcherIdentityMatch)
{
    const auto watcher = std::make_shared<FixedWatcher>();
    const RenderTargetRef a{RenderTarget::Type::Offscreen, {}, watcher, 1, 0};
    RenderTargetRef b = a;
    EXPECT_EQ(a, b);
    // Lists of references compare element by element through the same operator.
    EXPECT_EQ(std::vector<RenderTargetRef>{a}, std::vector<RenderTargetRef>{b});

    b.layers = 2;
    EXPECT_NE(a, b);
    EXPECT_NE(std::vector<RenderTargetRef>{a}, std::vector<RenderTargetRef>{b});
    // Reset to a before each change, so that a single field differs in each comparison.
    b = a;
    b.extentWatcher = std::make_shared<FixedWatcher>();
    EXPECT_NE(a, b) << "watchers with equal sizes are still other windows";
    b = a;
    b.usageFlags = 1;
    EXPECT_NE(a, b);
    b = a;
    b.type = RenderTarget::Type::Swapchain;
    EXPECT_NE(a, b);
}

TEST(SwapchainManager, NullSurfaceIsRefusedAndNothingIsMade)
{
    SwapchainManager manager(nullptr);
    int created = 0;
    // Counts the signal, to show that a refused surface announces no swapchain.
    manager.swapchainCreated.connect([&](SwapchainRenderTarget*) { ++created; });
    try {
        manager.createSwapchain({}, 64, 64, 1.0f, 1, 0);
        ADD_FAILURE() << "a null surface was accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Failed to create platform vulkan surface!");
    }
    EXPECT_TRUE(manager.swapchains().empty());
    EXPECT_EQ(created, 0);
    // Looking up an unknown surface gives null and does not throw.
    EXPECT_EQ(manager.findSwapchain(OxGpu::Handle<OxGpu::Surface_t>{3, 1}), nullptr);
}

} // namespace
