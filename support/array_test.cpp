/*
 * Checks zeroed elements, the null block of an empty array, moves that keep the block's address,
 * and release from last to first. The order shows through Recorder, whose destructor appends its
 * id to destroyedOrder, a list shared across the file and therefore emptied before use.
 */
#include "support/array.h"

#include "support/string.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<int> destroyedOrder;

struct Recorder {
    int id = 0;
    ~Recorder() {
        if (id != 0)
            destroyedOrder.push_back(id);
    }
};

} // namespace

TEST(ArrayTest, NewElementsAreZeroAndEmptyHasNoBlock) {
    Array<int> numbers(5);
    EXPECT_EQ(numbers.count(), 5);
    for (int n : numbers)
        EXPECT_EQ(n, 0);
    Array<unsigned short> words(3);
    EXPECT_EQ(words[2], 0);

    Array<int> none(0);
    EXPECT_EQ(none.count(), 0);
    EXPECT_EQ(none.data(), nullptr);
    Array<int> fresh;
    EXPECT_EQ(fresh.data(), nullptr);
    // A negative count throws bad_array_new_length, which derives from bad_alloc.
    EXPECT_THROW(Array<int>(-1), std::bad_alloc);
}

TEST(ArrayTest, SwapMovesWithoutCopying) {
    Array<int> a(3);
    a[0] = 10;
    int* block = a.data();
    Array<int> b(1);
    a.swap(b);
    EXPECT_EQ(b.data(), block);
    EXPECT_EQ(b.count(), 3);
    EXPECT_EQ(b[0], 10);
    EXPECT_EQ(a.count(), 1);

    Array<int> c(std::move(b));
    EXPECT_EQ(c.data(), block);
    // The move constructor swaps with a new empty array, so b is left empty and usable.
    EXPECT_EQ(b.count(), 0);

    c.allocate(2);
    EXPECT_EQ(c.count(), 2);
    EXPECT_EQ(c[1], 0);
}

TEST(ArrayTest, StringsStartEmptyAndAreReleasedLastToFirst) {
    String shared = String("x") + String("y");
    {
        Array<String> strings(3);
        for (const String& s : strings) {
            EXPECT_TRUE(s.empty());
            EXPECT_FALSE(s.buffer().valid());
        }
        strings[0] = shared;
        strings[2] = shared.subString(1, 1);
        // shared, strings[0] and the substring hold one buffer, so taking the substring copied no
        // characters.
        EXPECT_EQ(shared.buffer()->referenceCount(), 3);
    }
    EXPECT_EQ(shared.buffer()->referenceCount(), 1);

    destroyedOrder.clear();
    {
        Array<Recorder> recorders(4);
        for (int i = 0; i < 4; ++i)
            recorders[i].id = i + 1;
    }
    EXPECT_EQ(destroyedOrder, (std::vector<int>{4, 3, 2, 1}));
}
