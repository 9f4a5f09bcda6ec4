/*
 * Feeds lists of adapter types to OxGpu::selectAdapterIndex and compares the index it returns, and
 * whether it logged the fallback warning, with a table. One parameterised test body serves the
 * whole table, so a new rule needs just another row. The row's name becomes the test's name, so it
 * must be unique and a valid identifier.
 */
#include <OxGpu/AdapterSelection.h>

#include <tests/OxGpu/support/LogCapture.h>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using Type = OxGpu::AdapterDeviceType;

struct SelectionCase
{
    const char* name;
    std::vector<Type> adapters;
    Type requested;
    // Index into adapters, or nullopt when none of them may be picked.
    std::optional<std::size_t> expected;
    bool warnsAboutFallback;
};

class AdapterSelection : public ::testing::TestWithParam<SelectionCase>
{
};

TEST_P(AdapterSelection, PicksByTypeInEnumerationOrder)
{
    const SelectionCase c = GetParam();
    // Has to exist before the call below, whose warning it captures.
    OxGpuTest::LogCapture log;
    EXPECT_EQ(OxGpu::selectAdapterIndex(c.adapters, c.requested), c.expected);
    EXPECT_EQ(log.contains("warning: No discrete or integrated GPU found"), c.warnsAboutFallback);
}

INSTANTIATE_TEST_SUITE_P(
    Machines, AdapterSelection,
    ::testing::Values(
        SelectionCase{"DiscreteBeatsEarlierIntegrated",
                      {Type::IntegratedGpu, Type::DiscreteGpu},
                      Type::Default,
                      1,
                      false},
        SelectionCase{"FirstDiscreteOfTwo", {Type::DiscreteGpu, Type::DiscreteGpu}, Type::Default, 0, false},
        SelectionCase{"IntegratedWithoutDiscrete", {Type::Cpu, Type::IntegratedGpu}, Type::Default, 1, false},
        SelectionCase{"VirtualBeforeCpuFallback", {Type::Cpu, Type::VirtualGpu}, Type::Default, 1, true},
        SelectionCase{"CpuOnlyFallback", {Type::Cpu}, Type::Default, 0, true},
        SelectionCase{"OtherIsNeverDefault", {Type::Other}, Type::Default, std::nullopt, false},
        SelectionCase{"NoAdapters", {}, Type::Default, std::nullopt, false},
        SelectionCase{"ExactTypeRequested", {Type::DiscreteGpu, Type::Cpu}, Type::Cpu, 1, false},
        SelectionCase{"ExactTypeMissing", {Type::DiscreteGpu}, Type::IntegratedGpu, std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
