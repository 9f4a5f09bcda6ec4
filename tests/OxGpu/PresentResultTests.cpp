/*
 * Checks the table that turns Vulkan result codes into the present outcomes callers handle. Each
 * case gives a code, the outcome expected for it and whether the fallback message must be logged;
 * one parameterized test runs them all. Suboptimal, not-ready and timeout are not errors in Vulkan
 * and count as Success, while errors without an outcome of their own become DeviceLost.
 */
#include <OxGpu/vulkan/VulkanPresentResult.h>

#include <tests/OxGpu/support/LogCapture.h>

#include <gtest/gtest.h>

using namespace OxGpu;

namespace {

struct PresentResultCase
{
    VkResult result;
    PresentResult expected;
    // True for codes that reach DeviceLost through the fallback; a genuine VK_ERROR_DEVICE_LOST is
    // expected to stay silent.
    bool logged;
};

class PresentResultMapping : public testing::TestWithParam<PresentResultCase>
{
};

TEST_P(PresentResultMapping, MapsEveryOutcome)
{
    // Has to exist before the mapping runs in order to catch its message.
    OxGpuTest::LogCapture log;
    EXPECT_EQ(toPresentResult(GetParam().result, "test"), GetParam().expected);
    // Compared in both directions, so a message logged for a known code fails as well.
    EXPECT_EQ(log.contains("treated as a lost device"), GetParam().logged);
}

// Errors without an outcome of their own must never read as Success: their image index is garbage.
INSTANTIATE_TEST_SUITE_P(
    Results, PresentResultMapping,
    testing::Values(PresentResultCase{VK_SUCCESS, PresentResult::Success, false},
                    PresentResultCase{VK_SUBOPTIMAL_KHR, PresentResult::Success, false},
                    PresentResultCase{VK_NOT_READY, PresentResult::Success, false},
                    PresentResultCase{VK_TIMEOUT, PresentResult::Success, false},
                    PresentResultCase{VK_ERROR_OUT_OF_HOST_MEMORY, PresentResult::OutOfMemory, false},
                    PresentResultCase{VK_ERROR_OUT_OF_DEVICE_MEMORY, PresentResult::OutOfMemory, false},
                    PresentResultCase{VK_ERROR_DEVICE_LOST, PresentResult::DeviceLost, false},
                    PresentResultCase{VK_ERROR_OUT_OF_DATE_KHR, PresentResult::OutOfDate, false},
                    PresentResultCase{VK_ERROR_SURFACE_LOST_KHR, PresentResult::SurfaceLost, false},
                    PresentResultCase{VK_ERROR_FULL_SCREEN_EXCLUSIVE_MODE_LOST_EXT,
                                      PresentResult::SurfaceLost, false},
                    PresentResultCase{VK_ERROR_INITIALIZATION_FAILED, PresentResult::DeviceLost, true},
                    PresentResultCase{VK_ERROR_UNKNOWN, PresentResult::DeviceLost, true}));

} // namespace
