/*
 * Checks an array whose handles pair an index with a generation, so that a handle kept after erase
 * is recognised as stale even when its index is in use again. insert allocates an index and stores
 * a value; erase destroys the value and frees the index, which the next allocation takes over with
 * its generation raised by one.
 */
#include <bindings/GenerationalIndexArray.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using OxBindings::Private::GenerationalIndex;
using OxBindings::Private::GenerationalIndexArray;

TEST(GenerationalIndexArray, FreedIndicesAreReusedLastInFirstOutWithANewGeneration)
{
    GenerationalIndexArray<std::string> array;
    const auto a = array.insert("a");
    const auto b = array.insert("b");
    const auto c = array.insert("c");
    EXPECT_EQ(a, (GenerationalIndex{0, 0}));
    EXPECT_EQ(c, (GenerationalIndex{2, 0}));

    array.erase(a);
    array.erase(c);
    EXPECT_EQ(array.get(a), nullptr);
    EXPECT_EQ(*array.get(b), "b");
    // Erasing keeps the entry in place for reuse, so the size stays at 3.
    EXPECT_EQ(array.entriesSize(), 3u);

    // Index 2 was freed last and comes back first; index 0 follows.
    const auto c2 = array.insert("c2");
    const auto a2 = array.insert("a2");
    EXPECT_EQ(c2, (GenerationalIndex{2, 1}));
    EXPECT_EQ(a2, (GenerationalIndex{0, 1}));
    EXPECT_EQ(array.get(c), nullptr) << "a stale index must not reach the value stored later";
    EXPECT_EQ(*array.get(c2), "c2");
    EXPECT_EQ(array.indexAtEntry(0), a2);
    EXPECT_EQ(array.entriesSize(), 3u);
}

TEST(GenerationalIndexArray, StaleOrUnknownIndicesChangeNothing)
{
    GenerationalIndexArray<int> array;
    const auto a = array.insert(1);
    array.erase(a);
    EXPECT_FALSE(array.freeIndex(a));
    array.erase(a); // must not put the index on the free list twice
    const auto first = array.insert(2);
    const auto second = array.insert(3);
    // Had the second erase queued index 0 again, both inserts would share it and overwrite each
    // other.
    EXPECT_NE(first.index, second.index);

    EXPECT_FALSE(array.freeIndex({7, 0}));
    EXPECT_EQ(array.get({7, 0}), nullptr);
    EXPECT_FALSE(array.indexAtEntry(7).has_value());
    // The index exists, but a generation that has not been issued yet is refused like an old one.
    EXPECT_EQ(array.get({first.index, first.generation + 1}), nullptr);
}

TEST(GenerationalIndexArray, ErasingDestroysTheValue)
{
    GenerationalIndexArray<std::shared_ptr<int>> array;
    auto value = std::make_shared<int>(5);
    const std::weak_ptr<int> watch = value;
    const auto id = array.insert(std::move(value));
    EXPECT_FALSE(watch.expired());
    array.erase(id);
    EXPECT_TRUE(watch.expired());
}

TEST(GenerationalIndexArray, IndexCountIsCappedAtTwoToTheThirtyTwoMinusTwo)
{
    EXPECT_EQ(GenerationalIndexArray<int>::MaxIndices, 4294967294u);

    // A small cap makes the limit reachable with three inserts.
    GenerationalIndexArray<int> array(3);
    const auto first = array.insert(0);
    array.insert(1);
    array.insert(2);
    try {
        array.insert(3);
        FAIL() << "expected std::length_error";
    } catch (const std::length_error& error) {
        EXPECT_STREQ(error.what(), "Maximum number of values inside GenerationalIndexArray reached: 3");
    }
    EXPECT_EQ(array.entriesSize(), 3u);

    // A freed index is still available at the cap.
    array.erase(first);
    EXPECT_EQ(array.insert(4), (GenerationalIndex{0, 1}));
}

TEST(GenerationalIndexArray, ErasingAnIndexThatWasNeverSetOnlyFreesIt)
{
    GenerationalIndexArray<std::string> array;
    // Reserves an index without storing an entry, so erasing it must cope with a position the
    // entries do not reach.
    const auto unset = array.allocateIndex();
    array.erase(unset);
    EXPECT_EQ(array.entriesSize(), 0u);
    EXPECT_EQ(array.allocateIndex(), (GenerationalIndex{0, 1}));

    const auto stored = array.insert("stored");
    const auto beyondEntries = array.allocateIndex();
    array.erase(beyondEntries);
    EXPECT_EQ(*array.get(stored), "stored");
    EXPECT_EQ(array.allocateIndex(), (GenerationalIndex{beyondEntries.index, 1}));
}
