/*
 * Checks the slot pool that turns records into handles made of an index and a generation. A handle
 * resolves only while its generation matches that of its slot, so removing a record makes old
 * handles miss even after the slot has been reused. Further tests cover the order of reuse,
 * growth, and the end of the generation range.
 */
#include <OxGpu/Pool.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

// Declared but never defined: it serves only to give this pool a handle type of its own.
struct Tag;
using TestPool = OxGpu::Pool<std::string, Tag>;
using Handle = OxGpu::Handle<Tag>;

// Reaches the slot states to bring a generation to the edge of its range.
class AgedPool : public TestPool
{
public:
    using TestPool::TestPool;
    // Spares the test billions of removals. Handles given out earlier for this slot stop matching,
    // so the caller has to build a new one.
    void setGeneration(uint32_t index, uint32_t generation) { m_states[index].generation = generation; }
};

TEST(Pool, NullHandleNeverResolvesEvenWithALiveSlotZero)
{
    TestPool pool(4);
    const Handle first = pool.emplace("a");
    EXPECT_EQ(first.index, 0u);
    EXPECT_EQ(first.generation, 1u);
    // Live generations start at 1 and the null handle has 0, so it can't match the record in slot
    // 0.
    EXPECT_EQ(pool.get(Handle{}), nullptr);
    EXPECT_FALSE(Handle{}.isValid());
}

TEST(Pool, RemovedSlotIsReusedWithTheNextGeneration)
{
    TestPool pool(4);
    const Handle first = pool.emplace("a");
    pool.remove(first);
    EXPECT_EQ(pool.get(first), nullptr);

    const Handle second = pool.emplace("b");
    EXPECT_EQ(second.index, first.index);
    EXPECT_EQ(second.generation, 2u);
    EXPECT_NE(second, first);

    pool.remove(first); // stale: must not free the new record
    ASSERT_NE(pool.get(second), nullptr);
    EXPECT_EQ(*pool.get(second), "b");
}

TEST(Pool, MostRecentlyFreedSlotIsReusedFirst)
{
    TestPool pool(4);
    const Handle a = pool.emplace("a");
    const Handle b = pool.emplace("b");
    pool.emplace("c");
    pool.remove(a);
    pool.remove(b);
    // Free slots are reused like a stack: b was freed last and comes back first, then a.
    EXPECT_EQ(pool.emplace("d").index, b.index);
    EXPECT_EQ(pool.emplace("e").index, a.index);
}

TEST(Pool, OutOfRangeAndWrongGenerationHandlesDoNotResolve)
{
    TestPool pool(2);
    const Handle a = pool.emplace("a");
    // Index 5 lies beyond the two slots; the next handle has a good index, but the slot's
    // generation is 1, not 7.
    EXPECT_EQ(pool.get(Handle{5, 1}), nullptr);
    EXPECT_EQ(pool.get(Handle{a.index, 7}), nullptr);
    pool.remove(Handle{5, 1});
    EXPECT_NE(pool.get(a), nullptr);
}

struct CapacityCase
{
    uint32_t initialCapacity;
    int liveRecords;
    uint32_t expectedCapacity;
};

class PoolCapacity : public ::testing::TestWithParam<CapacityCase>
{
};

TEST_P(PoolCapacity, DoublesOnlyWhenEverySlotIsLive)
{
    const CapacityCase c = GetParam();
    TestPool pool(c.initialCapacity);
    std::vector<Handle> handles;
    for (int i = 0; i < c.liveRecords; ++i)
        handles.push_back(pool.emplace(std::to_string(i)));
    EXPECT_EQ(pool.capacity(), c.expectedCapacity);
    for (int i = 0; i < c.liveRecords; ++i)
        EXPECT_EQ(*pool.get(handles[i]), std::to_string(i)) << "records survive growth";
}

// Starting at 1, two records need 2 slots and three need 4. A capacity of 0 grows to 1, and a full
// pool of 4 stays at 4 until the fifth record makes it 8.
INSTANTIATE_TEST_SUITE_P(Growth, PoolCapacity,
                         ::testing::Values(CapacityCase{1, 1, 1}, CapacityCase{1, 2, 2},
                                           CapacityCase{1, 3, 4}, CapacityCase{0, 1, 1},
                                           CapacityCase{4, 4, 4}, CapacityCase{4, 5, 8},
                                           CapacityCase{128, 129, 256}));

TEST(Pool, ChurnBelowCapacityNeverGrows)
{
    TestPool pool(2);
    const Handle keep = pool.emplace("keep");
    // Each round frees its slot before the next one needs it, so 100 rounds share the one slot
    // beside the kept record.
    for (int i = 0; i < 100; ++i)
        pool.remove(pool.emplace("temporary"));
    EXPECT_EQ(pool.capacity(), 2u);
    EXPECT_EQ(pool.slotCount(), 2u);
    EXPECT_EQ(*pool.get(keep), "keep");
}

TEST(Pool, SlotAtTheLastGenerationIsRetiredInsteadOfWrappingToNull)
{
    AgedPool pool(4);
    const Handle first = pool.emplace("a");
    pool.setGeneration(first.index, std::numeric_limits<uint32_t>::max());
    const Handle aged{first.index, std::numeric_limits<uint32_t>::max()};
    ASSERT_NE(pool.get(aged), nullptr);

    // One more step would wrap the generation to 0, the null value, and later reuse would make
    // long-dead handles resolve again. The slot is given up instead.
    pool.remove(aged);
    EXPECT_EQ(pool.get(aged), nullptr);
    const Handle next = pool.emplace("b");
    EXPECT_NE(next.index, first.index) << "the retired slot is never handed out again";
    EXPECT_NE(next.generation, 0u);
    EXPECT_EQ(pool.get(Handle{first.index, 0}), nullptr);
}

} // namespace
