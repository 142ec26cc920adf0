#include "model/pattern_set.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

std::vector<std::pair<std::uint32_t, int>> elementsOf(const PatternSet& set) {
    std::vector<std::pair<std::uint32_t, int>> elements;
    for (const PatternSet::Element& element : set)
        elements.push_back({element.key, element.phase});
    return elements;
}

TEST(PatternSet, HoldsEachKeyAndPhaseOnce) {
    PatternSet set;
    EXPECT_EQ(set.count(), 0);
    EXPECT_TRUE(elementsOf(set).empty());
    set.insert(0x12345678, 1);
    set.insert(0x12345678, 1);
    set.insert(0x12345678, 2);
    set.insert(0x87654321, 1);
    EXPECT_EQ(set.count(), 3);
    EXPECT_TRUE(set.contains({0x12345678, 2}));
    EXPECT_FALSE(set.contains({0x87654321, 2}));
    EXPECT_EQ(elementsOf(set).size(), 3u);
}

TEST(PatternSet, DoublesItsBucketsWhenFull) {
    PatternSet set;
    EXPECT_EQ(set.bucketCount(), 1);
    for (std::uint32_t key = 0; key < 1000; ++key)
        set.insert(key * 2654435761u, static_cast<int>(key & 3));
    EXPECT_EQ(set.count(), 1000);
    EXPECT_EQ(set.bucketCount(), 1024);
    EXPECT_EQ(elementsOf(set).size(), 1000u);
    for (std::uint32_t key = 0; key < 1000; ++key)
        EXPECT_TRUE(set.contains({key * 2654435761u, static_cast<int>(key & 3)}));
}

// The statistics walk the buckets in ascending index and each bucket from
// its bucket node along the ring, in the order the elements came.
TEST(PatternSet, IteratesBucketsInOrderAndRingsInInsertionOrder) {
    PatternSet set;
    set.insert(4, 0); // one bucket
    set.insert(1, 0); // grows to two: 4 in bucket 0, 1 in bucket 1
    set.insert(8, 0); // grows to four: 8 joins 4's ring in bucket 0
    set.insert(12, 3);
    EXPECT_EQ(set.bucketCount(), 4);
    EXPECT_EQ(elementsOf(set),
              (std::vector<std::pair<std::uint32_t, int>>{{4, 0}, {8, 0}, {12, 3}, {1, 0}}));
}

// added lists each element once, in the order it first came, through growth and repeats;
// clear empties it and counts a new generation.
TEST(PatternSet, KeepsTheOrderOfFirstInsertion) {
    PatternSet set;
    int generation = set.generation();
    set.insert(4, 0);
    set.insert(1, 0);
    set.insert(4, 0);
    set.insert(8, 0);
    set.insert(12, 3);
    set.insert(1, 0);
    EXPECT_EQ(set.added(), (std::vector<PatternSet::Element>{{4, 0}, {1, 0}, {8, 0}, {12, 3}}));
    EXPECT_EQ(set.generation(), generation);
    set.clear();
    EXPECT_TRUE(set.added().empty());
    EXPECT_NE(set.generation(), generation);
    set.insert(12, 3);
    EXPECT_EQ(set.added(), (std::vector<PatternSet::Element>{{12, 3}}));
}

TEST(PatternSet, ClearLeavesOneEmptyBucket) {
    PatternSet set;
    for (std::uint32_t key = 0; key < 100; ++key)
        set.insert(key, 0);
    set.clear();
    EXPECT_EQ(set.count(), 0);
    EXPECT_EQ(set.bucketCount(), 1);
    EXPECT_TRUE(elementsOf(set).empty());
    set.insert(7, 1);
    EXPECT_EQ(elementsOf(set), (std::vector<std::pair<std::uint32_t, int>>{{7, 1}}));
}

} // namespace
