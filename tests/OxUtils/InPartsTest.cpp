#include <OxUtils/InParts.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(InParts, EveryItemIsInExactlyOnePartAndThePartsFollowEachOther)
{
    for (const unsigned parts : {1u, 2u, 7u}) {
        for (const std::size_t count : {std::size_t(0), std::size_t(5), std::size_t(1001)}) {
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
    EXPECT_EQ(OxUtils::partsFor(200, 100), std::min(2u, std::max(1u, std::thread::hardware_concurrency())));
    EXPECT_EQ(OxUtils::partsFor(1u << 30, 1), std::max(1u, std::thread::hardware_concurrency()));
}
