/*
 * Checks how inParts splits a range of items, runs the parts on the calling thread and on helper
 * threads, and passes failures on. The callbacks record what ran in atomics or in a slot of their
 * own part, and the checks read these after the call has returned or thrown, so they rely on
 * inParts joining its helpers first. HelperStartFailure makes a chosen thread start fail.
 */
#include "HelperStartFailure.h"

#include <OxUtils/InParts.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

TEST(InParts, EveryItemIsInExactlyOnePartAndThePartsFollowEachOther)
{
    for (const unsigned parts : {1u, 2u, 7u}) {
        // Five items in seven parts leave at least two parts empty, and the ranges must still join
        // up without a gap.
        for (const std::size_t count : {std::size_t(0), std::size_t(5), std::size_t(1001)}) {
            // Counting the visits, not just marking them, shows an item handled twice as well as
            // one left out.
            std::vector<std::atomic<int>> seen(count);
            std::vector<std::pair<std::size_t, std::size_t>> ranges(parts);
            OxUtils::inParts(count, parts, [&](unsigned index, std::size_t begin, std::size_t end) {
                ranges[index] = {begin, end};
                for (std::size_t i = begin; i < end; ++i)
                    ++seen[i];
            });
            for (std::size_t i = 0; i < count; ++i)
                EXPECT_EQ(seen[i].load(), 1) << parts << " parts, item " << i;
            EXPECT_EQ(ranges.front().first, 0u);
            EXPECT_EQ(ranges.back().second, count);
            for (unsigned i = 1; i < parts; ++i)
                EXPECT_EQ(ranges[i].first, ranges[i - 1].second);
        }
    }
}

TEST(InParts, PartsAreAtLeastTheMinimumAndNoMoreThanTheThreads)
{
    EXPECT_EQ(OxUtils::partsFor(0, 100), 1u);
    EXPECT_EQ(OxUtils::partsFor(199, 100), 1u);
    // 199 items hold only one full part of 100, while 200 hold two. The thread count then caps the
    // result, and since hardware_concurrency may return 0, it is raised to at least 1.
    EXPECT_EQ(OxUtils::partsFor(200, 100), std::min(2u, std::max(1u, std::thread::hardware_concurrency())));
    EXPECT_EQ(OxUtils::partsFor(1u << 30, 1), std::max(1u, std::thread::hardware_concurrency()));
}

namespace {

struct ThrowingPartCase
{
    const char* name;
    // Part 0 runs on the calling thread, and the higher parts run on helpers.
    unsigned thrower;
};

class InPartsFailure : public ::testing::TestWithParam<ThrowingPartCase>
{
};

} // namespace

// A part that throws, on the calling thread or on a helper, lets the others finish and reaches the
// caller.
TEST_P(InPartsFailure, TheFirstExceptionReachesTheCallerOnceEveryPartIsDone)
{
    const unsigned thrower = GetParam().thrower;
    constexpr unsigned parts = 4;
    std::vector<std::atomic<bool>> finished(parts);
    try {
        OxUtils::inParts(400, parts, [&](unsigned index, std::size_t, std::size_t) {
            if (index == thrower)
                throw std::runtime_error("part " + std::to_string(index));
            // The delay lets the throwing part fail while the others are still busy. If inParts
            // did not wait for them, their flags would still be false below.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            finished[index] = true;
        });
        FAIL() << "no exception";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "part " + std::to_string(thrower));
    }
    for (unsigned i = 0; i < parts; ++i)
        EXPECT_EQ(finished[i].load(), i != thrower) << "part " << i;
}

INSTANTIATE_TEST_SUITE_P(Threads, InPartsFailure,
                         ::testing::Values(ThrowingPartCase{"CallingThread", 0},
                                           ThrowingPartCase{"Helper", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InParts, PartsThrowingAtOnceGiveOneOfTheirExceptions)
{
    // All five parts throw, but a call can pass on only one exception. One that escaped from a
    // helper thread would end the program.
    EXPECT_THROW(
        OxUtils::inParts(10, 5, [](unsigned, std::size_t, std::size_t) { throw std::logic_error("x"); }),
        std::logic_error);
}

// A helper that cannot be started fails the call once the helpers already running are done; the
// parts after it, and the calling thread's, do not run.
TEST(InParts, AHelperThatCannotStartFailsTheCallAfterJoiningTheOthers)
{
    // Part 1 takes the first start, so the failing second start belongs to part 2.
    const OxUtilsTest::HelperStartFailure secondStartFails(2);
    std::vector<std::atomic<bool>> ran(4);
    std::atomic<bool> firstHelperDone = false;
    try {
        OxUtils::inParts(4, 4, [&](unsigned index, std::size_t, std::size_t) {
            ran[index] = true;
            if (index == 1) {
                // Keeps the first helper busy while the second start fails, so its flag shows
                // whether the call waited.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                firstHelperDone = true;
            }
        });
        ADD_FAILURE() << "no exception";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::resource_unavailable_try_again);
    }
    EXPECT_TRUE(firstHelperDone.load()) << "the started helper was not waited for";
    // The caller's own part is expected not to run, so it must come after all helper starts.
    EXPECT_FALSE(ran[0].load());
    EXPECT_FALSE(ran[2].load());
    EXPECT_FALSE(ran[3].load());
}
