/*
 * Checks the running averages of frame timings, kept over a ring of ten samples. addSample
 * overwrites the slot at next, moves last and next on, and assigns new averages to a property. The
 * fixture listens to that property's two signals, so tests can see both the values and whether a
 * change was announced.
 */
#include <Lumora/gui/render/stereo_forward/TimingStatistics.h>

#include <bindings/Binding.h>
#include <bindings/ReadOnlyProperty.h>

#include <gtest/gtest.h>

using namespace Lumora;
using Timings = StereoForwardAlgorithm::FrameTimings;

namespace {

class TimingStatisticsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        statistics.averages.valueAboutToChange().connect([this](const Timings& before, const Timings& after) {
            announced.push_back({before, after});
        });
        statistics.averages.valueChanged().connect([this](const Timings&) { ++changes; });
    }

    StereoForwardAlgorithm::TimingStatistics statistics;
    std::vector<std::pair<Timings, Timings>> announced;
    int changes = 0;
};

TEST_F(TimingStatisticsTest, TheFirstSampleCountsTheEmptySlotsAsZeroAndDropsTheFifthDuration)
{
    // The sum is divided by ten slots although nine are still empty: 100 / 10 = 10, 400 / 10 = 40.
    // The fifth average stays 0.
    statistics.addSample({100, 200, 300, 400, 500});

    EXPECT_EQ(statistics.averages.get(), (Timings{10, 20, 30, 40, 0}));
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].first, Timings{});
    EXPECT_EQ(announced[0].second, (Timings{10, 20, 30, 40, 0}));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(statistics.last, 0u);
    EXPECT_EQ(statistics.next, 1u);
}

TEST_F(TimingStatisticsTest, AFullRingOfEqualSamplesAveragesToThemAndAnEleventhEmitsNothing)
{
    const Timings sample{7, 13, 1000, 99, 12345};
    // Ten samples fill slots 0 to 9, so next wraps to 0 and last is 9. The eleventh overwrites
    // slot 0 with an equal sample; the averages stay equal and no signal fires.
    for (int i = 0; i < 10; ++i)
        statistics.addSample(sample);
    EXPECT_EQ(statistics.averages.get(), (Timings{7, 13, 1000, 99, 0}));
    EXPECT_EQ(statistics.next, 0u);
    EXPECT_EQ(statistics.last, 9u);
    const int changesBefore = changes;

    statistics.addSample(sample);

    EXPECT_EQ(changes, changesBefore);
    EXPECT_EQ(statistics.last, 0u);
}

TEST_F(TimingStatisticsTest, TheOldestSampleLeavesTheRingAndDivisionRoundsDown)
{
    statistics.addSample({1009, 0, 0, 0, 0});
    // The sum is 1009 + 45 = 1054, which averages to 105. Once 6 has replaced 1009 it is 51, which
    // averages to 5.
    for (int i = 0; i < 9; ++i)
        statistics.addSample({5, 0, 0, 0, 0});
    EXPECT_EQ(statistics.averages.get()[0], (1009u + 9 * 5) / 10);

    statistics.addSample({6, 0, 0, 0, 0}); // replaces 1009

    EXPECT_EQ(statistics.averages.get()[0], (9u * 5 + 6) / 10);
}

TEST_F(TimingStatisticsTest, ABoundAveragesPropertyIsReadOnly)
{
    OxBindings::Property<Timings> source{Timings{1, 2, 3, 4, 5}};
    statistics.averages = OxBindings::makeBinding(source);

    // addSample assigns the averages, and a property that holds a binding refuses that by
    // throwing. The bound value survives, fifth duration included.
    try {
        statistics.addSample({100, 200, 300, 400, 500});
        FAIL() << "a bound property took the averages";
    } catch (const OxBindings::ReadOnlyProperty& error) {
        EXPECT_STREQ(error.what(), "Cannot set value on a read-only property. This property likely holds the "
                                   "result of a binding expression.");
    }
    EXPECT_EQ(statistics.averages.get(), (Timings{1, 2, 3, 4, 5}));
}

} // namespace
